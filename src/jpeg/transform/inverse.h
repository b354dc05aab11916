// The inverse transforms: Chen's factorisation in lifting form, which leaves each frequency with a gain of its own.
// Dequantisation takes those gains out.
#pragma once

#include "fotoquel/jpeg/dct.h"
#include "foundation/simd/simd.h"
#include "jpeg/header/zigzag.h"

namespace fotoquel {

/// Coefficients column by column, which spares the 8 x 8 inverse one of its two transpositions.
struct alignas(simd::I16x8) Block : std::array<int16_t, ZOLJPEG_BLOCK_SIZE> {
  simd::I16x8 column(size_t u) const { return simd::load<simd::I16x8>(data() + u * ZOLJPEG_BLOCK_SIDE); }

  void clear() {
#pragma GCC unroll 8
    for (size_t u = 0; u < ZOLJPEG_BLOCK_SIDE; ++u) simd::store(data() + u * ZOLJPEG_BLOCK_SIDE, simd::I16x8{});
  }
};

/// DC levels are in eighths of a sample.
inline constexpr int kLevelShift = 3;
inline constexpr int32_t kMaxLevel = (256 << kLevelShift) - 1;

constexpr uint8_t sampleOfLevel(int32_t level) { return clampToByte(level >> kLevelShift); }

/// The DC level of a quantised DC coefficient, clamped to the samples' range.
constexpr int32_t clampedLevel(int16_t dc, uint8_t quantizer) {
  return std::clamp(dc * quantizer + ZOLJPEG_DC_OFFSET, 0, kMaxLevel);
}

void makeDequantizer(const uint8_t* quantization, ZOLJPEG_DEQUANTIZER& dequantizer);

namespace lifting {

// The multipliers, in 32768ths.
inline constexpr int16_t kTan1Of16 = 6517;
inline constexpr int16_t kTan3Of16 = 21894;
inline constexpr int16_t kTan1Of8 = 13572;
inline constexpr int16_t kSin1Of4 = 23170;
inline constexpr int16_t kHalfSin1Of4 = 11585;
inline constexpr int16_t kHalfSin3Of8 = 15136;
inline constexpr int16_t kHalfSin1Of8 = 6269;

/// Unsigned, as sums of hostile coefficients wrap.
using Lanes = simd::U16x8;

template <int16_t kFactor>
Lanes times(Lanes lanes) {
  return simd::as<Lanes>(simd::scaleQ15<kFactor>(simd::as<simd::I16x8>(lanes)));
}

/// For values below 2^24, with the factor cut to as many bits as leave room for them.
template <int16_t kFactor>
simd::I32x4 times(simd::I32x4 lanes) {
  constexpr int kDroppedBits = 6;
  return ((lanes >> 1) * (kFactor >> kDroppedBits)) >> (15 - kDroppedBits - 1);
}

inline Lanes roundedHalf(Lanes lanes) { return lanes - simd::as<Lanes>(simd::as<simd::I16x8>(lanes) >> 1); }

/// Eight one-dimensional inverses side by side.
[[gnu::always_inline]] inline void inverse8(std::array<simd::I16x8, ZOLJPEG_BLOCK_SIDE>& values) {
  const auto x = [&](size_t frequency) { return simd::as<Lanes>(values[frequency]); };
  const Lanes b1 = roundedHalf(x(0)) - x(4);
  const Lanes b0 = x(0) - b1;
  const Lanes b3 = x(2) + times<kHalfSin1Of4>(x(6));
  const Lanes b2 = times<kTan1Of8>(b3) - x(6);
  const std::array even{b0 + b3, b1 + b2, b1 - b2, b0 - b3};

  const Lanes c7 = x(1) + times<kHalfSin1Of8>(x(7));
  const Lanes c4 = times<kTan1Of16>(c7) - x(7);
  const Lanes c6 = x(3) + times<kHalfSin3Of8>(x(5));
  const Lanes c5 = x(5) - times<kTan3Of16>(c6);
  const Lanes shear = times<kTan1Of8>(c7 - c6) - (c4 - c5);
  const Lanes e6 = (c7 - c6) - times<kSin1Of4>(shear);
  const std::array odd{c7 + c6, e6, shear + times<kTan1Of8>(e6), c4 + c5};

#pragma GCC unroll 4
  for (size_t i = 0; i < even.size(); ++i) {
    values[i] = simd::as<simd::I16x8>(even[i] + odd[i]);
    values[values.size() - 1 - i] = simd::as<simd::I16x8>(even[i] - odd[i]);
  }
}

/// Four inverses of four points: the even half of the above, in 32 bits.
inline std::array<simd::I32x4, 4> inverse4(const std::array<simd::I32x4, 4>& x) {
  const simd::I32x4 b1 = ((x[0] + 1) >> 1) - x[2];
  const simd::I32x4 b0 = x[0] - b1;
  const simd::I32x4 b3 = x[1] + times<kHalfSin1Of4>(x[3]);
  const simd::I32x4 b2 = times<kTan1Of8>(b3) - x[3];
  return {b0 + b3, b1 + b2, b1 - b2, b0 - b3};
}

}  // namespace lifting

/// Both passes leave a gain of 4.
inline constexpr int kInverseGainShift = 4;

inline void inverse8x8(const Block& block, const ZOLJPEG_DEQUANTIZER& dequantizer, uint8_t* samples, ptrdiff_t stride) {
  using namespace simd;
  std::array<I16x8, ZOLJPEG_BLOCK_SIDE> values;
#pragma GCC unroll 8
  for (size_t u = 0; u < values.size(); ++u) {
    const auto part = [&](const int16_t* table) { return load<I16x8>(table + u * ZOLJPEG_BLOCK_SIDE); };
    const I16x8 highest = part(dequantizer.limit);
    const I16x8 lowest = -highest;
    I16x8 column = block.column(u);
    column = column < highest ? column : highest;
    column = column > lowest ? column : lowest;
    // Truncated, the errors of all 64 products would add up in the top left sample.
    const I16x8 rounded = (multiplyHigh(column + column, part(dequantizer.fraction)) + 1) >> 1;
    values[u] = column * part(dequantizer.whole) + rounded;
  }
  lifting::inverse8(values);
  transpose(values);
  lifting::inverse8(values);
#pragma GCC unroll 4
  for (size_t y = 0; y < values.size(); y += 2, samples += 2 * stride) {
    const auto rows = as<U64x2>(narrowSaturated(values[y] >> kInverseGainShift, values[y + 1] >> kInverseGainShift));
    store(samples, rows[0]);
    store(samples + stride, rows[1]);
  }
}

/// `table` is that of zoljpeg_preMultChen4x4.
inline void inverse4x4(const Block& block, const uint16_t* table, uint8_t* samples, ptrdiff_t stride) {
  using namespace simd;
  constexpr int kSide = 4;
  constexpr int kTableShift = 6;
  constexpr I32x4 kHighest = I32x4{} + (INT16_MAX << kTableShift);
  std::array<I32x4, kSide> values;
#pragma GCC unroll 4
  for (size_t u = 0; u < kSide; ++u) {
    const I32x4 coefficients = as<I32x4>(interleaveLow(I16x8{}, block.column(u))) >> 16;
    I32x4 column = coefficients * as<I32x4>(interleaveLow(as<U16x8>(loadHalf(table + u * kSide)), U16x8{}));
    column = column < kHighest ? column : kHighest;
    values[u] = column > -kHighest ? column : -kHighest;
  }
  const auto shuffled = [](const std::array<I32x4, kSide>& in) {
    return std::array{interleaveLow(in[0], in[2]), interleaveHigh(in[0], in[2]), interleaveLow(in[1], in[3]),
                      interleaveHigh(in[1], in[3])};
  };
  values = lifting::inverse4(shuffled(shuffled(lifting::inverse4(values))));
  const auto twoRows = [&](size_t y) {
    const auto row = [&](size_t index) { return as<I16x8>(values[index] >> (kTableShift + kInverseGainShift)); };
    return __builtin_shufflevector(row(y), row(y + 1), 0, 2, 4, 6, 8, 10, 12, 14);
  };
  const auto rows = as<U32x4>(narrowSaturated(twoRows(0), twoRows(2)));
#pragma GCC unroll 4
  for (int y = 0; y < kSide; ++y) store(samples + y * stride, rows[y]);
}

/// The four lowest coefficients, dequantised.
struct LowestTerms {
  int64_t dc, across, down, diagonal;
};

inline void inverse2x2(const LowestTerms& terms, uint8_t* samples, ptrdiff_t stride) {
  const auto drawRow = [](uint8_t* row, int64_t mean, int64_t slope) {
    row[0] = static_cast<uint8_t>(std::clamp<int64_t>(mean + slope, 0, kMaxLevel) >> kLevelShift);
    row[1] = static_cast<uint8_t>(std::clamp<int64_t>(mean - slope, 0, kMaxLevel) >> kLevelShift);
  };
  drawRow(samples, terms.dc + terms.down, terms.across + terms.diagonal);
  drawRow(samples + stride, terms.dc - terms.down, terms.across - terms.diagonal);
}

}  // namespace fotoquel
