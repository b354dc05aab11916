// The forward transform with quantisation: Chen's factorisation as lifting steps, on eight 16-bit lanes.
#pragma once

#include <array>
#include <cstddef>

#include "foundation/simd/simd_avx2.h"
#include "jpeg/transform/inverse.h"

namespace fotoquel {

/// Coefficients as the transform leaves them: vector u holds horizontal frequency u, lane v vertical frequency v.
using ColumnBlock = std::array<simd::I16x8, ZOLJPEG_BLOCK_SIDE>;

/// What turns each output of the transform into a quantised coefficient, in units of 2^-15.
ColumnBlock quantisingMultipliers(const uint8_t* quantisers);

namespace fdct {

using namespace lifting;
using avx2::scaleQ15;
using simd::I16x8;
using simd::scaleQ15;

/// Samples enter with two fractional bits: the largest output, the DC of a flat block, then just fits a lane.
inline constexpr int kFractionBits = 2;

/// Transforms each lane across the eight vectors.
template <class Vector>
void pass(std::array<Vector, ZOLJPEG_BLOCK_SIDE>& x) {
  const Vector sum0 = x[0] + x[7], sum1 = x[1] + x[6], sum2 = x[2] + x[5], sum3 = x[3] + x[4];
  const Vector diff0 = x[0] - x[7], diff1 = x[1] - x[6], diff2 = x[2] - x[5], diff3 = x[3] - x[4];

  const Vector inner = sum1 + sum2;
  const Vector outerSlope = sum0 - sum3;
  x[0] = sum0 + sum3 + inner;
  x[4] = (x[0] >> 1) - inner;
  x[6] = scaleQ15<kTan1Of8>(outerSlope) - (sum1 - sum2);
  x[2] = outerSlope - scaleQ15<kHalfSin1Of4>(x[6]);

  const Vector sheared = diff2 - scaleQ15<kTan1Of8>(diff1);
  const Vector turnedSum = diff1 + scaleQ15<kSin1Of4>(sheared);
  const Vector turnedDiff = scaleQ15<kTan1Of8>(turnedSum) - sheared;
  const Vector low = diff0 + turnedSum;
  const Vector high = diff0 - turnedSum;
  x[7] = scaleQ15<kTan1Of16>(low) - (diff3 + turnedDiff);
  x[1] = low - scaleQ15<kHalfSin1Of8>(x[7]);
  x[5] = diff3 - turnedDiff + scaleQ15<kTan3Of16>(high);
  x[3] = high - scaleQ15<kHalfSin3Of8>(x[5]);
}

}  // namespace fdct

inline ColumnBlock forwardDct(const uint8_t* samples, ptrdiff_t stride, const ColumnBlock& multipliers) {
  constexpr int16_t kMidGrey = 128;
  ColumnBlock block;
#pragma GCC unroll 8
  for (int y = 0; y < ZOLJPEG_BLOCK_SIDE; ++y) {
    block[y] = (simd::widenLow(simd::loadHalf(samples + y * stride)) - kMidGrey) * (1 << fdct::kFractionBits);
  }
  fdct::pass(block);
  simd::transpose(block);
  fdct::pass(block);
  // The high half of the product has one fractional bit left to round with.
#pragma GCC unroll 8
  for (int u = 0; u < ZOLJPEG_BLOCK_SIDE; ++u) block[u] = (simd::multiplyHigh(block[u], multipliers[u]) + 1) >> 1;
  return block;
}

}  // namespace fotoquel
