// The two working formats, and the integer forms of full-range BT.601 that lead from one to the other.
//
// The three inverse forms differ by a level or two. Each converter uses one of them and matches it bit for bit.
#pragma once

#include <cstdint>

#include <type_traits>

#include "foundation/cpp_helpers/checked.h"
#include "foundation/simd/simd.h"

namespace fotoquel {

inline constexpr uint8_t kOpaque = 255;
inline constexpr uint8_t kNeutralChroma = 128;

/// A pixel of UTIL_COLORMODE_ARGB8888, in memory order. Colour is not premultiplied by alpha.
struct Argb {
  uint8_t a, r, g, b;
  friend constexpr bool operator==(const Argb&, const Argb&) = default;
};

/// A pixel of UTIL_COLORMODE_AYUV4444, in memory order.
struct Ayuv {
  uint8_t a, y, u, v;
  friend constexpr bool operator==(const Ayuv&, const Ayuv&) = default;
};

/// Y, U and V, where a picture keeps them in planes of their own.
inline constexpr int kYuvPlanes = 3;

inline constexpr int kWorkingPixelBytes = 4;
static_assert(sizeof(Argb) == kWorkingPixelBytes && sizeof(Ayuv) == kWorkingPixelBytes);

/// The weights of the forward form, with sixteen fractional bits. Each lies within three units of its exact value,
/// chosen so that luma's sum to one and chroma's to zero: a grey stays grey, and the word forms need only the
/// distances of red and blue from green.
struct ForwardForm {
  static constexpr int kOne = 1 << 16;
  static constexpr int kRedInLuma = 19595;    ///< 0.299
  static constexpr int kGreenInLuma = 38470;  ///< 0.587
  static constexpr int kBlueInLuma = 7471;    ///< 0.114
  static constexpr int kRedInCb = -11056;     ///< -0.168736
  static constexpr int kGreenInCb = -21712;   ///< -0.331264
  static constexpr int kBlueInCb = kOne / 2;
  static constexpr int kRedInCr = kOne / 2;
  static constexpr int kGreenInCr = -27440;  ///< -0.418688
  static constexpr int kBlueInCr = -5328;    ///< -0.081312
  /// Just under a half, so that a result halfway between two levels goes to the lower one.
  static constexpr int kRound = kOne / 2 - 1;
};
static_assert(ForwardForm::kRedInLuma + ForwardForm::kGreenInLuma + ForwardForm::kBlueInLuma == ForwardForm::kOne);
static_assert(ForwardForm::kRedInCb + ForwardForm::kGreenInCb + ForwardForm::kBlueInCb == 0);
static_assert(ForwardForm::kRedInCr + ForwardForm::kGreenInCr + ForwardForm::kBlueInCr == 0);

constexpr uint8_t lumaOf(int r, int g, int b) {
  using F = ForwardForm;
  return static_cast<uint8_t>((F::kRedInLuma * r + F::kGreenInLuma * g + F::kBlueInLuma * b + F::kRound) >> 16);
}

/// The forward form. Its results always lie in 0..255.
constexpr Ayuv toAyuv(Argb c) {
  using F = ForwardForm;
  constexpr int kCentreAndRound = kNeutralChroma * F::kOne + F::kRound;
  return {c.a, lumaOf(c.r, c.g, c.b),
          static_cast<uint8_t>((F::kRedInCb * c.r + F::kGreenInCb * c.g + F::kBlueInCb * c.b + kCentreAndRound) >> 16),
          static_cast<uint8_t>((F::kRedInCr * c.r + F::kGreenInCr * c.g + F::kBlueInCr * c.b + kCentreAndRound) >> 16)};
}

// An inverse form gives what centred chroma adds to luma in each channel.

/// Sixteen fractional bits, rounded to nearest.
struct ExactForm {
  static constexpr int kRedV = 91881;    ///< 1.402
  static constexpr int kGreenU = 22554;  ///< 0.344136
  static constexpr int kGreenV = 46802;  ///< 0.714136
  static constexpr int kBlueU = 116130;  ///< 1.772
  static constexpr int kHalfUp = 32768;
  /// Green is negated after the shift, and its halves round up all the same.
  static constexpr int kNegatedHalfUp = kHalfUp - 1;

  static constexpr int red(int v) { return (kRedV * v + kHalfUp) >> 16; }
  static constexpr int green(int u, int v) { return -((kGreenU * u + kGreenV * v + kNegatedHalfUp) >> 16); }
  static constexpr int blue(int u) { return (kBlueU * u + kHalfUp) >> 16; }
};

/// `Factor * value`, for a number or for a vector of lanes.
template <int Factor, class T>
constexpr T times(T value) {
  if constexpr (std::is_arithmetic_v<T>) {
    return Factor * value;
  } else if constexpr (sizeof(T) > sizeof(simd::I16x8)) {
    // Sixteen 16-bit lanes, for code compiled for 256-bit registers: the factor is hidden as one half and repeated.
    static_assert(sizeof(T) == 2 * sizeof(simd::I16x8) && sizeof(value[0]) == sizeof(int16_t));
    const simd::I16x8 half = simd::opaque(simd::I16x8{} + static_cast<int16_t>(Factor));
    return value * simd::as<T>(__builtin_shufflevector(half, half, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7));
  } else {
    return value * simd::opaque(T{} + Factor);
  }
}

/// Seven fractional bits. Every intermediate value fits 16 bits, so T may be a vector of such lanes.
struct SevenBitForm {
  template <class T>
  static constexpr T red(T v) {
    return (times<179>(v) + 64) >> 7;
  }
  template <class T>
  static constexpr T green(T u, T v) {
    return -((times<44>(u) + times<91>(v) + 64) >> 7);
  }
  template <class T>
  static constexpr T blue(T u) {
    return (times<226>(u) + 64) >> 7;
  }
};

/// Seven fractional bits, truncated toward zero.
struct TruncatingForm {
  static constexpr int red(int v) { return (179 * v + 63) / 128; }
  static constexpr int green(int u, int v) { return -((44 * u + 91 * v + 63) / 128); }
  static constexpr int blue(int u) { return (226 * u + 63) / 128; }
};

template <class Form = ExactForm>
constexpr Argb toArgb(Ayuv c) {
  const int u = c.u - kNeutralChroma;
  const int v = c.v - kNeutralChroma;
  return {c.a, clampToByte(c.y + Form::red(v)), clampToByte(c.y + Form::green(u, v)), clampToByte(c.y + Form::blue(u))};
}

}  // namespace fotoquel
