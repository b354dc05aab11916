// Making bitmaps, and views between bitmaps and images.
#include "fotoquel/foundation/bitmap.h"
#include "foundation/cpp_helpers/handles.h"
#include "foundation/image/plane_layout.h"

using namespace fotoquel;

namespace {

ZOLERROR checkShape(int32_t width, int32_t height, UTIL_COLORMODE mode) {
  if (!util_isValidColorMode(mode)) return ZOLERR_BAD_COLORMODE;
  return width >= 1 && height >= 1 ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT;
}

QXBITMAP withoutPlanes(int32_t width, int32_t height, UTIL_COLORMODE mode) {
  return {.colorMode = util_getColorModeAlias(mode), .width = width, .height = height};
}

void placePlanes(QXBITMAP& bitmap, const PictureLayout& layout, uint8_t* block) {
  for (uint32_t i = 0; i < layout.planeCount; ++i) {
    bitmap.planes[i] = {static_cast<uint32_t>(layout.planes[i].scanline), block + layout.planes[i].offset};
  }
}

// Allocates a record and has `fill` set it up.
template <class Fill>
ZOLERROR createBitmap(QXBITMAP** bitmap, Fill fill) {
  if (bitmap == nullptr) return ZOLERR_BAD_ARGUMENT;
  *bitmap = nullptr;
  OwnedBitmap made(allocate<QXBITMAP>().release());
  if (!made) return ZOLERR_NO_MEMORY;
  ZOL_TRY(fill(made.get()));
  *bitmap = made.release();
  return ZOLERR_OK;
}

bool hasView(UTIL_COLORMODE mode) {
  return mode != UTIL_COLORMODE_YUV444P && mode != UTIL_COLORMODE_YUV422RP && mode != UTIL_COLORMODE_YUV420MB;
}

}  // namespace

ZOLERROR qxbitmap_create(int32_t width, int32_t height, UTIL_COLORMODE mode, QXBITMAP** bitmap) {
  if (bitmap == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkShape(width, height, mode));
  return createBitmap(bitmap, [&](QXBITMAP* made) -> ZOLERROR {
    const PictureLayout layout = layOut(width, height, mode, kWordRows);
    if (layout.planeCount == 0) return ZOLERR_BAD_COLORMODE;
    if (layout.bytes > UINT32_MAX) return ZOLERR_BAD_ARGUMENT;
    OwnedArray<uint8_t> block;
    ZOL_TRY(block.allocate(layout.bytes));
    *made = withoutPlanes(width, height, mode);
    placePlanes(*made, layout, block.data());
    made->ownedData = block.release();
    return ZOLERR_OK;
  });
}

ZOLERROR qxbitmap_createFromData(void* data, int32_t width, int32_t height, uint32_t scanline, UTIL_COLORMODE mode,
                                 QXBITMAP** bitmap) {
  return createBitmap(
      bitmap, [&](QXBITMAP* view) { return qxbitmaputil_initFromData(data, width, height, scanline, mode, view); });
}

ZOLERROR qxbitmap_createFromDataPlanar(uint8_t* const* planeData, const uint32_t* planeScanlines, int32_t width,
                                       int32_t height, UTIL_COLORMODE mode, QXBITMAP** bitmap) {
  return createBitmap(bitmap, [&](QXBITMAP* view) {
    return qxbitmaputil_initFromDataPlanar(planeData, planeScanlines, width, height, mode, view);
  });
}

ZOLERROR qxbitmap_createFromImage(const ZOLIMAGE* image, QXBITMAP** bitmap) {
  return createBitmap(bitmap, [&](QXBITMAP* view) { return qxbitmaputil_initFromImage(image, view); });
}

ZOLERROR qxbitmaputil_createFromBitmap(const QXBITMAP* source, QXBITMAP** bitmap) {
  return createBitmap(bitmap, [&](QXBITMAP* view) -> ZOLERROR {
    if (!qxbitmaputil_isValidBitmap(source)) return ZOLERR_BAD_ARGUMENT;
    *view = *source;
    view->ownedData = nullptr;
    return ZOLERR_OK;
  });
}

ZOLERROR qxbitmaputil_createFromImageCopy(const ZOLIMAGE* image, QXBITMAP** bitmap) {
  return createBitmap(bitmap, [&](QXBITMAP* copy) -> ZOLERROR {
    ZOL_TRY(qxbitmaputil_initFromImage(image, copy));
    if (qxbitmap_getPlaneCount(copy) != 1) return ZOLERR_BAD_COLORMODE;
    OwnedArray<uint8_t> block;
    ZOL_TRY(block.allocate(qxbitmaputil_getByteSize(copy)));
    uint8_t* end = std::copy_n(image->buffer->data, std::min<size_t>(block.size(), image->buffer->size), block.data());
    std::fill(end, block.end(), 0);
    copy->ownedData = copy->planes[0].data = block.release();
    return ZOLERR_OK;
  });
}

void qxbitmap_destroy(QXBITMAP* bitmap) {
  if (bitmap == nullptr) return;
  oslmem_free(bitmap->ownedData);
  destroy(bitmap);
}

ZOLERROR qxbitmaputil_initFromData(void* data, int32_t width, int32_t height, uint32_t scanline, UTIL_COLORMODE mode,
                                   QXBITMAP* bitmap) {
  if (bitmap == nullptr || data == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkShape(width, height, mode));
  const PictureLayout layout = layOut(width, height, mode);
  if (layout.planeCount != 1) return ZOLERR_BAD_COLORMODE;
  const uint64_t rowBytes = layout.planes[0].rowBytes;
  const uint64_t stride = scanline != 0 ? scanline : rowBytes;
  if (stride < rowBytes || sizeProduct(stride, height) > UINT32_MAX) return ZOLERR_BAD_ARGUMENT;

  *bitmap = withoutPlanes(width, height, mode);
  bitmap->planes[0] = {static_cast<uint32_t>(stride), static_cast<uint8_t*>(data)};
  return ZOLERR_OK;
}

ZOLERROR qxbitmaputil_initFromDataPlanar(uint8_t* const* planeData, const uint32_t* planeScanlines, int32_t width,
                                         int32_t height, UTIL_COLORMODE mode, QXBITMAP* bitmap) {
  if (bitmap == nullptr || planeData == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkShape(width, height, mode));
  if (planeScanlines == nullptr) return ZOLERR_BAD_ARGUMENT;

  *bitmap = withoutPlanes(width, height, mode);
  const uint32_t planeCount = qxbitmap_getPlaneCount(bitmap);
  for (uint32_t i = 0; i < planeCount; ++i) bitmap->planes[i] = {planeScanlines[i], planeData[i]};
  return ZOLERR_OK;
}

ZOLERROR qxbitmaputil_initFromImage(const ZOLIMAGE* image, QXBITMAP* bitmap) {
  if (image == nullptr || bitmap == nullptr || image->buffer == nullptr || !util_isValidColorMode(image->colorMode)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  const UTIL_COLORMODE mode = image->colorMode;
  uint8_t* data = image->buffer->data;
  const PictureLayout layout = layOut(image->width, image->height, mode);
  if (layout.planeCount == 0 || !hasView(mode)) return ZOLERR_BAD_COLORMODE;
  if (layout.planeCount == 1) {
    return qxbitmaputil_initFromData(data, image->width, image->height, image->scanline, mode, bitmap);
  }

  ZOL_TRY(checkShape(image->width, image->height, mode));
  if (data == nullptr || layout.bytes > UINT32_MAX) return ZOLERR_BAD_ARGUMENT;
  *bitmap = withoutPlanes(image->width, image->height, mode);
  placePlanes(*bitmap, layout, data);
  return ZOLERR_OK;
}

ZOLERROR qxbitmaputil_initImageWithBitmap(const QXBITMAP* bitmap, ZOLIMAGE* image) {
  if (!qxbitmaputil_isValidBitmap(bitmap) || image == nullptr || image->buffer == nullptr) return ZOLERR_BAD_ARGUMENT;
  const uint32_t bytes = qxbitmaputil_getByteSize(bitmap);
  const uint32_t scanline = qxbitmap_getPlaneCount(bitmap) > 1 ? bytes / bitmap->height : bitmap->planes[0].scanline;
  *image->buffer = {bytes, bitmap->planes[0].data};
  *image = {image->buffer, bitmap->width, bitmap->height, scanline, bitmap->colorMode};
  return util_isValidImage(image) ? ZOLERR_OK : ZOLERR_FAILED;
}
