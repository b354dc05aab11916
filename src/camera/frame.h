// The camera's frames: where their sizes come in, and the images of their layout.
#pragma once

#include "fotoquel/session/images.h"

namespace fotoquel {

/// Whether a side of `width` x `height` lies beyond the library's image limit, ZOLIMAGE_MAX_SIDE; if so, this is
/// logged as an error of `tag`, beginning with `what`. Sides within it keep every product of them within 32 bits,
/// so that what follows the check needs no other.
bool beyondImageLimit(const char* tag, const char* what, int32_t width, int32_t height);

/// The bytes of a row of luma of the camera's layout.
uint32_t frameScanline(int32_t width);

/// An image of the camera's layout, YVU 4:2:0 semi-planar with the chroma behind the luma, with pixels of its own.
ZOLERROR createFrameImage(int32_t width, int32_t height, ZOLIMAGE** image);

}  // namespace fotoquel
