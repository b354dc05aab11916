// Sizes and rectangles as values.
#pragma once

#include "fotoquel/foundation/geometry.h"

constexpr bool operator==(const UTIL_POINT& a, const UTIL_POINT& b) { return a.x == b.x && a.y == b.y; }

constexpr bool operator==(const UTIL_SIZE& a, const UTIL_SIZE& b) { return a.width == b.width && a.height == b.height; }

constexpr bool operator==(const UTIL_RECT& a, const UTIL_RECT& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

namespace fotoquel {

constexpr bool isEmpty(const UTIL_RECT& rect) { return rect.width <= 0 || rect.height <= 0; }

/// What both rectangles cover; isEmpty() when they do not meet.
inline UTIL_RECT intersection(const UTIL_RECT& a, const UTIL_RECT& b) {
  UTIL_RECT common;
  util_rectUnion(&a, &b, &common);
  return common;
}

}  // namespace fotoquel
