/*
 * Lets a region decoder produce a picture block by block, directly into the blocks of the graph.
 * Setting parameters asks the decoder for the picture's size, the pre-render step prepares the
 * decoder and fetches its result so far, and the render response decodes one region and may blend
 * it over the background colour. Both render steps refuse to work until a size has been accepted.
 */
#include "fotoquel/codec/region_decoder.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"

using namespace fotoquel;

namespace {

struct RegionSource : Filter<IPLSRCQXREGIONDEC_PARAMS> {
  // True only after the decoder has given a size within the limits. A decoder pointer in the
  // parameters is not enough, since it stays there after a failure.
  bool hasPicture;
};

/// The arithmetic is the same for both working modes.
void blendAllOver(std::span<Argb> pixels, Argb back) {
  // Alpha itself is kept, and only the other three channels move towards `back`. For example, a
  // sample of 200 with alpha 128 over 100 becomes 150.
  for (Argb& p : pixels)
    p = {p.a, blendOver(back.r, p.r, p.a), blendOver(back.g, p.g, p.a), blendOver(back.b, p.b, p.a)};
}

}  // namespace

IPLFilter* IPLSrcQXRegionDec_Construct() {
  return constructFilter<RegionSource>({.name = "Source QXRegionDec",
                                        .typeId = IPLSRCQXREGIONDEC_TYPEID,
                                        .kind = IPLFILTER_SOURCE,
                                        .modeMask = UTIL_COLORMODE_AYUV4444,
                                        .engineBits = IPL_POWER_OF_TWO_DECIMATION,
                                        .slots = {.Destruct = IPLSrcQXRegionDec_Destruct,
                                                  .SetParams = IPLSrcQXRegionDec_SetParams,
                                                  .OnPreRender = IPLSrcQXRegionDec_OnPreRender,
                                                  .OnRenderResponse = IPLSrcQXRegionDec_OnRenderResponse}});
}

void IPLSrcQXRegionDec_Destruct(IPLFilter* filter) { destructFilter<RegionSource>(filter); }

ZOLERROR IPLSrcQXRegionDec_SetParams(IPLFilter* filter, const void* params) {
  RegionSource& self = storeParams<RegionSource>(filter, params);
  // Reset before the first possible return, so that a failing call cannot leave the previous
  // picture marked as present.
  self.hasPicture = false;
  // Null parameters clear the source and succeed, whereas parameters without a decoder are an
  // error.
  if (self.params.decoder == nullptr) return params == nullptr ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT;
  UTIL_SIZE size;
  ZOL_TRY(qxregiondec_getImageSize(self.params.decoder, &size));
  ZOL_TRY(setSourceSize(self, size.width, size.height));
  self.hasPicture = true;
  return ZOLERR_OK;
}

ZOLERROR IPLSrcQXRegionDec_OnPreRender(IPLFilter* filter, IPL_PINRECORD*, IPL_PINRECORD*) {
  RegionSource& self = filterAs<RegionSource>(filter);
  if (!self.hasPicture) return ZOLERR_WRONG_STATE;
  ZOL_TRY(qxregiondec_prepare(self.params.decoder, nullptr));
  // The decoder's result goes into `sourceRenderResult`; the returned code only tells whether it
  // could be fetched.
  return qxregiondec_getDecodeResult(self.params.decoder, &self.sourceRenderResult);
}

ZOLERROR IPLSrcQXRegionDec_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD*) {
  RegionSource& self = filterAs<RegionSource>(filter);
  if (!self.hasPicture) return ZOLERR_WRONG_STATE;
  // `block` is a view of the output's own memory, so the decoded pixels need no further copy.
  QXBITMAP block = bitmapOfBlock(*out, self.workingMode);
  ZOL_TRY(qxregiondec_decodeRegion(self.params.decoder, &out->rect, decimationOf(*out), &block));
  // Once a problem is recorded it is not overwritten by later blocks; the next pre-render step
  // fetches the result afresh.
  if (self.sourceRenderResult == ZOLERR_OK)
    ZOL_TRY(qxregiondec_getDecodeResult(self.params.decoder, &self.sourceRenderResult));
  // The background is converted to the working mode first and then only reinterpreted as `Argb`.
  // In AYUV4444 the fields r, g and b therefore carry Y, U and V, on both sides of the blend.
  if (self.params.blend)
    blendAllOver(pixelsOf<Argb>(*out), std::bit_cast<Argb>(workingPixel(argbOf(self.background), self.workingMode)));
  return ZOLERR_OK;
}
