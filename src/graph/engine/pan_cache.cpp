/*
 * Saves redrawing when a picture is only panned: pans add up until a render starts, the canvas
 * pixels still in view are moved by the total, and just the strips along the uncovered edges are
 * drawn. A render calls beginRender, trims its rectangles with uncovered and finishes with
 * endRender. When the shortcut does not apply, uncovered returns its rectangle unchanged.
 */
#include "graph/engine/pan_cache.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "graph/engine/memory_layout.h"
#include "graph/graph_parts.h"

namespace fotoquel {
namespace {

bool leavesSomethingInView(int32_t shift, int32_t size) { return shift >= 0 ? shift + 1 < size : -shift <= size; }

/// Strips are one pixel wider than the shift, as the edge that they meet was interpolated against background.
int32_t stripSize(int32_t shift) { return shift != 0 ? std::abs(shift) + 1 : 0; }
// In a view 100 wide, a shift of 5 gives the strip from 0 to 5, and a shift of -5 the strip from
// 94 to 99.
int32_t stripStart(int32_t shift, int32_t size) { return shift > 0 ? 0 : size - stripSize(shift); }

/// Whether moving whole bytes of the first plane moves the picture.
bool canShift(const QXBITMAP& canvas, UTIL_POINT shift) {
  // In packed 4:2:2 two neighbours share chroma, so an odd horizontal shift would pair them
  // wrongly.
  return qxbitmap_getPlaneCount(&canvas) == 1 && canvas.colorMode != UTIL_COLORMODE_A8R8G8B8 &&
         util_getPixelBitSize(canvas.colorMode) >= CHAR_BIT && shift.x % chromaCell(canvas.colorMode).width == 0;
}

/// Moves what the canvas shows inside the view, as a pan of whole pixels does; what comes into view is drawn later.
void scrollView(const QXBITMAP& canvas, const UTIL_RECT& view, UTIL_POINT shift) {
  const UTIL_RECT to = intersection(view, {view.x + shift.x, view.y + shift.y, view.width, view.height});
  if (isEmpty(to)) return;
  const size_t pixelBytes = util_getPixelBitSize(canvas.colorMode) / CHAR_BIT;
  const Plane<uint8_t> plane = planeOf(canvas);
  for (int i = 0; i < to.height; ++i) {
    // A move downwards goes from the bottom row up, as source rows would otherwise be overwritten
    // before they are read.
    const int y = to.y + (shift.y > 0 ? to.height - 1 - i : i);
    std::memmove(plane.row(y) + to.x * pixelBytes, plane.row(y - shift.y) + (to.x - shift.x) * pixelBytes,
                 to.width * pixelBytes);
  }
}

}  // namespace

UTIL_RECT boundingBox(const UTIL_RECT& a, const UTIL_RECT& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  const int32_t x = std::min(a.x, b.x);
  const int32_t y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

void PanCache::pan(UTIL_POINT delta, const UTIL_RECT& view) {
  shift_ = {toCoordinate(int64_t{shift_.x} + delta.x), toCoordinate(int64_t{shift_.y} + delta.y)};
  if (!leavesSomethingInView(shift_.x, view.width) || !leavesSomethingInView(shift_.y, view.height)) {
    stripsOnly_ = false;
  } else if (shift_ != UTIL_POINT{}) {
    stripShift_ = shift_;
    stripsOnly_ = true;
  }
}

void PanCache::beginRender(const QXBITMAP& canvas, const UTIL_RECT& view, int32_t renderOptions) {
  const bool moved = shift_ != UTIL_POINT{};
  if (!usable() || renderOptions != lastOptions_ || (moved && !canShift(canvas, shift_))) stripsOnly_ = false;
  if (stripsOnly_ && moved) scrollView(canvas, view, shift_);
  lastOptions_ = renderOptions;
  shift_ = {};
  if (disabled_) invalid_ = true;
}

UTIL_RECT PanCache::uncovered(const UTIL_RECT& rect, const UTIL_RECT& view) const {
  if (!stripsOnly_) return rect;
  const UTIL_RECT rows{view.x, view.y + stripStart(stripShift_.y, view.height), view.width, stripSize(stripShift_.y)};
  const UTIL_RECT columns{view.x + stripStart(stripShift_.x, view.width), view.y, stripSize(stripShift_.x),
                          view.height};
  // With a shift of (5, 3), a 32 by 32 block in the view's top left corner meets both strips, and
  // the box around those parts is the whole block.
  return boundingBox(intersection(rect, rows), intersection(rect, columns));
}

void PanCache::endRender(bool completed) {
  stripsOnly_ = completed && stripsAfterRender_;
  // A render that stopped midway can leave old and new pixels mixed, so the next one must draw
  // everything.
  invalid_ = !completed;
  shift_ = {};
}

}  // namespace fotoquel
