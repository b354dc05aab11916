// Where the planes of a picture lie when they follow one another in one block.
#pragma once

#include <array>
#include <cstdint>

#include "fotoquel/foundation/color_mode.h"

namespace fotoquel {

inline constexpr uint32_t kTightRows = 1;
inline constexpr uint32_t kWordRows = 4;

struct PlaneLayout {
  UTIL_PLANE_DESC desc;
  UTIL_SIZE size;
  uint64_t rowBytes;  ///< What the samples of a row take.
  uint64_t scanline;  ///< The same with padding.
  uint64_t offset;
};

struct PictureLayout {
  uint32_t planeCount = 0;
  std::array<PlaneLayout, UTIL_MAX_PLANES> planes{};
  uint64_t bytes = 0;  ///< Above UINT32_MAX for a picture that no buffer can hold.
};

/// Pads rows to a multiple of `rowAlignment` bytes, or of four in YUV420SP32. A mode without geometry has no planes.
PictureLayout layOut(int32_t width, int32_t height, UTIL_COLORMODE mode, uint32_t rowAlignment = kTightRows);

}  // namespace fotoquel
