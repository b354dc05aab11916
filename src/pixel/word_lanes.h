// Eight pixels of four bytes at a time, one 16-bit lane a pixel and one vector a byte of the word; and the forward
// form of color_forms.h in such lanes.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "foundation/simd/simd.h"
#include "pixel/color_forms.h"

namespace fotoquel {

inline constexpr int kWordLanes = 8;

/// The bytes of eight words, by their offset in the word.
using WordLanes = std::array<simd::I16x8, kWorkingPixelBytes>;

inline WordLanes loadWordLanes(const uint8_t* pixels) {
  using namespace simd;
  U8x16 low = load<U8x16>(pixels);
  U8x16 high = load<U8x16>(pixels + sizeof low);
  // Three perfect shuffles gather each offset's bytes: offsets 0 and 1 in `low`, 2 and 3 in `high`.
#pragma GCC unroll 3
  for (int round = 0; round < 3; ++round) high = interleaveHigh(std::exchange(low, interleaveLow(low, high)), high);
  return {widenLow(low), widenHigh(low), widenLow(high), widenHigh(high)};
}

/// The inverse of loadWordLanes, for lanes that hold bytes.
inline void storeWordLanes(uint8_t* pixels, const WordLanes& lanes) {
  using namespace simd;
  const auto pairs = [](I16x8 first, I16x8 second) {
    const U8x16 halves = narrowSaturated(first, second);
    return as<U16x8>(__builtin_shufflevector(halves, halves, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
  };
  const U16x8 front = pairs(lanes[0], lanes[1]);
  const U16x8 back = pairs(lanes[2], lanes[3]);
  store(pixels, interleaveLow(front, back));
  store(pixels + sizeof front, interleaveHigh(front, back));
}

/// toAyuv() without alpha, in 16-bit lanes, bit for bit. Its weights sum to one for luma and to zero for chroma, so
/// each result needs only the distances of red and blue from green; and blue's weight in Cb and red's in Cr are a
/// half, so that chroma is half of one distance less a Q15 share of the other.
inline std::array<simd::I16x8, 3> toYuvLanes(simd::I16x8 red, simd::I16x8 green, simd::I16x8 blue) {
  using namespace simd;
  using F = ForwardForm;
  constexpr uint16_t kHalf = F::kOne / 2;
  static_assert(F::kBlueInCb == kHalf && F::kRedInCr == kHalf);
  constexpr int16_t kRedInLuma = F::kRedInLuma;
  constexpr int16_t kBlueInLuma = F::kBlueInLuma;
  constexpr int16_t kRedOutOfCb = -F::kRedInCb;
  constexpr int16_t kBlueOutOfCr = -F::kBlueInCr;
  const I16x8 redLead = red - green;
  const I16x8 blueLead = blue - green;

  const U16x8 redFraction = as<U16x8>(redLead) * kRedInLuma;
  const U16x8 fraction = redFraction + as<U16x8>(blueLead) * kBlueInLuma;
  // A comparison that holds is -1: one for the carry of the fractions, and one for rounding their sum.
  const I16x8 luma = green + multiplyHigh(redLead, I16x8{} + kRedInLuma) +
                     multiplyHigh(blueLead, I16x8{} + kBlueInLuma) - (fraction < redFraction) - (fraction > kHalf);
  return {luma, ((blueLead - scaleQ15<kRedOutOfCb>(redLead)) >> 1) + kNeutralChroma,
          ((redLead - scaleQ15<kBlueOutOfCr>(blueLead)) >> 1) + kNeutralChroma};
}

}  // namespace fotoquel
