// Exposure fusion in one call, for a caller that has all exposures at hand and can make its maps a row at a time.
//
// The result is that of ZOLHDRPYRAMID, bit for bit. But no sum, weight map or ghost map is ever stored: a fusion of
// three exposures takes 2.3 bytes a pixel in place of 10.
#pragma once

#include <array>
#include <span>

#include "foundation/support/plane.h"

namespace fotoquel {

/// Y, U and V. Both sides of Y are at least 16; those of U and V are half of them, rounded either way.
template <class T>
using YuvPlanes = std::array<Plane<T>, 3>;

/// Maps of the luma's size, one an exposure. A row may be asked for more than once.
struct FusionMaps {
  using WriteRow = void (*)(const void* context, size_t exposure, int y, uint8_t* row);

  const void* context = nullptr;
  WriteRow weight = nullptr;
  WriteRow ghost = nullptr;    ///< Optional: takes the weights' place on the finest levels.
  uint32_t textureLevels = 0;  ///< How many those are.
};

/// Fuses exposures of one size into `result`, which a failure leaves untouched. A plane of the result may be the very
/// same plane of an exposure, but must not overlap one in any other way.
ZOLERROR fuseExposures(std::span<const YuvPlanes<const uint8_t>> exposures, const FusionMaps& maps,
                       const YuvPlanes<uint8_t>& result);

}  // namespace fotoquel
