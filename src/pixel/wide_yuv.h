// Planar YUV 4:2:0 into a word layout, 32 pixels a step in 256-bit vectors.
//
// The lanes hold 16-bit samples in pixel order, so chroma is worked out once for 16 samples and each result then
// stands for two pixels. The arithmetic is that of RunChroma lane for lane, and clamping to 0..255 is what its
// saturating narrowing does: the bytes are the same. Only worth calling in a copy compiled for AVX2, where each of
// these vectors is one register.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <utility>

#include "pixel/color_forms.h"
#include "pixel/convert.h"
#include "pixel/yuv_layouts.h"

namespace fotoquel::wide {

using U8x16 = simd::U8x16;
using I16x16 [[gnu::vector_size(32)]] = int16_t;
using U16x16 [[gnu::vector_size(32)]] = uint16_t;

inline constexpr int kWideRunPixels = 32;

using U8x32 [[gnu::vector_size(32)]] = uint8_t;

/// Spelled as a shuffle with zeros, which compilers make one instruction (a conversion they would split in two).
inline I16x16 widen(U8x16 bytes) {
  return simd::as<I16x16>(__builtin_shufflevector(bytes, U8x16{}, 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5, 16, 6, 16, 7,
                                                  16, 8, 16, 9, 16, 10, 16, 11, 16, 12, 16, 13, 16, 14, 16, 15, 16));
}

inline U16x16 clampToBytes(I16x16 v) {
  v = v < 0 ? I16x16{} : v;
  return simd::as<U16x16>(v > 255 ? I16x16{} + 255 : v);
}

// Shuffles within each 128-bit half, which AVX2 does in one step.
inline U16x16 interleaveLow(U16x16 a, U16x16 b) {
  return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 8, 24, 9, 25, 10, 26, 11, 27);
}
inline U16x16 interleaveHigh(U16x16 a, U16x16 b) {
  return __builtin_shufflevector(a, b, 4, 20, 5, 21, 6, 22, 7, 23, 12, 28, 13, 29, 14, 30, 15, 31);
}
inline U16x16 interleaveLowWords(U16x16 a, U16x16 b) {
  return __builtin_shufflevector(a, b, 0, 1, 16, 17, 2, 3, 18, 19, 8, 9, 24, 25, 10, 11, 26, 27);
}
inline U16x16 interleaveHighWords(U16x16 a, U16x16 b) {
  return __builtin_shufflevector(a, b, 4, 5, 20, 21, 6, 7, 22, 23, 12, 13, 28, 29, 14, 15, 30, 31);
}

inline void storeHalves(uint8_t* low, uint8_t* high, U16x16 words) {
  simd::store(low, __builtin_shufflevector(words, words, 0, 1, 2, 3, 4, 5, 6, 7));
  simd::store(high, __builtin_shufflevector(words, words, 8, 9, 10, 11, 12, 13, 14, 15));
}

/// The two 16-bit halves of the words of sixteen pixels, lane k for pixel 2k or 2k + 1, channel c at byte
/// Layout::kOffsets[c].
template <class Layout>
std::array<U16x16, 2> wordHalves(I16x16 luma, I16x16 red, I16x16 green, I16x16 blue) {
  const std::array<U16x16, 4> channels{U16x16{} + kOpaque, clampToBytes(luma + red), clampToBytes(luma + green),
                                       clampToBytes(luma + blue)};
  const auto half = [&]<int kHalf>() {
    U16x16 sum{};
    [&]<int... kChannels>(std::integer_sequence<int, kChannels...>) {
      ((Layout::kOffsets[kChannels] / 2 == kHalf ? sum |= channels[kChannels] << (8 * (Layout::kOffsets[kChannels] % 2))
                                                 : sum),
       ...);
    }
    (std::make_integer_sequence<int, 4>{});
    return sum;
  };
  return {half.template operator()<0>(), half.template operator()<1>()};
}

/// Converts pixels [i, count) of a row from column `first` on, `first + i` even, 32 at a time; returns where it
/// stopped. Lane k of each vector belongs to the pixels 2k and 2k + 1, which share chroma: luma is split into the
/// even and the odd pixels, and only the stores put them back in order.
template <class Form, class Layout>
ptrdiff_t convertWideRuns(const YuvRow<kYuv420P, const uint8_t>& row, ptrdiff_t first, ptrdiff_t i, ptrdiff_t count,
                          uint8_t* out) {
  for (; i + kWideRunPixels <= count; i += kWideRunPixels) {
    const ptrdiff_t x = first + i;
    const I16x16 u = widen(simd::load<U8x16>(&row.u(x))) - kNeutralChroma;
    const I16x16 v = widen(simd::load<U8x16>(&row.v(x))) - kNeutralChroma;
    const I16x16 red = Form::red(v);
    const I16x16 green = Form::green(u, v);
    const I16x16 blue = Form::blue(u);
    const auto luma = simd::load<U16x16>(&row.luma(x));
    const auto even = wordHalves<Layout>(simd::as<I16x16>(luma & 0xff), red, green, blue);
    const auto odd = wordHalves<Layout>(simd::as<I16x16>(luma >> 8), red, green, blue);
    const U16x16 evenLow = interleaveLow(even[0], even[1]);
    const U16x16 evenHigh = interleaveHigh(even[0], even[1]);
    const U16x16 oddLow = interleaveLow(odd[0], odd[1]);
    const U16x16 oddHigh = interleaveHigh(odd[0], odd[1]);
    // Each quadruple interleaving holds four pixels of the first sixteen and then four of the last sixteen.
    uint8_t* pixels = out + i * Layout::kBytes;
    constexpr int kHalfPixels = kWideRunPixels / 2;
    storeHalves(pixels, pixels + kHalfPixels * Layout::kBytes, interleaveLowWords(evenLow, oddLow));
    storeHalves(pixels + 4 * Layout::kBytes, pixels + (kHalfPixels + 4) * Layout::kBytes,
                interleaveHighWords(evenLow, oddLow));
    storeHalves(pixels + 8 * Layout::kBytes, pixels + (kHalfPixels + 8) * Layout::kBytes,
                interleaveLowWords(evenHigh, oddHigh));
    storeHalves(pixels + 12 * Layout::kBytes, pixels + (kHalfPixels + 12) * Layout::kBytes,
                interleaveHighWords(evenHigh, oddHigh));
  }
  return i;
}

/// Planar YUV 4:2:0 into RGB words, in the seven-bit form.
template <class Source, class Target>
concept ConvertsWide = std::same_as<Source, YuvRows<kYuv420P>> && requires {
  Target::Layout::kOffsets;
} && std::same_as<typename Target::Layout::Pixel, Argb> && std::same_as<typename Target::InverseForm, SevenBitForm>;

/// convertRect for planar YUV 4:2:0 into RGB words.
template <class Target>
void convertRect420(YuvRows<kYuv420P> source, UTIL_RECT rect, Destination dest) {
  using Layout = typename Target::Layout;
  using Form = typename Target::InverseForm;
  if (rect.width <= 0) return;
  for (int j = 0; j < rect.height; ++j) {
    const auto row = source(ptrdiff_t{rect.y} + j);
    uint8_t* out = dest.row(j);
    ptrdiff_t i = 0;
    if (rect.x % 2 != 0) Target::put(out, i++, dest.top + j, row(rect.x));
    i = convertWideRuns<Form, Layout>(row, rect.x, i, rect.width, out);
    convertRow<Target>(row, rect.x + i, rect.width - i, out + i * Layout::kBytes, dest.top + j);
  }
}

}  // namespace fotoquel::wide
