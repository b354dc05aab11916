// Rows of the blocks of a 4:2:0 MCU, read straight from its AYUV4444 pixels for the transform in 256-bit vectors: the
// samples that pixconv_MCU_AYUV4444ToYUV420 would store, without storing them. Shuffles stay within 128-bit halves
// but for one a row.
#pragma once

#include "foundation/simd/simd_avx2.h"
#include "jpeg/encoder/encoder.h"
#include "jpeg/encoder/forward_dct_avx2.h"

namespace fotoquel::avx2 {

/// Luma of the sixteen pixels of a row: row y of the MCU's left and right blocks, side by side.
inline I16x16 lumaRow(const uint8_t* pixels) {
  constexpr U8x32 kZero{};
  constexpr int z = 32;  // A zero byte.
  const auto left = simd::load<U8x32>(pixels);
  const auto right = simd::load<U8x32>(pixels + sizeof(U8x32));
  // Pixels 0 to 3 and 8 to 11 in the low half, 4 to 7 and 12 to 15 in the high one.
  const U8x32 near = __builtin_shufflevector(left, kZero, 1, z, 5, z, 9, z, 13, z, z, z, z, z, z, z, z, z, 17, z, 21, z,
                                             25, z, 29, z, z, z, z, z, z, z, z, z);
  const U8x32 far = __builtin_shufflevector(right, kZero, z, z, z, z, z, z, z, z, 1, z, 5, z, 9, z, 13, z, z, z, z, z,
                                            z, z, z, z, 17, z, 21, z, 25, z, 29, z);
  const auto quarters = reinterpret_cast<U64x4>(near | far);
  return reinterpret_cast<I16x16>(__builtin_shufflevector(quarters, quarters, 0, 2, 1, 3));
}

/// In the low four bytes of each 64-bit lane, the rounded-up means of the two pixels of that lane.
inline U8x32 pairMeans(const uint8_t* pixels) {
  const auto pairs = simd::load<U8x32>(pixels);
  return averageUp(pairs, reinterpret_cast<U8x32>(reinterpret_cast<U64x4>(pairs) >> 32));
}

/// Row y of the Cb and Cr blocks, side by side, from pixel rows 2y and 2y + 1: the rounded-up mean of the means of
/// neighbours in each row, the converter's order of rounding.
inline I16x16 chromaRow(const uint8_t* upper, const uint8_t* lower) {
  constexpr U8x32 kZero{};
  constexpr int z = 32;
  constexpr size_t kHalf = sizeof(U8x32);
  const U8x32 left = averageUp(pairMeans(upper), pairMeans(lower));
  const U8x32 right = averageUp(pairMeans(upper + kHalf), pairMeans(lower + kHalf));
  // 32-bit lanes of Cb 0 and 1, Cr 0 and 1, Cb 4 and 5, Cr 4 and 5; then the same for 2, 3, 6 and 7.
  const U8x32 near = __builtin_shufflevector(left, kZero, 2, z, 10, z, 3, z, 11, z, z, z, z, z, z, z, z, z, 18, z, 26,
                                             z, 19, z, 27, z, z, z, z, z, z, z, z, z);
  const U8x32 far = __builtin_shufflevector(right, kZero, z, z, z, z, z, z, z, z, 2, z, 10, z, 3, z, 11, z, z, z, z, z,
                                            z, z, z, z, 18, z, 26, z, 19, z, 27, z);
  const auto pairs = reinterpret_cast<U32x8>(near | far);
  return reinterpret_cast<I16x16>(__builtin_shufflevector(pairs, pairs, 0, 4, 2, 6, 1, 5, 3, 7));
}

/// The blocks of a 4:2:0 MCU in pairs, luma by halves of rows and then Cb beside Cr, transformed as they are read.
inline void transformAyuv420(const VOSKEL_ENCODER& encoder, const uint8_t* pixels, ptrdiff_t rowBytes,
                             ColumnBlock* coefficients) {
  const ColumnBlock& luma = encoder.coders[0].multipliers;
  for (int half = 0; half < 2; ++half) {
    const uint8_t* rows = pixels + half * ZOLJPEG_BLOCK_SIDE * rowBytes;
    forwardDctPair([=](int y) { return lumaRow(rows + y * rowBytes); }, luma, luma, coefficients[2 * half],
                   coefficients[2 * half + 1]);
  }
  const auto chroma = [=](int y) { return chromaRow(pixels + 2 * y * rowBytes, pixels + (2 * y + 1) * rowBytes); };
  forwardDctPair(chroma, encoder.coders[1].multipliers, encoder.coders[2].multipliers, coefficients[4],
                 coefficients[5]);
}

}  // namespace fotoquel::avx2
