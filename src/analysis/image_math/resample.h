// The kernels of the image pyramids, in which a side n becomes n / 2 + 1.
//
// Planes here count their width in pixels and their stride in bytes. `Channels` is the bytes of a pixel: 1 or 4.
#pragma once

#include "analysis/image_math/planes.h"

namespace fotoquel {

inline constexpr int kColorChannels = 4;

constexpr int downscaledSide(int side) { return side / 2 + 1; }

template <class Area>
constexpr UTIL_SIZE downscaledSize(const Area& area) {
  return {downscaledSide(area.width), downscaledSide(area.height)};
}

/// The rows of `scratch` that downscale() needs, each as long as one of the source.
inline constexpr int kDownscaleScratchRows = 3;

/// Filters with 1, 2, 1 and keeps the first and last row and column as they are.
template <int Channels>
void downscale(GrayPlane source, Plane<uint8_t> dest, uint8_t* scratch);

/// Row `y` of the level below `source`, which is `width` wide.
template <int Channels>
void upscaleRow(GrayPlane source, int y, int width, uint8_t* out);

/// `source` may be the top left corner of `dest`.
template <int Channels>
void upscale(GrayPlane source, Plane<uint8_t> dest);

}  // namespace fotoquel
