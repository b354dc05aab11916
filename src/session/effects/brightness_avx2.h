// Brightness in the AVX2 copy of its kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/simd/simd_avx2.h"
#include "pixel/color_forms.h"
#include "session/effects/tone_curve.h"

namespace fotoquel::avx2 {

/// The same rule on a pixel's bytes as they lie, in pairs: each 16-bit lane holds A and Y, or Cb and Cr, and its two
/// bytes are moved apart, 8 pixels a step. Only worth running in a copy compiled for AVX2, where a vector is one
/// register; elsewhere brighten() serves, with the same bytes.
inline constexpr size_t kBrightenedPixels = sizeof(U16x16) / kWorkingPixelBytes;

/// What one byte of each pair moves toward, how far, the bias of the shift and which bits of it count. Alpha does not
/// move; luma's products fit 16 bits only unsigned, so only the low byte of its shift counts.
struct Toward {
  U16x16 target;
  U16x16 step;
  U16x16 bias;
  U16x16 kept;
};

struct Rule {
  Toward high;  ///< Y, Cr.
  Toward low;   ///< A, Cb.
};

inline U16x16 pairs(int32_t first, int32_t second) {
  U16x16 lanes;
  for (size_t i = 0; i < sizeof lanes / sizeof lanes[0]; ++i)
    lanes[i] = static_cast<uint16_t>(i % 2 == 0 ? first : second);
  return lanes;
}

/// Brightening moves luma up by (255 - Y) x step / 256, rounded down; darkening down by Y x -step / 256, rounded up.
/// Chroma moves by (128 - C) x step / 256, rounded down, toward neutral either way.
inline Rule ruleOf(int32_t step) {
  constexpr int32_t kWholeByte = UINT8_MAX;
  constexpr int32_t kAllBits = UINT16_MAX;
  const bool brightens = step > 0;
  return {{pairs(brightens ? kBrightestLevel : 0, kNeutralChroma), pairs(step, step),
           pairs(brightens ? 0 : kWholeByte, 0), pairs(kWholeByte, kAllBits)},
          {pairs(0, kNeutralChroma), pairs(0, step), pairs(0, 0), pairs(0, kAllBits)}};
}

template <bool kBrightens>
[[gnu::always_inline]] inline U16x16 moved(U16x16 bytes, const Toward& toward) {
  const U16x16 product = (toward.target - bytes) * toward.step + toward.bias;
  const U16x16 shift = simd::as<U16x16>(simd::as<I16x16>(product) >> 8) & toward.kept;
  return kBrightens ? bytes + shift : bytes - shift;
}

template <bool kBrightens>
[[gnu::always_inline]] inline void brightenRun(uint8_t* run, const Rule& rule) {
  constexpr uint16_t kLowByte = UINT8_MAX;
  U16x16 words;
  std::memcpy(&words, run, sizeof words);
  words = moved<kBrightens>(words >> 8, rule.high) << 8 | moved<kBrightens>(words & kLowByte, rule.low);
  std::memcpy(run, &words, sizeof words);
}

template <bool kBrightens>
void brightenBlock(uint8_t* __restrict pixels, size_t count, const Rule& rule) {
  size_t i = 0;
  for (; i + kBrightenedPixels <= count; i += kBrightenedPixels)
    brightenRun<kBrightens>(pixels + i * kWorkingPixelBytes, rule);
  if (i == count) return;
  uint8_t rest[kBrightenedPixels * kWorkingPixelBytes] = {};
  const size_t restBytes = (count - i) * kWorkingPixelBytes;
  std::memcpy(rest, pixels + i * kWorkingPixelBytes, restBytes);
  brightenRun<kBrightens>(rest, rule);
  std::memcpy(pixels + i * kWorkingPixelBytes, rest, restBytes);
}

}  // namespace fotoquel::avx2
