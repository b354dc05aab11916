// The lookup tables of the tonal effects.
#pragma once

#include <array>
#include <cstdint>

#include "fotoquel/foundation/fixed_math.h"

namespace fotoquel {

inline constexpr int kToneLevels = 256;
inline constexpr int kBrightestLevel = kToneLevels - 1;

using ToneCurve = std::array<uint8_t, kToneLevels>;

/// The table of `curve(level)`, whose results lie in 0..255.
template <class Curve>
constexpr ToneCurve tabulate(Curve curve) {
  ToneCurve table{};
  for (int level = 0; level < kToneLevels; ++level) table[level] = static_cast<uint8_t>(curve(level));
  return table;
}

/// For values that fit.
constexpr ZOLFIXED toFixed(float value) { return static_cast<ZOLFIXED>(value * static_cast<float>(ZOLFIXED_ONE)); }

/// Keeps a Q16.16 value in [0, 1).
constexpr ZOLFIXED clampToFraction(ZOLFIXED value) {
  return value < 0 ? 0 : value < ZOLFIXED_ONE ? value : ZOLFIXED_ONE - 1;
}

}  // namespace fotoquel
