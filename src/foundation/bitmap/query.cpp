// Measuring, validating and comparing bitmaps.
#include <cstring>

#include "fotoquel/foundation/bitmap.h"
#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/plane.h"
#include "foundation/image/plane_layout.h"

using namespace fotoquel;

namespace {

PictureLayout layoutOf(const QXBITMAP* bitmap) {
  return bitmap != nullptr ? layOut(bitmap->width, bitmap->height, bitmap->colorMode) : PictureLayout{};
}

// A size that no buffer can have is reported as 0.
uint32_t byteCount(uint64_t bytes) { return bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0; }

}  // namespace

UTIL_COLORMODE qxbitmap_getColorMode(const QXBITMAP* bitmap) { return bitmap->colorMode; }

UTIL_SIZE* qxbitmap_getDims(UTIL_SIZE* dims, const QXBITMAP* bitmap) {
  *dims = {bitmap->width, bitmap->height};
  return dims;
}

uint32_t qxbitmap_getPlaneCount(const QXBITMAP* bitmap) {
  UTIL_PLANE_DESC planes[UTIL_MAX_PLANES];
  return bitmap != nullptr ? util_getPlanes(bitmap->colorMode, planes) : 0;
}

QXBITMAP_PLANE* qxbitmap_getPlane(QXBITMAP_PLANE* plane, const QXBITMAP* bitmap, uint32_t index) {
  *plane = {};
  UTIL_PLANE_DESC planes[UTIL_MAX_PLANES];
  if (bitmap != nullptr && index < util_getPlanes(bitmap->colorMode, planes)) {
    UTIL_SIZE size;
    planes[index].dims(&size, bitmap->width, bitmap->height);
    const QXBITMAP_SLOT& slot = bitmap->planes[index];
    *plane = {slot.data, size.width, size.height, slot.scanline, planes[index].colorMode};
  }
  return plane;
}

uint8_t* qxbitmap_getPlaneOffset(const QXBITMAP* bitmap, uint32_t index) {
  return index < qxbitmap_getPlaneCount(bitmap) ? bitmap->planes[index].data : nullptr;
}

uint8_t* qxbitmaputil_getPlaneOffsetAt(const QXBITMAP* bitmap, uint32_t index, int32_t x, int32_t y) {
  QXBITMAP_PLANE plane;
  qxbitmap_getPlane(&plane, bitmap, index);
  if (plane.data == nullptr || x < 0 || y < 0 || x >= plane.width || y >= plane.height) return nullptr;
  return rowOf(bitmap->planes[index], y) + size_t{util_getPixelBitSize(plane.colorMode) / 8} * x;
}

uint32_t qxbitmaputil_getByteSize(const QXBITMAP* bitmap) {
  const PictureLayout layout = layoutOf(bitmap);
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < layout.planeCount; ++i) {
    const uint64_t planeBytes = sizeProduct(bitmap->planes[i].scanline, layout.planes[i].size.height);
    if (planeBytes > UINT32_MAX) return 0;
    bytes += planeBytes;
  }
  return byteCount(bytes);
}

uint32_t qxbitmaputil_getPlaneByteSize(const QXBITMAP* bitmap, uint32_t index) {
  const PictureLayout layout = layoutOf(bitmap);
  if (index >= layout.planeCount || bitmap->width < 1 || bitmap->height < 1) return 0;
  const PlaneLayout& plane = layout.planes[index];
  return byteCount(sizeProduct(bitmap->planes[index].scanline, plane.size.height - 1) + plane.rowBytes);
}

int qxbitmaputil_isValidBitmap(const QXBITMAP* bitmap) {
  if (bitmap == nullptr || bitmap->width < 1 || bitmap->height < 1) return 0;
  const PictureLayout layout = layoutOf(bitmap);
  const uint32_t rowAlignment = bitmap->colorMode == UTIL_COLORMODE_YUV420SP32 ? kWordRows : kTightRows;
  for (uint32_t i = 0; i < layout.planeCount; ++i) {
    const auto [scanline, data] = bitmap->planes[i];
    if (data == nullptr || scanline < layout.planes[i].rowBytes || scanline % rowAlignment != 0) return 0;
  }
  return layout.planeCount == 0 || qxbitmaputil_getByteSize(bitmap) != 0;
}

int qxbitmaputil_isValidPlane(const QXBITMAP_PLANE* plane) {
  return plane != nullptr && plane->data != nullptr && util_isValidImageDims(plane->width, plane->height) &&
         util_isValidColorMode(plane->colorMode) &&
         util_getSimpleScanline(plane->colorMode, plane->width) <= plane->scanline;
}

int qxbitmaputil_isEqual(const QXBITMAP* a, const QXBITMAP* b) {
  const auto sameScanline = [](const QXBITMAP_SLOT& p, const QXBITMAP_SLOT& q) { return p.scanline == q.scanline; };
  return a != nullptr && b != nullptr && util_getColorModeAlias(a->colorMode) == util_getColorModeAlias(b->colorMode) &&
         a->width == b->width && a->height == b->height &&
         std::equal(a->planes, a->planes + qxbitmap_getPlaneCount(a), b->planes, sameScanline);
}

int qxbitmaputil_isEqualPixelWise(const QXBITMAP* a, const QXBITMAP* b) {
  if (!qxbitmaputil_isEqual(a, b)) return 0;
  const PictureLayout layout = layoutOf(a);
  for (uint32_t i = 0; i < layout.planeCount; ++i) {
    const auto rowBytes = static_cast<size_t>(layout.planes[i].rowBytes);
    for (int32_t y = 0; y < layout.planes[i].size.height; ++y) {
      if (std::memcmp(rowOf(a->planes[i], y), rowOf(b->planes[i], y), rowBytes) != 0) return 0;
    }
  }
  return 1;
}
