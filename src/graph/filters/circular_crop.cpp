/*
 * Cuts a rectangle out of the input and blanks what lies outside the ellipse inscribed in it.
 * Parameters, coordinates and requests go through the functions of the plain crop, so a block
 * arrives already placed in input coordinates. OnPreRender turns the rectangle into two Axis
 * objects at the scale of the render, and OnRenderResponse reads them to find, row by row, the
 * span to keep.
 */
#include <cstdlib>

#include "fotoquel/graph/geometry_filters.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"

using namespace fotoquel;

namespace {

/// One axis of the ellipse. A pixel is inside when its reaches along both axes add up to less than one.
class Axis {
 public:
  Axis() = default;
  // radius_ is declared before center_ and so is initialised first, which center_ relies on. A
  // negative scaled length counts as 0.
  Axis(int32_t position, int32_t length, ZOLFIXED scale)
      : radius_(std::max(scalePosition(length, scale), 0) / 2), center_(scalePosition(position, scale) + radius_) {
    // The square loses its low bits, which makes the ellipse slightly small.
    const uint64_t square = std::max<uint64_t>(sizeProduct(radius_, radius_), 1);
    // The square is divided by in a shortened form. For radius 100 it is 10000, magnitude is 13
    // and shift is 9, so divisor_ is 19 and dividendShift_ is 7. reach(50) is then 2500 * 128 / 19
    // = 16842, a little over the exact quarter, 16384.
    const int magnitude = std::min<int>(std::bit_width(square - 1) - 1, ZOLFIXED_SHIFT);
    const int shift = std::max(magnitude > kSmallMagnitude ? magnitude - kKeptBits : magnitude - 1, 0);
    divisor_ = square >> shift;
    dividendShift_ = ZOLFIXED_SHIFT - shift;
  }

  int32_t center() const { return center_; }

  /// (distance / radius)^2 in Q16.16; at least one beyond the radius.
  uint64_t reach(int32_t distance) const {
    if (distance > radius_) return ZOLFIXED_ONE;
    return (sizeProduct(distance, distance) << dividendShift_) / divisor_;
  }

  /// How many distances, from 0 up, have a reach below `limit`.
  int32_t distancesWithin(int64_t limit) const {
    // Builds the count from its highest bit down; count + bit - 1 is the last distance the larger
    // count would take in. This needs a limit of at most one, because reach grows up to the radius
    // and is one or more from there on. With radius 5 and a limit of one, the bits 4, 2 and 1 test
    // distances 3, 5 and 4 and give 5, for distances 0 to 4.
    int32_t count = 0;
    for (uint32_t bit = std::bit_floor<uint32_t>(radius_ + 1); bit != 0; bit /= 2) {
      // The limit can be negative, and a plain comparison would turn it into a huge unsigned
      // number.
      if (std::cmp_less(reach(count + bit - 1), limit)) count += bit;
    }
    return count;
  }

 private:
  static constexpr int kSmallMagnitude = 6;
  static constexpr int kKeptBits = 4;

  int32_t radius_ = 0;
  int32_t center_ = 0;
  uint64_t divisor_ = 1;
  int dividendShift_ = 0;
};

/// It has the base of the plain crop, whose functions move its requests.
struct CircularCrop : Filter<IPLFCROP_PARAMS> {
  Axis horizontal;
  Axis vertical;
};

}  // namespace

IPLFilter* IPLFCircularCrop_Construct() {
  return constructFilter<CircularCrop>({.name = "CircularCrop",
                                        .typeId = IPLFCIRCULARCROP_TYPEID,
                                        .sizePassesThrough = false,
                                        .slots = {.Destruct = IPLFCircularCrop_Destruct,
                                                  .SetParams = IPLFCircularCrop_SetParams,
                                                  .OnTransformCoordinate = IPLFCircularCrop_OnTransformCoordinate,
                                                  .OnSetViewport = IPLFCircularCrop_OnSetViewport,
                                                  .OnPreRender = IPLFCircularCrop_OnPreRender,
                                                  .OnRenderRequest = IPLFCircularCrop_OnRenderRequest,
                                                  .OnRenderResponse = IPLFCircularCrop_OnRenderResponse}});
}

void IPLFCircularCrop_Destruct(IPLFilter* filter) { destructFilter<CircularCrop>(filter); }

ZOLERROR IPLFCircularCrop_SetParams(IPLFilter* filter, const void* params) {
  return IPLFCrop_SetParams(filter, params);
}

void IPLFCircularCrop_OnTransformCoordinate(IPLFilter* filter, const UTIL_POINT* in, UTIL_POINT* out) {
  IPLFCrop_OnTransformCoordinate(filter, in, out);
}

ZOLERROR IPLFCircularCrop_OnRenderRequest(IPLFilter* filter, IPL_PINRECORD* in) {
  return IPLFCrop_OnRenderRequest(filter, in);
}

ZOLERROR IPLFCircularCrop_OnSetViewport(IPLFilter* filter) {
  const UTIL_RECT& rect = filterAs<CircularCrop>(filter).params;
  if (std::min(rect.width, rect.height) < IPLFCIRCULARCROP_MIN_SIDE) return IPLFilter_OnSetViewport(filter);
  filter->viewport.width = rect.width;
  filter->viewport.height = rect.height;
  return ZOLERR_OK;
}

ZOLERROR IPLFCircularCrop_OnPreRender(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD*) {
  CircularCrop& self = filterAs<CircularCrop>(filter);
  self.horizontal = Axis(self.params.x, self.params.width, out->scale);
  self.vertical = Axis(self.params.y, self.params.height, out->scale);
  return ZOLERR_OK;
}

ZOLERROR IPLFCircularCrop_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  const CircularCrop& self = filterAs<CircularCrop>(filter);
  if (isEmpty(self.params)) return passBlockOn(out, in);
  const uint32_t outside = workingPixel(Argb{}, self.workingMode);
  const Plane<uint32_t> block = blockOf(*in);
  // The axes and in->rect are both in input coordinates, so this is the centre counted from the
  // left edge of the block.
  const int32_t center = self.horizontal.center() - in->rect.x;
  for (int y = 0; y < block.height; ++y) {
    const auto rowReach = static_cast<int64_t>(self.vertical.reach(std::abs(self.vertical.center() - in->rect.y - y)));
    const int32_t within = self.horizontal.distancesWithin(ZOLFIXED_ONE - rowReach);
    // Distance 0 counts too, so a center of 5 and a within of 5 keep columns 1 to 9: left is 1 and
    // the exclusive right is 10. When within is 0, left lies past the centre and right is raised
    // to meet it, so the two fills cover the whole row.
    const int32_t left = std::clamp(center - within + 1, 0, block.width);
    const int32_t right = std::clamp(center + within, left, block.width);
    std::fill(block.row(y), block.row(y) + left, outside);
    std::fill(block.row(y) + right, block.row(y) + block.width, outside);
  }
  return passBlockOn(out, in);
}
