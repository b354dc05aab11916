/*
 * Turns a picture by a quarter or a half turn. One mapping from output rectangles to input
 * rectangles serves both coordinate transforms and render requests, and the render response moves
 * the pixels to match it. Quarter turns also exchange the sides of the viewport and write to a
 * separate output block, while a half turn works within the input block.
 */
#include "foundation/simd/simd.h"
#include "graph/filter_class.h"
#include "graph/filters/mirror.h"

using namespace fotoquel;

namespace {

using Rotate = Filter<IPLFROTATE90_PARAMS>;

bool isQuarterTurn(const Rotate& self) {
  return self.params == IPLFROTATE90_CLOCKWISE || self.params == IPLFROTATE90_COUNTERCLOCKWISE;
}

// Finds the input area that an output rectangle is made from. Mirroring comes before transposing
// because `scaledViewport` has the output's orientation. For a clockwise turn with an output of
// 100 x 60, {10, 20, 30, 5} is mirrored to {60, 20, 30, 5} and transposed to {20, 60, 5, 30},
// which lies in the 60 x 100 input.
UTIL_RECT inputOf(const Rotate& self, const UTIL_RECT& rect) {
  switch (self.params) {
    case IPLFROTATE90_CLOCKWISE: return transposed(mirrored(rect, self.scaledViewport, IPLFFLIP_HORIZONTAL));
    case IPLFROTATE90_COUNTERCLOCKWISE: return transposed(mirrored(rect, self.scaledViewport, IPLFFLIP_VERTICAL));
    case IPLFROTATE90_HALF: return mirrored(rect, self.scaledViewport, kBothAxes);
    // No turn needs no mapping. Unknown values also end up here and are reported by the render
    // response.
    default: return rect;
  }
}

// Copies nothing: the view starts at the last row and walks backwards through a negative stride.
Plane<uint32_t> upsideDown(Plane<uint32_t> plane) {
  return {plane.row(plane.height - 1), plane.width, plane.height, -plane.stride};
}

// One vector holds four pixels, so a tile is four rows of one vector each.
constexpr int kTile = 4;

// Output row y + j receives input column y + j. With input rows a, b, c and d, the first
// interleaving gives a0 c0 a1 c1 and b0 d0 b1 d1, and the second joins these to a0 b0 c0 d0, the
// first output row.
void transposeTile(Plane<uint32_t> in, Plane<uint32_t> out, int x, int y) {
  using namespace simd;
  const auto row = [&](int i) { return load<U32x4>(&in.at(y, x + i)); };
  const U32x4 evenLow = interleaveLow(row(0), row(2)), evenHigh = interleaveHigh(row(0), row(2));
  const U32x4 oddLow = interleaveLow(row(1), row(3)), oddHigh = interleaveHigh(row(1), row(3));
  store(&out.at(x, y), interleaveLow(evenLow, oddLow));
  store(&out.at(x, y + 1), interleaveHigh(evenLow, oddLow));
  store(&out.at(x, y + 2), interleaveLow(evenHigh, oddHigh));
  store(&out.at(x, y + 3), interleaveHigh(evenHigh, oddHigh));
}

void transpose(Plane<uint32_t> in, Plane<uint32_t> out) {
  const int tiledWidth = roundDown(out.width, kTile);
  const int tiledHeight = roundDown(out.height, kTile);
  for (int y = 0; y < tiledHeight; y += kTile) {
    for (int x = 0; x < tiledWidth; x += kTile) transposeTile(in, out, x, y);
  }
  // Finishes what the tiles leave over. For an output of 10 x 7, tiles cover 8 x 4; rows 0 to 3
  // then add columns 8 and 9, and rows 4 to 6 are copied whole.
  for (int y = 0; y < out.height; ++y) {
    for (int x = y < tiledHeight ? tiledWidth : 0; x < out.width; ++x) out.at(x, y) = in.at(y, x);
  }
}

}  // namespace

IPLFilter* IPLFRotate90_Construct() {
  return constructFilter<Rotate>({.name = "Rotate90",
                                  .typeId = IPLFROTATE90_TYPEID,
                                  .sizePassesThrough = false,
                                  .slots = {.Destruct = IPLFRotate90_Destruct,
                                            .SetParams = IPLFRotate90_SetParams,
                                            .OnTransformCoordinate = IPLFRotate90_OnTransformCoordinate,
                                            .OnSetViewport = IPLFRotate90_OnSetViewport,
                                            .OnRenderRequest = IPLFRotate90_OnRenderRequest,
                                            .OnRenderResponse = IPLFRotate90_OnRenderResponse}});
}

void IPLFRotate90_Destruct(IPLFilter* filter) { destructFilter<Rotate>(filter); }

ZOLERROR IPLFRotate90_SetParams(IPLFilter* filter, const void* params) {
  storeParams<Rotate>(filter, params, IPLFROTATE90_NONE);
  return ZOLERR_OK;
}

void IPLFRotate90_OnTransformCoordinate(IPLFilter* filter, const UTIL_POINT* in, UTIL_POINT* out) {
  const UTIL_RECT point = inputOf(filterAs<Rotate>(filter), {in->x, in->y});
  *out = {point.x, point.y};
}

ZOLERROR IPLFRotate90_OnSetViewport(IPLFilter* filter) {
  // The exchange acts on the viewport as it stands, so it must follow a fresh input size; running
  // it twice would undo it.
  if (isQuarterTurn(filterAs<Rotate>(filter))) std::swap(filter->viewport.width, filter->viewport.height);
  return ZOLERR_OK;
}

ZOLERROR IPLFRotate90_OnRenderRequest(IPLFilter* filter, IPL_PINRECORD* in) {
  // The rectangle arrives as the area wanted from this filter and leaves as the area to ask of its
  // input.
  in->rect = inputOf(filterAs<Rotate>(filter), in->rect);
  return ZOLERR_OK;
}

ZOLERROR IPLFRotate90_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  switch (filterAs<Rotate>(filter).params) {
    // Reading the input from the bottom up puts its bottom left pixel at the top left of the
    // output. The opposite turn flips the output view instead, which brings the top right pixel
    // there. Both must agree with `inputOf`.
    case IPLFROTATE90_CLOCKWISE: transpose(upsideDown(blockOf(*in)), blockOf(*out)); return ZOLERR_OK;
    case IPLFROTATE90_COUNTERCLOCKWISE: transpose(blockOf(*in), upsideDown(blockOf(*out))); return ZOLERR_OK;
    case IPLFROTATE90_HALF: mirrorInPlace(blockOf(*in), kBothAxes); return passBlockOn(out, in);
    case IPLFROTATE90_NONE: return passBlockOn(out, in);
    default: return ZOLERR_BAD_ARGUMENT;
  }
}
