// Decoding the samples of one output block, which has the size of an MCU and shows `scale` x `scale` of them.
#pragma once

#include "foundation/cpp_helpers/plane.h"
#include "jpeg/entropy/block_decoder.h"
#include "jpeg/random_access_record/decoder.h"

namespace fotoquel {

/// A 4:2:0 block whose chroma has been decoded at twice the luma's size.
inline constexpr ORBA_COLORSPACING kTwoByTwoOfEach = 0x222222;
inline constexpr McuLayout kFullChromaLayout(kTwoByTwoOfEach);

/// How many zigzag positions are decoded, by decode mode.
template <int kScale>
constexpr std::array<uint8_t, 3> kCoefficientLimits =
    kScale == 1 ? std::array<uint8_t, 3>{ZOLJPEG_BLOCK_SIZE, 36, 21}
                : std::array<uint8_t, 3>{kHalfSizeCoefficients, 14, 10};

/// From this scale on, an output block shows the DC level of only every (scale / kDcScale)-th block across and down.
/// The scales from here on are its multiples; those below it are powers of two.
inline constexpr uint32_t kFirstSampledScale = 2 * kDcScale;

using SamplePlanes = std::array<Plane<uint8_t>, McuLayout::kMaxPlanes>;

inline SamplePlanes planesOf(const McuLayout& layout, uint8_t* samples) {
  SamplePlanes planes;
  for (size_t c = 0; c < planes.size(); ++c) {
    const McuLayout::Component& plane = layout.planes[c];
    planes[c] = {samples + plane.offset, plane.width(), plane.height(), plane.width()};
  }
  return planes;
}

struct OutputBlock {
  uint32_t column;  ///< Of its top left MCU, which lies in the picture.
  uint32_t row;
  uint32_t scale;
};

inline uint32_t firstMcuOf(const VOSKEL_DECODER& decoder, const OutputBlock& block) {
  return block.row * decoder.mcusPerRow + block.column;
}

inline bool hasFullChroma(const VOSKEL_DECODER& decoder, uint32_t scale) {
  return decoder.wantsFullChroma() && scale > 1 && scale < kFirstSampledScale;
}

/// Makes the samples grey, as for what the picture or the index does not cover.
void fillMissing(const SamplePlanes& planes);

/// Draws an MCU at full size from its segment.
ZOLERROR drawFromSegment(VOSKEL_DECODER& decoder, uint32_t mcu, const SamplePlanes& planes);

/// Writes all samples of the block, with full chroma when hasFullChroma() says so. What the picture or the index does
/// not cover is grey.
ZOLERROR voskel_decodeMcuPlanar(VOSKEL_DECODER& decoder, const OutputBlock& block, const SamplePlanes& planes);

/// The block's samples in the cache, where they are decoded if need be.
ZOLERROR cachedSamples(VOSKEL_DECODER& decoder, const OutputBlock& block, uint8_t*& samples);

}  // namespace fotoquel
