// Decoding one MCU into the band, at each scale.

#include "foundation/simd/cpu.h"
#include "jpeg/entropy/block_decoder.h"
#include "jpeg/sequential/baseline.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kTagSize = SEQDEC_JPEG_BASELINE::kTagSize;

/// How the rest of a block is left behind.
enum class Skipping { kByCodes, kByTags };

// A tag is the block's length in bits from its start, so the jump does not depend on how far the
// block was decoded. Running out of tags or landing past the data ends the MCU.
bool jumpByTag(SEQDEC_JPEG_BASELINE& context, BitReader& bits, uint32_t start) {
  if (context.unreadTags.size() < kTagSize) return false;
  bits.seek(start + loadLittle<uint16_t>(context.unreadTags.data()));
  context.unreadTags = context.unreadTags.subspan(kTagSize);
  return !bits.overran();
}

bool recordTag(SEQDEC_JPEG_BASELINE& context, uint32_t length) {
  // The count grows only after this check, so it cannot pass the size and the subtraction cannot
  // wrap.
  if (context.recording.size() - context.recordedBytes < kTagSize) return false;
  storeLittle(&context.recording[context.recordedBytes], static_cast<uint16_t>(length));
  context.recordedBytes += kTagSize;
  return true;
}

// Decodes the blocks of one MCU in their coded order and draws each at its destination. At the
// reduced scales just the low coefficients are used, and the rest of the block is passed over by
// its codes or by its tag.
template <int kScale, Skipping kSkipping>
bool decodeBlocks(SEQDEC_JPEG_BASELINE& context, const QXBITMAP& band, uint32_t blockCount) {
  constexpr uint32_t kLimit = kScale == 1 ? uint32_t{ZOLJPEG_BLOCK_SIZE} : kHalfSizeCoefficients;
  // Offsets are taken only if a tag is to be read or recorded.
  const bool measures = kSkipping == Skipping::kByTags || !context.recording.empty();
  BitReader bits(context.reader);
  for (uint32_t k = 0; k < blockCount; ++k) {
    if (const ZOLERROR result = bits.keepWindow(context.stream); ZOL_FAILED(result)) {
      // Kept apart so that the caller can tell a failing stream from data that has run out.
      context.streamResult = result;
      return false;
    }
    const uint32_t start = measures ? bits.offset() : 0;
    const uint32_t c = context.blockComponents[k];
    ZOLJPEG_COMPONENT& component = context.components[c];
    uint8_t* samples = context.destinations[k];
    // Moves on to the same block of the next MCU to the right.
    context.destinations[k] += component.planeStride / kScale;
    // DC levels are coded as differences, so even a block that is mostly skipped must have its
    // level decoded for the next block of its component.
    component.dcPredictor = decodeDcLevel(bits, component, component.dcPredictor);
    const uint32_t next =
        drawBlock<kScale>(bits, component, component.dcPredictor, kLimit, samples, band.planes[c].scanline);
    if constexpr (kSkipping == Skipping::kByTags) {
      if (!jumpByTag(context, bits, start)) return false;
    } else {
      // Drawing stops at the limit, and skipping resumes from the coefficient it reached. At scale
      // 1 the limit is the whole block, which leaves nothing to skip.
      if constexpr (kScale > 1) skipAc(bits, *component.acDecoder, next);
      if (measures && !recordTag(context, bits.offset() - start)) return false;
    }
  }
  // An overrun shows up here after the samples were drawn, so a failed MCU may have left marks in
  // the band.
  return !bits.overran();
}

template <int kScale, Skipping kSkipping = Skipping::kByCodes>
int decodeMcu(SEQDEC_JPEG_BASELINE* context, const QXBITMAP* band, uint32_t blockCount) {
  // The destinations and block components are set for this many blocks and no more.
  blockCount = std::min(blockCount, context->blocksPerMcu);
  return withBestVectors([=] { return decodeBlocks<kScale, kSkipping>(*context, *band, blockCount); });
}

constexpr auto seqdec_jpeg_decodeMcusScale1 = decodeMcu<1>;
constexpr auto seqdec_jpeg_decodeMcusScale2 = decodeMcu<2>;
constexpr auto seqdec_jpeg_decodeMcusScale4 = decodeMcu<4>;
constexpr auto seqdec_jpeg_decodeMcusScale8 = decodeMcu<8>;
constexpr auto seqdec_jpeg_decodeMcusScale4Indexed = decodeMcu<4, Skipping::kByTags>;
constexpr auto seqdec_jpeg_decodeMcusScale8Indexed = decodeMcu<8, Skipping::kByTags>;

}  // namespace

// Ordered by the power of two in the scale, as mcuFunctionOf looks them up.
ZOLSEQDEC_MCUFUNCTION* const JPEG_mcuFunctions[] = {seqdec_jpeg_decodeMcusScale1, seqdec_jpeg_decodeMcusScale2,
                                                    seqdec_jpeg_decodeMcusScale4, seqdec_jpeg_decodeMcusScale8};

// Needs a tag for each block at scales 4 and 8, and fails at the first block without one. Scales 1
// and 2 go by the codes here too.
ZOLSEQDEC_MCUFUNCTION* const IndexedJPEG_mcuFunctions[] = {seqdec_jpeg_decodeMcusScale1, seqdec_jpeg_decodeMcusScale2,
                                                           seqdec_jpeg_decodeMcusScale4Indexed,
                                                           seqdec_jpeg_decodeMcusScale8Indexed};
