// Sixteen pixels of four bytes at a time in 256-bit vectors: word_lanes.h twice over, side by side.
//
// Every shuffle stays within its 128-bit half, so each half holds the lanes that loadWordLanes() makes of four pixels
// and the four pixels sixteen bytes further on, and storeWordLanes() puts them back where they came from. Lane for
// lane the arithmetic on them is that of the eight-lane form: the bytes are the same. Only worth calling in a copy
// compiled for AVX2, where each of these vectors is one register.
#pragma once

#include "foundation/support/simd.h"

#ifdef FOTOQUEL_SIMD_AVX2

#include <array>
#include <cstdint>
#include <utility>

#include "pixel/wide_yuv.h"
#include "pixel/word_lanes.h"

namespace fotoquel::wide {

inline constexpr int kWideWordLanes = 16;

/// The bytes of sixteen words, by their offset in the word, in the order described above.
using WideWordLanes = std::array<I16x16, kWorkingPixelBytes>;

inline WideWordLanes loadWordLanes(const uint8_t* pixels) {
  U8x32 low = simd::load<U8x32>(pixels);
  U8x32 high = simd::load<U8x32>(pixels + sizeof low);
#pragma GCC unroll 3
  for (int round = 0; round < 3; ++round) {
    high = interleaveHighBytes(std::exchange(low, interleaveLowBytes(low, high)), high);
  }
  return {simd::as<I16x16>(interleaveLowBytes(low, U8x32{})), simd::as<I16x16>(interleaveHighBytes(low, U8x32{})),
          simd::as<I16x16>(interleaveLowBytes(high, U8x32{})), simd::as<I16x16>(interleaveHighBytes(high, U8x32{}))};
}

/// The inverse of loadWordLanes, for lanes that hold bytes.
inline void storeWordLanes(uint8_t* pixels, const WideWordLanes& lanes) {
  const auto pairs = [](I16x16 first, I16x16 second) {
    const U8x32 halves = simd::avx2::narrowSaturated(first, second);
    return simd::as<I16x16>(__builtin_shufflevector(halves, halves, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7,
                                                    15, 16, 24, 17, 25, 18, 26, 19, 27, 20, 28, 21, 29, 22, 30, 23,
                                                    31));
  };
  const I16x16 front = pairs(lanes[0], lanes[1]);
  const I16x16 back = pairs(lanes[2], lanes[3]);
  simd::store(pixels, simd::avx2::interleaveLow(front, back));
  simd::store(pixels + sizeof front, simd::avx2::interleaveHigh(front, back));
}

}  // namespace fotoquel::wide

#endif
