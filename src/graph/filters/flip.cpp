/*
 * Mirrors the picture along the axes named by its parameter. Two steps must agree on this:
 * OnRenderRequest asks the input for the block at the mirrored place, and OnRenderResponse mirrors
 * the pixels inside it. In a viewport 100 wide that is mirrored left to right, output columns 0 to
 * 15 come from input columns 84 to 99.
 */
#include "graph/filter_class.h"
#include "graph/filters/mirror.h"

using namespace fotoquel;

namespace {

using Flip = Filter<IPLFFLIP_PARAMS>;

}  // namespace

IPLFilter* IPLFFlip_Construct() {
  return constructFilter<Flip>({.name = "Flip",
                                .typeId = IPLFFLIP_TYPEID,
                                .slots = {.Destruct = IPLFFlip_Destruct,
                                          .SetParams = IPLFFlip_SetParams,
                                          .OnTransformCoordinate = IPLFFlip_OnTransformCoordinate,
                                          .OnRenderRequest = IPLFFlip_OnRenderRequest,
                                          .OnRenderResponse = IPLFFlip_OnRenderResponse}});
}

void IPLFFlip_Destruct(IPLFilter* filter) { destructFilter<Flip>(filter); }

ZOLERROR IPLFFlip_SetParams(IPLFilter* filter, const void* params) {
  storeParams<Flip>(filter, params);
  return ZOLERR_OK;
}

void IPLFFlip_OnTransformCoordinate(IPLFilter* filter, const UTIL_POINT* in, UTIL_POINT* out) {
  // The point goes through as a rectangle of no size, which lets it share the mirroring of the
  // requests.
  const UTIL_RECT point = mirrored({in->x, in->y}, filter->scaledViewport, filterAs<Flip>(filter).params);
  *out = {point.x, point.y};
}

ZOLERROR IPLFFlip_OnRenderRequest(IPLFilter* filter, IPL_PINRECORD* in) {
  in->rect = mirrored(in->rect, filter->scaledViewport, filterAs<Flip>(filter).params);
  return ZOLERR_OK;
}

ZOLERROR IPLFFlip_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  const int axes = filterAs<Flip>(filter).params;
  // SetParams stores its value unchecked, so one above kBothAxes is refused here.
  if (axes > kBothAxes) return ZOLERR_BAD_ARGUMENT;
  mirrorInPlace(blockOf(*in), axes);
  return passBlockOn(out, in);
}
