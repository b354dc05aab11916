#include "fotoquel/foundation/geometry.h"

#include <functional>

#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/rect.h"

using namespace fotoquel;

namespace {

// A rectangle along one axis. The end of a 32-bit extent needs 33 bits.
struct Extent {
  int64_t begin;
  int64_t end;

  int32_t length() const { return saturate<int32_t>(end - begin); }
};

Extent columns(const UTIL_RECT& rect) { return {rect.x, int64_t{rect.x} + rect.width}; }
Extent rows(const UTIL_RECT& rect) { return {rect.y, int64_t{rect.y} + rect.height}; }

Extent shared(Extent a, Extent b) { return {std::max(a.begin, b.begin), std::min(a.end, b.end)}; }
Extent spanned(Extent a, Extent b) { return {std::min(a.begin, b.begin), std::max(a.end, b.end)}; }

template <auto CombineColumns, auto CombineRows>
UTIL_RECTRESULT combine(UTIL_RECT a, UTIL_RECT b, UTIL_RECT& out) {
  const Extent x = CombineColumns(columns(a), columns(b));
  const Extent y = CombineRows(rows(a), rows(b));
  out = {static_cast<int32_t>(x.begin), static_cast<int32_t>(y.begin), x.length(), y.length()};
  if (isEmpty(out)) return UTIL_RECT_EMPTY;
  return out == a ? UTIL_RECT_UNCHANGED : UTIL_RECT_CHANGED;
}

// Keeps the height when the width that goes with it is `acceptable` beside the given one, else keeps the width.
template <class Relation>
ZOLERROR fitToAspect(UTIL_SIZE size, UTIL_SIZE aspect, Relation acceptable, UTIL_SIZE* out) {
  if (out == nullptr || std::min({size.width, size.height, aspect.width, aspect.height}) <= 0) {
    return ZOLERR_BAD_ARGUMENT;
  }
  const int64_t width = int64_t{size.height} * aspect.width / aspect.height;
  const int64_t height = int64_t{size.width} * aspect.height / aspect.width;
  *out = acceptable(width, size.width) ? UTIL_SIZE{saturate<int32_t>(width), size.height}
                                       : UTIL_SIZE{size.width, saturate<int32_t>(height)};
  return ZOLERR_OK;
}

}  // namespace

UTIL_RECTRESULT util_rectUnion(const UTIL_RECT* a, const UTIL_RECT* b, UTIL_RECT* out) {
  return combine<shared, shared>(*a, *b, *out);
}

UTIL_RECTRESULT util_rectFitHorizontal(const UTIL_RECT* a, const UTIL_RECT* b, UTIL_RECT* out) {
  return combine<spanned, shared>(*a, *b, *out);
}

UTIL_RECTRESULT util_rectFitVertical(const UTIL_RECT* a, const UTIL_RECT* b, UTIL_RECT* out) {
  return combine<shared, spanned>(*a, *b, *out);
}

ZOLERROR util_expandToAspect(UTIL_SIZE size, UTIL_SIZE aspect, UTIL_SIZE* out) {
  return fitToAspect(size, aspect, std::greater_equal<>(), out);
}

ZOLERROR util_shrinkToAspect(UTIL_SIZE size, UTIL_SIZE aspect, UTIL_SIZE* out) {
  return fitToAspect(size, aspect, std::less_equal<>(), out);
}
