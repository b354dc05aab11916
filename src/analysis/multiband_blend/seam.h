// Where two overlapping pictures differ least.
#pragma once

#include "analysis/image_math/planes.h"

namespace fotoquel {

/// Finds the path from top to bottom, within the middle half of two AYUV4444 images of one size, along which their luma
/// differs least. `mask` becomes 0 to its left, 128 on it and 255 to its right. The images are at least 6 wide.
ZOLERROR drawSeam(const ZOLIMAGE& left, const ZOLIMAGE& right, Plane<uint8_t> mask);

}  // namespace fotoquel
