// Undoing PNG's row filters.
#pragma once

#include <cstdint>
#include <span>

#include "fotoquel/foundation/result.h"

namespace fotoquel::png {

enum FilterType : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

/// Fills `out` from as many filtered bytes at `residuals`, which may be `out` itself. `above` is the unfiltered row
/// above, or NULL for the first row; `distance`, the bytes of a pixel, is at least 1.
ZOLERROR unfilterRow(uint8_t filterType, const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* above,
                     size_t distance);

/// As unfilterRow() of two rows under the Paeth filter, `lower` under `upper` and as long, only faster.
ZOLERROR unfilterPaethRows(const uint8_t* upperResiduals, std::span<uint8_t> upper, const uint8_t* lowerResiduals,
                           uint8_t* lower, const uint8_t* above, size_t distance);

}  // namespace fotoquel::png
