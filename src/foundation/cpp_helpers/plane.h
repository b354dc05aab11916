// The view through which pixel loops see a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "fotoquel/foundation/bitmap.h"

namespace fotoquel {

/// Rows of samples in memory that belongs to someone else.
template <class T>
struct Plane {
  T* data = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;  ///< From one row to the next, in samples.

  T* row(int y) const { return data + y * stride; }
  T& at(int x, int y) const { return row(y)[x]; }

  /// The view of a rectangle that lies inside this one.
  Plane crop(const UTIL_RECT& rect) const { return {row(rect.y) + rect.x, rect.width, rect.height, stride}; }

  operator Plane<const T>() const requires(!std::is_const_v<T>) { return {data, width, height, stride}; }
};

/// Row `y` of a bitmap's plane, whatever the plane's geometry. Nothing is checked.
inline uint8_t* rowOf(const QXBITMAP_SLOT& plane, size_t y) { return plane.data + size_t{plane.scanline} * y; }

/// One plane of a bitmap. Address and scanline must suit T; the width counts the plane's own samples.
template <class T = uint8_t>
Plane<T> planeOf(const QXBITMAP& bitmap, uint32_t index = 0) {
  QXBITMAP_PLANE plane;
  qxbitmap_getPlane(&plane, &bitmap, index);
  return {reinterpret_cast<T*>(plane.data), plane.width, plane.height,
          static_cast<ptrdiff_t>(plane.scanline / sizeof(T))};
}

/// The pixels of a single-plane image.
template <class T = uint8_t>
Plane<T> planeOf(const ZOLIMAGE& image) {
  return {reinterpret_cast<T*>(image.buffer->data), image.width, image.height,
          static_cast<ptrdiff_t>(image.scanline / sizeof(T))};
}

}  // namespace fotoquel
