// From a row of progressive coefficients to samples.

#include "foundation/simd/cpu.h"
#include "jpeg/progressive/block_passes.h"

namespace fotoquel {
namespace {

// Turns the row of coefficients that jprog_decodeMcuRow left in the decoder into samples at full,
// half, quarter or eighth size. jprog_doIdct picks the instance of drawRow for the scale, which
// walks the blocks in scan order and gives each to drawCoefficients with the place of its samples.
// The scale must be the one the row was decoded at, since a pass decodes only the coefficients its
// scale needs.
template <int kScale>
void drawCoefficients(const ProgressiveBlock& source, const ZOLJPEG_COMPONENT& component, uint8_t* samples,
                      ptrdiff_t stride) {
  const int32_t dc = clampedLevel(source.coefficients[0], component.quantization[0]);
  if constexpr (kScale == kDcScale) {
    *samples = sampleOfLevel(dc);
  } else if constexpr (kScale == 4) {
    // Zigzag positions of the three lowest AC terms. Position 3 is the second vertical frequency,
    // which a 2 x 2 transform leaves out.
    enum { kAcross = 1, kDown = 2, kDiagonal = 4 };
    const auto term = [&](int position) {
      return source.coefficients[position] * component.quantization[kNaturalIndex[position]];
    };
    inverse2x2({dc, term(kAcross), term(kDown), term(kDiagonal)}, samples, stride);
  } else {
    Block block;
    block.clear();
    block[0] = static_cast<int16_t>(dc);
    // Each round clears the lowest set bit, so zero coefficients cost no time: with bits 1 and 4
    // set, positions 1 and 4 are copied and the loop ends.
    for (uint64_t positions = source.nonZeroAc; positions != 0; positions &= positions - 1) {
      const int position = std::countr_zero(positions);
      block[kBlockIndex[position]] = source.coefficients[position];
    }
    if constexpr (kScale == 2) inverse4x4(block, component.dequantizer4x4, samples, stride);
    if constexpr (kScale == 1) inverse8x8(block, component.dequantizer8x8, samples, stride);
  }
}

template <int kScale>
void drawRow(const JPROG_DECODER& decoder, const ZOLJPEG_BASEDECODER& owner, const QXBITMAP& band, uint32_t rowInBand) {
  constexpr size_t kSide = ZOLJPEG_BLOCK_SIDE / kScale;
  for (uint32_t c = 0; c < owner.header->componentCount; ++c) {
    const size_t across = owner.horizontalFactors[c];
    const size_t down = owner.verticalFactors[c];
    const size_t stride = band.planes[c].scanline;
    uint8_t* top = band.planes[c].data + rowInBand * down * kSide * stride;
    const ProgressiveBlock* block = decoder.rows[c].blocks.data();
    for (size_t mcu = 0; mcu < owner.mcusPerRow; ++mcu) {
      for (size_t v = 0; v < down; ++v) {
        for (size_t h = 0; h < across; ++h) {
          // At full size with 2 x 2 blocks to an MCU, the block of MCU 3 with v = 1 and h = 0
          // starts 8 lines down and (3 * 2 + 0) * 8 = 48 samples across.
          uint8_t* samples = top + (v * stride + mcu * across + h) * kSide;
          drawCoefficients<kScale>(*block++, owner.components[c], samples, static_cast<ptrdiff_t>(stride));
        }
      }
    }
  }
}

}  // namespace

void jprog_doIdct(const JPROG_DECODER& decoder, const ZOLJPEG_BASEDECODER& owner, const QXBITMAP& band, uint32_t scale,
                  uint32_t rowInBand) {
  withBestVectors([&] {
    switch (scale) {
      case 1: return drawRow<1>(decoder, owner, band, rowInBand);
      case 2: return drawRow<2>(decoder, owner, band, rowInBand);
      case 4: return drawRow<4>(decoder, owner, band, rowInBand);
      default: return drawRow<8>(decoder, owner, band, rowInBand);
    }
  });
}

}  // namespace fotoquel
