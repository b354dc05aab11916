/*
 * Creates, checks and frees pictures, each made of a size, a color mode and a scanline over a byte
 * buffer. util_createImage checks the arguments and settles the scanline, then leaves allocation
 * to zolimage_create; util_destroyImage unwinds in the same two layers. Minimum sizes come from
 * layOut, so creation and validation agree on what a picture needs.
 */
#include "fotoquel/foundation/image.h"

#include "foundation/cpp_helpers/handles.h"
#include "foundation/image/plane_layout.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kMaxRasterScanline = 65536;

bool isValidSide(int32_t side) { return side >= 1 && side <= ZOLIMAGE_MAX_SIDE; }

bool hasWordRows(UTIL_COLORMODE mode) {
  // The 1x1 layout serves only to count planes, which tells packed 4:2:2 from its planar forms.
  const bool packed422 = util_getSubSampling(mode) == UTIL_SUBSAMPLING_422 && layOut(1, 1, mode).planeCount == 1;
  return packed422 || mode == UTIL_COLORMODE_YUV420SP32;
}

}  // namespace

ZOLERROR zolimage_create(UTIL_BUFFER* buffer, int32_t width, int32_t height, uint32_t scanline, UTIL_COLORMODE mode,
                         ZOLIMAGE** image) {
  if (image == nullptr) return ZOLERR_BAD_ARGUMENT;
  *image = nullptr;
  const uint64_t bytes = sizeProduct(height, scanline);
  // Buffer sizes are 32-bit, so a larger product is refused before the cast below could cut it.
  if (bytes > UINT32_MAX) return ZOLERR_BAD_ARGUMENT;

  Owned<ZOLIMAGE> made = allocate<ZOLIMAGE>(buffer, width, height, scanline, mode);
  if (!made) return ZOLERR_NO_MEMORY;
  // On failure the Owned handle frees the image, and the caller's pointer stays null.
  if (buffer == nullptr) ZOL_TRY(util_createBuffer(static_cast<uint32_t>(bytes), &made->buffer));
  *image = made.release();
  return ZOLERR_OK;
}

void zolimage_destroy(ZOLIMAGE* image) {
  if (image == nullptr) return;
  util_destroyBuffer(image->buffer);
  destroy(image);
}

ZOLERROR util_createImage(UTIL_BUFFER* buffer, int32_t width, int32_t height, uint32_t scanline, UTIL_COLORMODE mode,
                          ZOLIMAGE** image) {
  if (image == nullptr || !util_isValidImageDims(width, height)) return ZOLERR_BAD_ARGUMENT;
  if (mode == UTIL_COLORMODE_NONE) {
    // This mode has no planes to derive a scanline from, so the caller must give one.
    if (scanline < 1 || scanline > kMaxRasterScanline) return ZOLERR_BAD_ARGUMENT;
  } else if (!util_isValidColorMode(mode)) {
    return ZOLERR_BAD_COLORMODE;
  }

  *image = nullptr;
  // Spreads the bytes of all planes over the picture's rows. YUV420P at 5x5 needs 25 + 9 + 9 = 43
  // bytes, so at least 9 a row, and the default becomes 12.
  const uint32_t minimumScanline = divideUp(util_calcMinimumByteSize(width, height, mode), height);
  if (scanline == 0) scanline = roundUp(minimumScanline, kWordRows);
  if (scanline < minimumScanline) return ZOLERR_BAD_ARGUMENT;

  // Allocated before the image, so that a failure leaves no half-built image, and handed over only
  // once it exists.
  Owned<uint32_t> argb, ayuv;
  if (mode == UTIL_COLORMODE_COLOR1) {
    argb = allocate<uint32_t>();
    ayuv = allocate<uint32_t>();
    if (!argb || !ayuv) return ZOLERR_NO_MEMORY;
  }
  ZOL_TRY(zolimage_create(buffer, width, height, scanline, mode, image));
  (*image)->maskColorArgb = argb.release();
  (*image)->maskColorAyuv = ayuv.release();
  return ZOLERR_OK;
}

void util_destroyImage(ZOLIMAGE* image) {
  if (image == nullptr) return;
  destroy(image->maskColorArgb);
  destroy(image->maskColorAyuv);
  zolimage_destroy(image);
}

int util_isValidImage(const ZOLIMAGE* image) {
  if (image == nullptr || !util_isValidBuffer(image->buffer) || !util_isValidImageDims(image->width, image->height) ||
      sizeProduct(image->height, image->scanline) > image->buffer->size) {
    return 0;
  }
  // Both size tests matter: at 5x5 in YUV420P a scanline of 8 passes the first, but its 40 bytes
  // fall short of the 43 that the planes need.
  const UTIL_COLORMODE mode = image->colorMode;
  return mode == UTIL_COLORMODE_NONE ||
         (util_isValidColorMode(mode) && util_getSimpleScanline(mode, image->width) <= image->scanline &&
          util_calcMinimumByteSize(image->width, image->height, mode) <= image->buffer->size);
}

int util_isValidImageDims(int32_t width, int32_t height) { return isValidSide(width) && isValidSide(height); }

uint32_t util_getSimpleScanline(UTIL_COLORMODE mode, int32_t width) {
  if (!isValidSide(width)) return 0;
  const uint32_t bytes = divideUp(static_cast<uint32_t>(width) * util_getPixelBitSize(mode), 8);
  return hasWordRows(mode) ? roundUp(bytes, kWordRows) : bytes;
}

uint32_t util_calcMinimumByteSize(int32_t width, int32_t height, UTIL_COLORMODE mode) {
  return util_isValidImageDims(width, height) ? static_cast<uint32_t>(layOut(width, height, mode).bytes) : 0;
}
