// Zooms, qualities and scale factors that callers give in percent.
#pragma once

#include <cstdint>

namespace fotoquel {

/// The whole, in percent.
inline constexpr int32_t kPercent = 100;

}  // namespace fotoquel
