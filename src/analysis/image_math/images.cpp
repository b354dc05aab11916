/*
 * Checks that a buffer holds an image's rows, and allocates levels whose rows have no padding.
 */
#include "analysis/image_math/images.h"

namespace fotoquel {

bool holdsPixels(const ZOLIMAGE* image, int pixelBytes) {
  if (image == nullptr || !util_isValidBuffer(image->buffer) || image->width < 1 || image->height < 1) return false;
  const uint64_t rowBytes = sizeProduct(image->width, pixelBytes);
  // The last row needs no padding: 10 one-byte pixels a row, a scanline of 16 and 3 rows take 2 *
  // 16 + 10 = 42 bytes.
  return image->scanline >= rowBytes &&
         sizeProduct(image->scanline, image->height - 1) + rowBytes <= image->buffer->size;
}

ZOLERROR createLevel(UTIL_SIZE size, int pixelBytes, UTIL_COLORMODE mode, ZOLIMAGE** level) {
  const auto scanline = saturate<uint32_t>(sizeProduct(size.width, pixelBytes));
  return zolimage_create(nullptr, size.width, size.height, scanline, mode, level);
}

}  // namespace fotoquel
