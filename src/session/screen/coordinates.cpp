// Converting points between the current picture, the canvas and the screen.
#include "session/screen/screen.h"

using namespace fotoquel;

namespace {

// The graph maps points only upstream, and only through the screen's own filters, so a preview pauses meanwhile.
template <class Query>
ZOLERROR withScreenLaidOut(ORBA_SCREEN* screen, const void* answer, Query query) {
  if (answer == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(screen));
  const bool previewing = screen->previewRuns;
  if (previewing) ZOL_TRY(_dsoStop(*screen));
  ZOL_TRY(layOutScreen(*screen));
  const ZOLERROR result = query(*screen);
  if (previewing) ZOL_TRY(_dsoStart(*screen));
  return result;
}

ZOLERROR toCurrent(const ORBA_SCREEN& screen, const OwnedFilterHandle& from, UTIL_POINT& point) {
  const ORBA_SESSION& session = *screen.session;
  const UTIL_POINT given = point;
  return mha_transformCoordinate(session.context.get(), from.get(), session.lastBridge.get(), &given, &point);
}

ZOLERROR screenToCurrent(ORBA_SCREEN& screen, UTIL_POINT& point) {
  return toCurrent(screen, screen.graph->sink, point);
}

UTIL_POINT onScreen(UTIL_POINT onCanvas, const UTIL_RECT& canvas) {
  return {saturate<int32_t>(int64_t{onCanvas.x} + canvas.x), saturate<int32_t>(int64_t{onCanvas.y} + canvas.y)};
}

ZOLERROR canvasToCurrent(ORBA_SCREEN& screen, UTIL_POINT& point) {
  UTIL_RECT canvas;
  ZOL_TRY(canvasArea(screen, canvas));
  point = onScreen(point, canvas);
  return screenToCurrent(screen, point);
}

bool isInside(const UTIL_RECT& rect, UTIL_POINT point) {
  return point.x >= rect.x && point.y >= rect.y && point.x - rect.x < rect.width && point.y - rect.y < rect.height;
}

/// A pixel of the screen that shows the picture maps to a pixel of it. The mapping rounds to the nearest pixel, and
/// at the picture's edges, where a pixel shows the edge and what extends it, that can lie a pixel or two beyond.
ZOLERROR toPicture(ORBA_SCREEN& screen, bool fromCanvas, UTIL_POINT& point) {
  UTIL_RECT canvas;
  ZOL_TRY(canvasArea(screen, canvas));
  if (fromCanvas) point = onScreen(point, canvas);
  const bool showsPicture = isInside(canvas, point);
  ZOL_TRY(screenToCurrent(screen, point));
  if (!showsPicture) return ZOLERR_OK;
  UTIL_SIZE picture;
  ZOL_TRY(orba_getCurrentImageSize(screen.session, &picture));
  point = {std::clamp(point.x, 0, std::max(picture.width - 1, 0)),
           std::clamp(point.y, 0, std::max(picture.height - 1, 0))};
  return ZOLERR_OK;
}

// Both mappings are linear on each axis, so where they take two corners tells the way back.
template <auto ToCurrent>
ZOLERROR fromCurrent(ORBA_SCREEN& screen, UTIL_SIZE reach, UTIL_POINT& point) {
  UTIL_POINT first{0, 0};
  UTIL_POINT last{reach.width, reach.height};
  ZOL_TRY(ToCurrent(screen, first));
  ZOL_TRY(ToCurrent(screen, last));
  if (first.x == last.x || first.y == last.y) return ZOLERR_EMPTY_AREA;

  const auto along = [&](int32_t UTIL_POINT::*axis, int64_t length) {
    return saturate<int32_t>(length * (int64_t{point.*axis} - first.*axis) / (int64_t{last.*axis} - first.*axis));
  };
  const auto across = screen.isSideways() ? &UTIL_POINT::y : &UTIL_POINT::x;
  const auto down = screen.isSideways() ? &UTIL_POINT::x : &UTIL_POINT::y;
  point = {along(across, reach.width), along(down, reach.height)};
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR orba_getScreenCanvasArea(ORBA_SCREEN* screen, UTIL_RECT* area) {
  return withScreenLaidOut(screen, area, [=](ORBA_SCREEN& self) { return canvasArea(self, *area); });
}

ZOLERROR orba_coordScreenToCurrent(ORBA_SCREEN* screen, UTIL_POINT* point) {
  return withScreenLaidOut(screen, point, [=](ORBA_SCREEN& self) { return toPicture(self, false, *point); });
}

ZOLERROR orba_coordCanvasToCurrent(ORBA_SCREEN* screen, UTIL_POINT* point) {
  return withScreenLaidOut(screen, point, [=](ORBA_SCREEN& self) { return toPicture(self, true, *point); });
}

ZOLERROR orba_coordCurrentToScreen(ORBA_SCREEN* screen, UTIL_POINT* point) {
  return withScreenLaidOut(
      screen, point, [=](ORBA_SCREEN& self) { return fromCurrent<screenToCurrent>(self, self.turnedSize(), *point); });
}

ZOLERROR orba_coordCurrentToCanvas(ORBA_SCREEN* screen, UTIL_POINT* point) {
  // Far enough from the first corner that even at the largest zoom the two lie many pixels of the picture apart, so
  // that their rounding hardly tilts the line through them.
  constexpr int32_t kReach = 1 << 12, kLeastPicturePixels = 20;
  static_assert(kReach / ORBA_MAX_ZOOM >= kLeastPicturePixels);
  constexpr UTIL_SIZE kFarCorner{kReach, kReach};
  return withScreenLaidOut(screen, point,
                           [=](ORBA_SCREEN& self) { return fromCurrent<canvasToCurrent>(self, kFarCorner, *point); });
}
