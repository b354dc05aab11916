// The seven-tap Gaussian kernels of the coarsest levels. Their `scratch` holds one row of the source.
#pragma once

#include "analysis/image_math/planes.h"

namespace fotoquel {

/// The least size of the smaller of the two levels.
inline constexpr UTIL_SIZE kMinLargeKernelSize{4, 4};

void reduceLarge(GrayPlane source, Plane<uint8_t> dest, uint8_t* scratch);

/// Row `y` of the level below `source`, which is `width` wide.
void hdrpyr_expandLarge(GrayPlane source, int y, int width, uint8_t* scratch, uint8_t* out);

}  // namespace fotoquel
