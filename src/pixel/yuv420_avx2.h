// Planar YUV 4:2:0 into a word layout, 32 pixels a step in 256-bit vectors.
//
// The offsets of sixteen chroma samples are worked out in 16-bit lanes and each is repeated for the two pixels that
// it covers; luma is widened in the order in which the saturating narrowing packs lanes back together, and that
// narrowing is the clamp to 0..255. The arithmetic is that of RunChroma lane for lane: the bytes are the same. Rows go
// one at a time: two rows share their chroma, but on a large picture writing two rows at once costs more than working
// the chroma out twice. Only worth calling in a copy compiled for AVX2, where each of these vectors is one register.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>

#include "foundation/simd/simd_avx2.h"
#include "pixel/color_forms.h"
#include "pixel/convert.h"
#include "pixel/yuv_layouts.h"

namespace fotoquel::avx2 {

using simd::U8x16;

inline constexpr int kWideRunPixels = 32;

/// Spelled as a shuffle with zeros, which compilers make one instruction (a conversion they would split in two).
inline I16x16 widen(U8x16 bytes) {
  return simd::as<I16x16>(__builtin_shufflevector(bytes, U8x16{}, 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5, 16, 6, 16, 7,
                                                  16, 8, 16, 9, 16, 10, 16, 11, 16, 12, 16, 13, 16, 14, 16, 15, 16));
}

// Shuffles within each 128-bit half, which AVX2 does in one step.
inline U8x32 interleaveLowBytes(U8x32 a, U8x32 b) {
  return __builtin_shufflevector(a, b, 0, 32, 1, 33, 2, 34, 3, 35, 4, 36, 5, 37, 6, 38, 7, 39, 16, 48, 17, 49, 18, 50,
                                 19, 51, 20, 52, 21, 53, 22, 54, 23, 55);
}
inline U8x32 interleaveHighBytes(U8x32 a, U8x32 b) {
  return __builtin_shufflevector(a, b, 8, 40, 9, 41, 10, 42, 11, 43, 12, 44, 13, 45, 14, 46, 15, 47, 24, 56, 25, 57, 26,
                                 58, 27, 59, 28, 60, 29, 61, 30, 62, 31, 63);
}
inline U32x8 interleaveLowPairs(U8x32 a, U8x32 b) {
  return simd::as<U32x8>(__builtin_shufflevector(simd::as<U16x16>(a), simd::as<U16x16>(b), 0, 16, 1, 17, 2, 18, 3, 19,
                                                 8, 24, 9, 25, 10, 26, 11, 27));
}
inline U32x8 interleaveHighPairs(U8x32 a, U8x32 b) {
  return simd::as<U32x8>(__builtin_shufflevector(simd::as<U16x16>(a), simd::as<U16x16>(b), 4, 20, 5, 21, 6, 22, 7, 23,
                                                 12, 28, 13, 29, 14, 30, 15, 31));
}
inline std::array<I16x16, 2> repeatEach(I16x16 v) {
  return {__builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3, 8, 8, 9, 9, 10, 10, 11, 11),
          __builtin_shufflevector(v, v, 4, 4, 5, 5, 6, 6, 7, 7, 12, 12, 13, 13, 14, 14, 15, 15)};
}

// And across them.
inline U8x32 lowHalves(U32x8 a, U32x8 b) {
  return simd::as<U8x32>(__builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11));
}
inline U8x32 highHalves(U32x8 a, U32x8 b) {
  return simd::as<U8x32>(__builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15));
}

/// Bytes 0-7 and 16-23 as the lanes of the first vector, 8-15 and 24-31 as those of the second: the order from which
/// narrowSaturated() packs them back in sequence.
inline std::array<I16x16, 2> widenForNarrowing(U8x32 bytes) {
  return {simd::as<I16x16>(interleaveLowBytes(bytes, U8x32{})), simd::as<I16x16>(interleaveHighBytes(bytes, U8x32{}))};
}

/// What sixteen chroma samples add to the luma of their 32 pixels in each channel, in the order of
/// widenForNarrowing().
struct ChromaOffsets {
  std::array<I16x16, 2> red, green, blue;
};

template <class Form>
ChromaOffsets chromaOffsets(const uint8_t* uRow, const uint8_t* vRow) {
  const I16x16 u = widen(simd::load<U8x16>(uRow)) - kNeutralChroma;
  const I16x16 v = widen(simd::load<U8x16>(vRow)) - kNeutralChroma;
  return {repeatEach(Form::red(v)), repeatEach(Form::green(u, v)), repeatEach(Form::blue(u))};
}

/// Converts the 32 pixels of a row from column x on, x even, channel c at byte Layout::kOffsets[c].
template <class Target>
void convertRun(const YuvRow<kYuv420P, const uint8_t>& row, ptrdiff_t x, uint8_t* out) {
  using Layout = typename Target::Layout;
  const ChromaOffsets chroma = chromaOffsets<typename Target::InverseForm>(&row.u(x), &row.v(x));
  const std::array<I16x16, 2> y = widenForNarrowing(simd::load<U8x32>(&row.luma(x)));
  const auto channel = [&](const std::array<I16x16, 2>& offset) {
    return narrowSaturated(y[0] + offset[0], y[1] + offset[1]);
  };
  const std::array<U8x32, 4> channels{U8x32{} + kOpaque, channel(chroma.red), channel(chroma.green),
                                      channel(chroma.blue)};
  std::array<U8x32, 4> ordered;
  for (int c = 0; c < 4; ++c) ordered[Layout::kOffsets[c]] = channels[c];
  // Interleaving works within each half of a vector, so the pixels come out in quarters to be put in order.
  const U8x32 firstLow = interleaveLowBytes(ordered[0], ordered[1]);
  const U8x32 firstHigh = interleaveHighBytes(ordered[0], ordered[1]);
  const U8x32 secondLow = interleaveLowBytes(ordered[2], ordered[3]);
  const U8x32 secondHigh = interleaveHighBytes(ordered[2], ordered[3]);
  const std::array<U32x8, 4> quarters{interleaveLowPairs(firstLow, secondLow), interleaveHighPairs(firstLow, secondLow),
                                      interleaveLowPairs(firstHigh, secondHigh),
                                      interleaveHighPairs(firstHigh, secondHigh)};
  simd::store(out, lowHalves(quarters[0], quarters[1]));
  simd::store(out + sizeof(U8x32), lowHalves(quarters[2], quarters[3]));
  simd::store(out + 2 * sizeof(U8x32), highHalves(quarters[0], quarters[1]));
  simd::store(out + 3 * sizeof(U8x32), highHalves(quarters[2], quarters[3]));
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
  const ptrdiff_t count = rect.width;
  // The runs start at the first pixel that begins a pair, and the last one ends at the last pixel, or just before it
  // where that pixel begins a pair of its own. The last run may overlap the one before and do some pixels twice.
  const ptrdiff_t first = rect.x % 2;
  const ptrdiff_t last = count - kWideRunPixels - (count - first) % 2;
  for (int j = 0; j < rect.height; ++j) {
    const auto row = source(ptrdiff_t{rect.y} + j);
    uint8_t* out = dest.row(j);
    const auto pixel = [&](ptrdiff_t i) { return out + i * Layout::kBytes; };
    const auto common = [&](ptrdiff_t from, ptrdiff_t to) {
      if (from < to) convertRow<Target>(row, rect.x + from, to - from, pixel(from), dest.top + j);
    };
    if (last < first) {
      common(0, count);
      continue;
    }
    common(0, first);
    for (ptrdiff_t i = first; i < last; i += kWideRunPixels) convertRun<Target>(row, rect.x + i, pixel(i));
    convertRun<Target>(row, rect.x + last, pixel(last));
    common(last + kWideRunPixels, count);
  }
}

}  // namespace fotoquel::avx2
