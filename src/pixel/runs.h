// Runs of sixteen pixels in vectors, one vector a channel.
#pragma once

#include <array>
#include <type_traits>

#include "foundation/simd/simd.h"
#include "pixel/layouts.h"

namespace fotoquel {

inline constexpr int kRunPixels = 16;

/// A run's four channels, or its 64 bytes as they lie in memory.
using Quad = std::array<simd::U8x16, 4>;

/// Where chroma has half the width, only its first eight lanes count.
struct YuvRun {
  simd::U8x16 alpha, luma, u, v;
};

inline simd::U8x16 opaqueLanes() { return simd::U8x16{} + kOpaque; }

inline simd::U8x16 evenBytes(simd::U8x16 a, simd::U8x16 b) {
  return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

inline simd::U8x16 oddBytes(simd::U8x16 a, simd::U8x16 b) {
  return __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
}

/// Sixteen AYUV4444 pixels, given as two halves.
inline YuvRun loadRun(const uint8_t* first, const uint8_t* second) {
  using simd::U8x16;
  const Quad in{simd::load<U8x16>(first), simd::load<U8x16>(first + sizeof(U8x16)), simd::load<U8x16>(second),
                simd::load<U8x16>(second + sizeof(U8x16))};
  const Quad pairs{evenBytes(in[0], in[1]), evenBytes(in[2], in[3]), oddBytes(in[0], in[1]), oddBytes(in[2], in[3])};
  return {evenBytes(pairs[0], pairs[1]), evenBytes(pairs[2], pairs[3]), oddBytes(pairs[0], pairs[1]),
          oddBytes(pairs[2], pairs[3])};
}

inline constexpr int kHalfRunBytes = sizeof(Quad) / 2;

inline YuvRun loadRun(const uint8_t* pixels) { return loadRun(pixels, pixels + kHalfRunBytes); }

/// Stores channels, alpha first, as two halves of eight pixels in a WordLayout.
template <class Layout>
void storeRun(uint8_t* first, uint8_t* second, const Quad& channels) {
  using namespace simd;
  Quad ordered;
  ordered[Layout::kOffsets[0]] = channels[0];
  ordered[Layout::kOffsets[1]] = channels[1];
  ordered[Layout::kOffsets[2]] = channels[2];
  ordered[Layout::kOffsets[3]] = channels[3];
  const auto storeEight = [](uint8_t* pixels, U8x16 front, U8x16 back) {
    store(pixels, interleaveLow(as<U16x8>(front), as<U16x8>(back)));
    store(pixels + sizeof(U8x16), interleaveHigh(as<U16x8>(front), as<U16x8>(back)));
  };
  storeEight(first, interleaveLow(ordered[0], ordered[1]), interleaveLow(ordered[2], ordered[3]));
  storeEight(second, interleaveHigh(ordered[0], ordered[1]), interleaveHigh(ordered[2], ordered[3]));
}

template <class Layout>
void storeRun(uint8_t* pixels, const Quad& channels) {
  storeRun<Layout>(pixels, pixels + kHalfRunBytes, channels);
}

/// An inverse form on 16-bit lanes.
template <class Form>
struct LaneForm;

template <>
struct LaneForm<SevenBitForm> : SevenBitForm {};

/// A number of sixteen fractional bits as 65536 whole + 256 high + low.
struct Q16Split {
  int16_t whole, high, low;
  constexpr int value() const { return 65536 * whole + 256 * high + low; }
};

/// The exact form computes (f x + r) >> 16 with factors f and roundings r. Here each of them is split with parts so
/// small that every product of a centred sample fits a lane. Shifting the low parts down a byte and then the rest
/// gives the same floor, so nothing is lost.
template <>
struct LaneForm<ExactForm> {
  using Lanes = simd::I16x8;

  static constexpr Q16Split kRedV{1, 102, 233};
  static constexpr Q16Split kGreenU{0, 88, 26};
  static constexpr Q16Split kGreenV{1, -73, -46};
  static constexpr Q16Split kBlueU{2, -59, 162};
  static constexpr Q16Split kHalfUp{0, 128, 0};
  static constexpr Q16Split kNegatedHalfUp{0, 127, 255};
  static_assert(kRedV.value() == ExactForm::kRedV && kGreenU.value() == ExactForm::kGreenU &&
                kGreenV.value() == ExactForm::kGreenV && kBlueU.value() == ExactForm::kBlueU &&
                kHalfUp.value() == ExactForm::kHalfUp && kNegatedHalfUp.value() == ExactForm::kNegatedHalfUp);

  /// (f x + r) >> 16.
  static Lanes scale(Q16Split f, Lanes x, Q16Split r) {
    return f.whole * x + ((f.high * x + r.high + ((f.low * x + r.low) >> 8)) >> 8);
  }

  /// (f x + g y + r) >> 16.
  static Lanes scale(Q16Split f, Lanes x, Q16Split g, Lanes y, Q16Split r) {
    return f.whole * x + g.whole * y +
           ((f.high * x + g.high * y + r.high + ((f.low * x + g.low * y + r.low) >> 8)) >> 8);
  }

  static Lanes red(Lanes v) { return scale(kRedV, v, kHalfUp); }
  static Lanes green(Lanes u, Lanes v) { return -scale(kGreenU, u, kGreenV, v, kNegatedHalfUp); }
  static Lanes blue(Lanes u) { return scale(kBlueU, u, kHalfUp); }
};

/// The chroma of a run, prepared once for all the rows that share it. `with` gives the channels of one of them.
template <class Pixel, class Form, bool HalfWidth>
class RunChroma {
 public:
  struct Offsets {
    simd::I16x8 r, g, b;
  };

  RunChroma(simd::U8x16 u, simd::U8x16 v) {
    using namespace simd;
    const Offsets first = offsets(widenLow(u), widenLow(v));
    if constexpr (HalfWidth) {
      low_ = {interleaveLow(first.r, first.r), interleaveLow(first.g, first.g), interleaveLow(first.b, first.b)};
      high_ = {interleaveHigh(first.r, first.r), interleaveHigh(first.g, first.g), interleaveHigh(first.b, first.b)};
    } else {
      low_ = first;
      high_ = offsets(widenHigh(u), widenHigh(v));
    }
  }

  /// `extra` is added to both halves of the run before they are clamped.
  Quad with(simd::U8x16 alpha, simd::U8x16 luma, const Offsets& extra = Offsets{}) const {
    using namespace simd;
    const auto channel = [&](I16x8 Offsets::*c) {
      return narrowSaturated(widenLow(luma) + low_.*c + extra.*c, widenHigh(luma) + high_.*c + extra.*c);
    };
    return {alpha, channel(&Offsets::r), channel(&Offsets::g), channel(&Offsets::b)};
  }

 private:
  static Offsets offsets(simd::I16x8 u, simd::I16x8 v) {
    u -= kNeutralChroma;
    v -= kNeutralChroma;
    return {LaneForm<Form>::red(v), LaneForm<Form>::green(u, v), LaneForm<Form>::blue(u)};
  }

  Offsets low_;
  Offsets high_;
};

template <class Form, bool HalfWidth>
class RunChroma<Ayuv, Form, HalfWidth> {
 public:
  RunChroma(simd::U8x16 u, simd::U8x16 v)
      : u_(HalfWidth ? simd::interleaveLow(u, u) : u), v_(HalfWidth ? simd::interleaveLow(v, v) : v) {}

  Quad with(simd::U8x16 alpha, simd::U8x16 luma) const { return {alpha, luma, u_, v_}; }

 private:
  simd::U8x16 u_;
  simd::U8x16 v_;
};

}  // namespace fotoquel
