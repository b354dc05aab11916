/*
 * Serves as a picture of a single colour whose size comes from its parameters. SetParams announces
 * the size, and OnRenderResponse fills each requested block with the colour in the working mode.
 * hasPicture links the two: after refused parameters a request fails with ZOLERR_WRONG_STATE.
 */
#include "graph/filter_class.h"
#include "graph/graph_parts.h"

using namespace fotoquel;

namespace {

struct ColorSource : Filter<IPLSRCCOLOR_PARAMS> {
  bool hasPicture;
};

}  // namespace

IPLFilter* IPLSrcColor_Construct() {
  return constructFilter<ColorSource>({.name = "Source Color",
                                       .typeId = IPLSRCCOLOR_TYPEID,
                                       .kind = IPLFILTER_SOURCE,
                                       .slots = {.Destruct = IPLSrcColor_Destruct,
                                                 .SetParams = IPLSrcColor_SetParams,
                                                 .OnRenderResponse = IPLSrcColor_OnRenderResponse}});
}

void IPLSrcColor_Destruct(IPLFilter* filter) { destructFilter<ColorSource>(filter); }

ZOLERROR IPLSrcColor_SetParams(IPLFilter* filter, const void* params) {
  ColorSource& self = storeParams<ColorSource>(filter, params);
  // Cleared first and set again only at the end, so each early return leaves the source without a
  // picture even if it had one before.
  self.hasPicture = false;
  if (self.params.width == 0 || self.params.height == 0) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(setSourceSize(self, self.params.width, self.params.height));
  self.hasPicture = true;
  return ZOLERR_OK;
}

ZOLERROR IPLSrcColor_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD*) {
  const ColorSource& self = filterAs<ColorSource>(filter);
  if (!self.hasPicture) return ZOLERR_WRONG_STATE;
  Argb color = argbOf(self.params.color);
  // Whatever alpha the parameter carries, the picture is opaque.
  color.a = kOpaque;
  std::ranges::fill(pixelsOf(*out), workingPixel(color, self.workingMode));
  return ZOLERR_OK;
}
