// Undoing PNG's row filters.
#pragma once

#include <cstdint>
#include <span>

#include "fotoquel/foundation/result.h"

namespace fotoquel::png {

/// In place. `above` is NULL for the first row; `distance`, the bytes of a pixel, is at least 1.
ZOLERROR unfilterRow(uint8_t filterType, std::span<uint8_t> row, const uint8_t* above, size_t distance);

}  // namespace fotoquel::png
