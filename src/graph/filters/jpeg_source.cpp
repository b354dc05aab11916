/*
 * Decodes a JPEG picture block by block, from the main decoder or from a thumbnail that is large
 * enough for the scale. OnPreRender picks the decoder and the scale for one render, prepares the
 * main decoder if it is the one chosen, and sizes the cache. OnRenderResponse then decodes
 * regions, and OnPostRender lets go of the decoder and completes an index that was recorded along
 * the way. The decoders belong to the parameters; active and indexing merely point at them.
 */
#include "fotoquel/jpeg/decoding_index.h"
#include "fotoquel/jpeg/random_access.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"
#include "jpeg/random_access/indexing_on_the_way.h"

using namespace fotoquel;

namespace {

constexpr uint8_t kMaxDecimation = 32;
constexpr uint32_t kCachedRows = 3;
constexpr uint32_t kKilobyte = 1024;

struct JpegSource : Filter<IPLSRCVOSKELDEC_PARAMS> {
  bool hasPicture;
  bool preparedHere;         ///< Once the price of the index is paid, the thumbnail has no more use.
  VOSKEL_DECODER* indexing;  ///< Whose index the render records as it decodes, and its end the rest.
  VOSKEL_DECODER* active;    ///< The decoder of this render.
  // What the active decoder still has to shrink by: the full decimation for the main one, less for
  // a thumbnail.
  uint32_t scale;
};

UTIL_SIZE sizeOf(const VOSKEL_DECODER* decoder) {
  ZOLJPEG_HEADER* header;
  voskel_getDecoderHeader(decoder, &header);
  return {zoljpeg_getHeaderWidth(header), zoljpeg_getHeaderHeight(header)};
}

// This count and the next measure the viewport in MCUs of the active decoder, so self.active must
// be set before they are asked for.
uint32_t mcusAcross(const JpegSource& self) {
  return zolmath_udiv(self.scaledViewport.width, voskel_getDecoderMcuWidth(self.active));
}
uint32_t mcusDown(const JpegSource& self) {
  return zolmath_udiv(self.scaledViewport.height, voskel_getDecoderMcuHeight(self.active));
}

ZOLERROR resizeCache(const JpegSource& self, uint32_t mcus) {
  // The count is capped at the largest 16-bit value. self.scale goes along with it and must be
  // final by now.
  return voskel_setCacheSize(self.active, saturate<uint16_t>(mcus), self.scale);
}

/// What is left of a decimation when the thumbnail stands in; 0 when it cannot.
uint32_t thumbnailScale(const JpegSource& self, uint32_t decimation) {
  if (self.preparedHere || self.params.thumbnail == nullptr) return 0;
  // At least 1, because the width is a divisor below.
  const int32_t width = std::max(sizeOf(self.params.thumbnail).width, 1);
  // Takes out the shrinking that the thumbnail already has. A viewport 4000 wide and a thumbnail
  // 500 wide have a ratio of 8, so a decimation of 16 leaves 2, while one of 4 becomes 0: the
  // thumbnail is too small for it.
  return decimation >> zolmath_ilog2(divideUp(self.viewport.width, width));
}

/// A file that is cut short is shown as far as it goes.
ZOLERROR noteOutcome(JpegSource& self, ZOLERROR result) {
  if (result == ZOLERR_JPEG_TRUNCATED || result == ZOLERR_ENDED_EARLY) {
    self.sourceRenderResult = ZOLERR_ENDED_EARLY;
    return ZOLERR_OK;
  }
  return result;
}

ZOLERROR prepareMainDecoder(JpegSource& self) {
  if (voskel_isDecoderPrepared(self.active)) return ZOLERR_OK;
  if (!canIndexOnTheWay(self.active, self.params.tagStream)) {
    // Where the index cannot be recorded during the render, the whole preparation happens here,
    // before the first block.
    ZOL_TRY(noteOutcome(self, voskel_prepareDecoder(self.active, self.params.tagStream)));
    self.preparedHere = true;
    return ZOLERR_OK;
  }
  // A preparation that the session has begun is the session's, as if its steps had ended it.
  if (!hasStartedPreparing(self.active)) self.preparedHere = true;
  ZOL_TRY(beginIndexingOnTheWay(self.active));
  // Set only once the start has succeeded, so OnPostRender does not finish what was never begun.
  self.indexing = self.active;
  return ZOLERR_OK;
}

ZOLERROR chooseDecoder(JpegSource& self, uint32_t decimation) {
  self.scale = thumbnailScale(self, decimation);
  // The thumbnail gets three rows of MCUs, whatever cacheKilobytes and the cache policy say.
  if (self.scale != 0) {
    self.active = self.params.thumbnail;
    return resizeCache(self, mcusAcross(self) * kCachedRows);
  }
  self.scale = decimation;
  self.active = self.params.decoder;
  ZOL_TRY(prepareMainDecoder(self));
  // A size in kilobytes overrides the policy: 300 of them with MCUs of 768 bytes make 307200 / 768
  // = 400 MCUs.
  if (self.params.cacheKilobytes != 0) {
    return resizeCache(self,
                       zolmath_udiv(self.params.cacheKilobytes * kKilobyte, voskel_getDecoderMcuSize(self.active)));
  }
  switch (self.params.cachePolicy) {
    case IPLSRCVOSKELDEC_CACHE_ONE_MCU: return resizeCache(self, 1);
    case IPLSRCVOSKELDEC_CACHE_VIEWPORT: return resizeCache(self, mcusAcross(self) * mcusDown(self));
    case IPLSRCVOSKELDEC_CACHE_THREE_ROWS: return resizeCache(self, mcusAcross(self) * kCachedRows);
    default: return ZOLERR_OK;
  }
}

}  // namespace

IPLFilter* IPLSrcVoskelDec_Construct() {
  return constructFilter<JpegSource>({.name = "Vintaro VOSKEL decoder",
                                      .typeId = IPLSRCVOSKELDEC_TYPEID,
                                      .kind = IPLFILTER_SOURCE,
                                      .engineBits = IPL_POWER_OF_TWO_DECIMATION,
                                      .maxDecimation = kMaxDecimation,
                                      .slots = {.Destruct = IPLSrcVoskelDec_Destruct,
                                                .SetParams = IPLSrcVoskelDec_SetParams,
                                                .OnPreRender = IPLSrcVoskelDec_OnPreRender,
                                                .OnRenderResponse = IPLSrcVoskelDec_OnRenderResponse,
                                                .OnPostRender = IPLSrcVoskelDec_OnPostRender}});
}

void IPLSrcVoskelDec_Destruct(IPLFilter* filter) { destructFilter<JpegSource>(filter); }

ZOLERROR IPLSrcVoskelDec_SetParams(IPLFilter* filter, const void* params) {
  JpegSource& self = storeParams<JpegSource>(filter, params);
  // Clearing the parameters lets a thumbnail stand in again.
  if (params == nullptr) self.preparedHere = false;
  // A decoder that is taken away in the middle of a render may be destroyed next.
  if (self.active != self.params.decoder && self.active != self.params.thumbnail) self.active = nullptr;
  // With indexing dropped, OnPostRender does not touch the decoder that was taken away.
  if (self.indexing != self.params.decoder) self.indexing = nullptr;
  self.hasPicture = false;
  // Without a decoder the size is 0 by 0 and hasPicture stays false, which makes OnPreRender
  // refuse the render.
  const UTIL_SIZE size = self.params.decoder != nullptr ? sizeOf(self.params.decoder) : UTIL_SIZE{};
  ZOL_TRY(setSourceSize(self, size.width, size.height));
  self.hasPicture = self.params.decoder != nullptr;
  return ZOLERR_OK;
}

ZOLERROR IPLSrcVoskelDec_OnPreRender(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD*) {
  JpegSource& self = filterAs<JpegSource>(filter);
  // Reset before anything else, since noteOutcome may mark this render as ended early although
  // OnPreRender succeeds.
  self.sourceRenderResult = ZOLERR_OK;
  if (!self.hasPicture) return ZOLERR_WRONG_STATE;
  const ZOLERROR result = chooseDecoder(self, decimationOf(*out));
  if (ZOL_FAILED(result)) self.sourceRenderResult = result;
  return result;
}

ZOLERROR IPLSrcVoskelDec_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD*) {
  const JpegSource& self = filterAs<JpegSource>(filter);
  if (self.active == nullptr) return ZOLERR_WRONG_STATE;
  // A thumbnail of another ratio than a power of two covers only a part of the viewport.
  if (self.active != self.params.decoder) std::ranges::fill(pixelsOf(*out), self.workingBackground);
  const QXBITMAP block = bitmapOfBlock(*out, self.workingMode);
  return voskel_getRegionScaledClipped(self.active, &out->rect, self.scale, &block);
}

ZOLERROR IPLSrcVoskelDec_OnPostRender(IPLFilter* filter) {
  JpegSource& self = filterAs<JpegSource>(filter);
  self.active = nullptr;
  // Taken out of the field before it is finished, so a finish that fails is not tried again after
  // a later render.
  VOSKEL_DECODER* indexing = std::exchange(self.indexing, nullptr);
  if (indexing == nullptr) return ZOLERR_OK;
  const ZOLERROR result = noteOutcome(self, finishIndexingOnTheWay(indexing));
  if (ZOL_FAILED(result)) self.sourceRenderResult = result;
  return result;
}
