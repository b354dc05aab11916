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

inline constexpr int kWorkingPixelBytes = 4;
static_assert(sizeof(Argb) == kWorkingPixelBytes && sizeof(Ayuv) == kWorkingPixelBytes);

constexpr uint8_t lumaOf(int r, int g, int b) {
  return static_cast<uint8_t>((19595 * r + 38470 * g + 7471 * b + 32767) >> 16);
}

/// The forward form. Its results always lie in 0..255.
constexpr Ayuv toAyuv(Argb c) {
  constexpr int kCentreAndRound = (kNeutralChroma << 16) + 32767;
  return {c.a, lumaOf(c.r, c.g, c.b),
          static_cast<uint8_t>((-11056 * c.r - 21712 * c.g + 32768 * c.b + kCentreAndRound) >> 16),
          static_cast<uint8_t>((32768 * c.r - 27440 * c.g - 5328 * c.b + kCentreAndRound) >> 16)};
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
