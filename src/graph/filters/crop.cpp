/*
 * Shows a rectangle of the input as the whole output. OnSetViewport gives the output the size of
 * the rectangle, and requests are shifted by its corner, so the input delivers the right pixels
 * and no response handler is needed here.
 */
#include "fotoquel/graph/geometry_filters.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"

using namespace fotoquel;

namespace {

using Crop = Filter<IPLFCROP_PARAMS>;

}  // namespace

IPLFilter* IPLFCrop_Construct() {
  return constructFilter<Crop>({.name = "Crop",
                                .typeId = IPLFCROP_TYPEID,
                                .sizePassesThrough = false,
                                .slots = {.Destruct = IPLFCrop_Destruct,
                                          .SetParams = IPLFCrop_SetParams,
                                          .OnTransformCoordinate = IPLFCrop_OnTransformCoordinate,
                                          .OnSetViewport = IPLFCrop_OnSetViewport,
                                          .OnRenderRequest = IPLFCrop_OnRenderRequest}});
}

void IPLFCrop_Destruct(IPLFilter* filter) { destructFilter<Crop>(filter); }

ZOLERROR IPLFCrop_SetParams(IPLFilter* filter, const void* params) {
  storeParams<Crop>(filter, params);
  return ZOLERR_OK;
}

void IPLFCrop_OnTransformCoordinate(IPLFilter* filter, const UTIL_POINT* in, UTIL_POINT* out) {
  const UTIL_RECT& rect = filterAs<Crop>(filter).params;
  // The corner is brought to the scale of the input before it is added; at full scale a rectangle
  // at x = 100 turns 10 into 110. The sums are taken in 64 bits, where they cannot overflow.
  const ZOLFIXED scale = filter->inputRecords[0].scale;
  *out = {toCoordinate(int64_t{in->x} + scalePosition(rect.x, scale)),
          toCoordinate(int64_t{in->y} + scalePosition(rect.y, scale))};
}

ZOLERROR IPLFCrop_OnSetViewport(IPLFilter* filter) {
  const UTIL_RECT& rect = filterAs<Crop>(filter).params;
  if (isEmpty(rect)) return IPLFilter_OnSetViewport(filter);
  filter->viewport = {0, 0, rect.width, rect.height};
  return ZOLERR_OK;
}

ZOLERROR IPLFCrop_OnRenderRequest(IPLFilter* filter, IPL_PINRECORD* in) {
  UTIL_POINT corner{in->rect.x, in->rect.y};
  // Input and output are the same point here, which works because both sums are complete before
  // *out is assigned.
  IPLFCrop_OnTransformCoordinate(filter, &corner, &corner);
  in->rect.x = corner.x;
  in->rect.y = corner.y;
  return ZOLERR_OK;
}
