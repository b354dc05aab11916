// Eight pixels of four bytes at a time in 256-bit vectors, one 32-bit lane a pixel, and the forward form of
// color_forms.h in such lanes. Only worth calling in a copy compiled for AVX2, where each of these vectors is one
// register.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "foundation/simd/simd_avx2.h"
#include "pixel/color_forms.h"
#include "pixel/layouts.h"

namespace fotoquel::avx2 {

inline constexpr int kWideWordLanes = 8;

/// Byte i of the result is byte Pick(i) of `a` followed by `b`.
template <auto Pick>
U8x32 pickBytes(U8x32 a, U8x32 b) {
  return [&]<size_t... I>(std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, Pick(static_cast<int>(I))...);
  }
  (std::make_index_sequence<sizeof(U8x32)>{});
}

/// toAyuv() of eight words of Layout, bit for bit.
///
/// The sums of the forward form are made in 32-bit lanes, one a pixel, from the distances of red and blue from green
/// in its two halves: the weights of luma sum to one and those of chroma to zero, so that each sum is one multiply-add
/// of them and 65536 times green. Each sum lies in 0 .. 2^24 - 1 and holds its result in its third byte.
template <class Layout>
U8x32 ayuvOfWords(U8x32 words) {
  constexpr int kZero = sizeof(U8x32);  // The first byte of the second vector, here a vector of zeros.
  // Green beside red and beside blue, so that one multiply-add of bytes gives G - R and G - B.
  const U8x32 besideGreen =
      pickBytes<[](int i) { return (i & ~3) + Layout::kOffsets[i % 2 == 0 ? (i % 4 == 0 ? 1 : 3) : 2]; }>(words, words);
  constexpr int16_t kLessPlus = 0x01FF;  // The bytes -1 and 1.
  const I16x16 leads = multiplyAddPairs(besideGreen, simd::as<I8x32>(I16x16{} + kLessPlus));
  const I32x8 greens = simd::as<I32x8>(
      pickBytes<[](int i) { return i % 4 == 2 ? (i & ~3) + Layout::kOffsets[2] : kZero; }>(words, U8x32{}));  // 65536 G
  const auto weights = [](int16_t ofRedLead, int16_t ofBlueLead) {
    return simd::as<I16x16>(I32x8{} +
                            static_cast<int32_t>(uint32_t{uint16_t(ofRedLead)} | uint32_t{uint16_t(ofBlueLead)} << 16));
  };
  // With weights r, g and b of sum s: r R + g G + b B = s G - r (G - R) - b (G - B), where s is one or zero.
  using F = ForwardForm;
  constexpr int32_t kCentreAndRound = kNeutralChroma * F::kOne + F::kRound;
  const I32x8 luma = multiplyAddPairs(leads, weights(-F::kRedInLuma, -F::kBlueInLuma)) + F::kRound + greens;
  const I32x8 cb = multiplyAddPairs(leads, weights(-F::kRedInCb, -F::kBlueInCb)) + kCentreAndRound;
  const I32x8 cr = multiplyAddPairs(leads, weights(-F::kRedInCr, -F::kBlueInCr)) + kCentreAndRound;
  // Each picks only what it must and leaves the other bytes where they are, which spares a shuffle or two.
  const U8x32 alphaAndLuma =
      pickBytes<[](int i) { return i % 4 == 0 ? i + Layout::kOffsets[0] : kZero + (i % 4 == 1 ? i + 1 : i); }>(
          words, simd::as<U8x32>(luma));
  const U8x32 chroma =
      pickBytes<[](int i) { return i % 4 == 3 ? kZero + i - 1 : i; }>(simd::as<U8x32>(cb), simd::as<U8x32>(cr));
  return pickBytes<[](int i) { return i % 4 < 2 ? i : kZero + i; }>(alphaAndLuma, chroma);
}

}  // namespace fotoquel::avx2
