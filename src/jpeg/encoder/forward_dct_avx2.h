// The forward transform of forward_dct.h on two blocks at once, one in each half of 256-bit vectors.
#pragma once

#include "foundation/simd/simd_avx2.h"
#include "jpeg/encoder/forward_dct.h"

namespace fotoquel::avx2 {

/// Two blocks side by side, one in each half of the vectors.
using BlockPair = std::array<I16x16, ZOLJPEG_BLOCK_SIDE>;

/// forwardDct() of two blocks at once, each with its own multipliers, for the AVX2 copy of the encoder. `rows(y)` gives
/// row y of both blocks side by side, each sample in 16 bits.
template <class Rows>
inline void forwardDctPair(Rows rows, const ColumnBlock& firstMultipliers, const ColumnBlock& secondMultipliers,
                           ColumnBlock& firstOut, ColumnBlock& secondOut) {
  constexpr int16_t kMidGrey = 128;
  BlockPair block;
#pragma GCC unroll 8
  for (int y = 0; y < ZOLJPEG_BLOCK_SIDE; ++y) block[y] = (rows(y) - kMidGrey) * (1 << fdct::kFractionBits);
  fdct::pass(block);
  transpose(block);
  fdct::pass(block);
#pragma GCC unroll 8
  for (int u = 0; u < ZOLJPEG_BLOCK_SIDE; ++u) {
    const I16x16 quantised = (multiplyHigh(block[u], join(firstMultipliers[u], secondMultipliers[u])) + 1) >> 1;
    firstOut[u] = lowHalf(quantised);
    secondOut[u] = highHalf(quantised);
  }
}

/// The same for two blocks of 8-bit samples.
inline void forwardDctPair(const uint8_t* first, ptrdiff_t firstStride, const ColumnBlock& firstMultipliers,
                           const uint8_t* second, ptrdiff_t secondStride, const ColumnBlock& secondMultipliers,
                           ColumnBlock& firstOut, ColumnBlock& secondOut) {
  const auto rows = [=](int y) {
    return join(simd::widenLow(simd::loadHalf(first + y * firstStride)),
                simd::widenLow(simd::loadHalf(second + y * secondStride)));
  };
  forwardDctPair(rows, firstMultipliers, secondMultipliers, firstOut, secondOut);
}

}  // namespace fotoquel::avx2
