// The nibbles of an ORBA_COLORSPACING.
#pragma once

#include <array>
#include <cstdint>

#include "fotoquel/foundation/color_mode.h"
#include "fotoquel/pixel/color_spacing.h"

namespace fotoquel {

/// The side of a block of samples. An MCU holds as many blocks of a component across and down as its factors say.
inline constexpr int kBlockSide = 8;

inline constexpr std::array<uint8_t, UTIL_MAX_PLANES> kHorizontalFactorShift{20, 12, 4, 24};
inline constexpr std::array<uint8_t, UTIL_MAX_PLANES> kVerticalFactorShift{16, 8, 0, 28};
inline constexpr uint32_t kSamplingFactorMask = 0xF;

constexpr uint32_t horizontalFactor(ORBA_COLORSPACING spacing, uint32_t component) {
  return spacing >> kHorizontalFactorShift[component] & kSamplingFactorMask;
}

constexpr uint32_t verticalFactor(ORBA_COLORSPACING spacing, uint32_t component) {
  return spacing >> kVerticalFactorShift[component] & kSamplingFactorMask;
}

}  // namespace fotoquel
