#include "fotoquel/session/images.h"

#include <utility>

#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/try.h"

using namespace fotoquel;

ZOLERROR orba_createImage(UTIL_BUFFER* buffer, int32_t width, int32_t height, uint32_t scanline, UTIL_COLORMODE mode,
                          ZOLIMAGE** image) {
  if (image != nullptr) *image = nullptr;
  ZOL_TRY(util_createImage(buffer, width, height, scanline, mode, image));
  // A buffer of the caller's must hold the pixels; when it does not, it stays the caller's.
  if (buffer != nullptr && !util_isValidImage(*image)) {
    (*image)->buffer = nullptr;
    util_destroyImage(std::exchange(*image, nullptr));
    return ZOLERR_BAD_ARGUMENT;
  }
  return ZOLERR_OK;
}

void orba_destroyImage(ZOLIMAGE* image) { util_destroyImage(image); }

uint32_t orba_pixelBitSize(UTIL_COLORMODE mode) { return util_getPixelBitSize(mode); }

uint32_t orba_pixelByteSize(UTIL_COLORMODE mode) {
  const bool plain420 = util_getSubSampling(mode) == UTIL_SUBSAMPLING_420 && mode != UTIL_COLORMODE_YUV420MB;
  return plain420 ? 0 : util_getPixelBitSize(mode) / 8;
}

ZOLERROR orba_calculateRawSize(int32_t width, int32_t height, uint32_t scanline, UTIL_COLORMODE mode, uint32_t* size) {
  if (size == nullptr) return ZOLERR_BAD_ARGUMENT;
  *size = 0;
  if (!util_isValidImageDims(width, height) || !util_isValidColorMode(mode) ||
      sizeProduct(scanline, height) > UINT32_MAX) {
    return ZOLERR_BAD_ARGUMENT;
  }
  *size = scanline != 0 ? scanline * height : util_calcMinimumByteSize(width, height, mode);
  return ZOLERR_OK;
}

ZOLERROR orba_createBuffer(uint32_t size, UTIL_BUFFER** buffer) { return util_createBuffer(size, buffer); }

ZOLERROR orba_createBufferCopy(const UTIL_BUFFER* buffer, UTIL_BUFFER** copy) {
  return util_createBufferCopy(buffer, copy);
}

void orba_destroyBuffer(UTIL_BUFFER* buffer) { util_destroyBuffer(buffer); }

ZOLERROR orba_getBufferData(const UTIL_BUFFER* buffer, uint8_t** data) {
  if (buffer == nullptr || data == nullptr) return ZOLERR_BAD_ARGUMENT;
  *data = buffer->data;
  return ZOLERR_OK;
}

ZOLERROR orba_getBufferSize(const UTIL_BUFFER* buffer, uint32_t* size) {
  if (buffer == nullptr || size == nullptr) return ZOLERR_BAD_ARGUMENT;
  *size = buffer->size;
  return ZOLERR_OK;
}
