// What all of image analysis does with planes.
#pragma once

#include <algorithm>

#include "foundation/cpp_helpers/plane.h"

namespace fotoquel {

using GrayPlane = Plane<const uint8_t>;

inline constexpr uint8_t kFullMask = 255;

inline Plane<uint8_t> planeOf(const QXBITMAP_PLANE& plane) {
  return {plane.data, plane.width, plane.height, static_cast<ptrdiff_t>(plane.scanline)};
}

/// Whether a caller's record can be read as one byte a pixel, whatever its colour mode says.
inline bool isBytePlane(const QXBITMAP_PLANE* plane) {
  return plane != nullptr && plane->data != nullptr && plane->width > 0 && plane->height > 0 &&
         plane->scanline >= static_cast<uint32_t>(plane->width);
}

/// For planes, images, bitmaps and sizes alike.
template <class A, class B>
constexpr bool sameSize(const A& a, const B& b) {
  return a.width == b.width && a.height == b.height;
}

template <class A, class B>
constexpr bool covers(const A& larger, const B& smaller) {
  return larger.width >= smaller.width && larger.height >= smaller.height;
}

template <class A>
constexpr UTIL_RECT boundsOf(const A& area) {
  return {0, 0, area.width, area.height};
}

inline void copyPlane(GrayPlane source, Plane<uint8_t> dest) {
  for (int y = 0; y < dest.height; ++y) std::copy_n(source.row(y), dest.width, dest.row(y));
}

/// `a` under a mask of 0, `b` under one of 255, and between them their mix rounded to 1/255. T is uint8_t or int16_t.
template <class T>
constexpr T blendByMask(T a, T b, uint8_t mask) {
  // Bytes stay within 16 bits, which doubles the lanes of a vector.
  using Wide = std::conditional_t<sizeof(T) == 1, uint16_t, int32_t>;
  const auto mix = static_cast<Wide>((kFullMask - mask) * a + mask * b);
  return static_cast<T>(static_cast<Wide>(mix + (mix >> 8) + 128) >> 8);
}

/// blendByMask() over the size of `out`, which may be one of the inputs.
template <class T>
void blendPlanes(Plane<const T> a, Plane<const T> b, GrayPlane mask, Plane<T> out) {
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) out.at(x, y) = blendByMask(a.at(x, y), b.at(x, y), mask.at(x, y));
  }
}

}  // namespace fotoquel
