// Zoom and pan.
#include "session/screen/screen.h"

using namespace fotoquel;

namespace {

// Callers give pans as floats from -1 to 1; screens keep them in whole units, as the Adjust filter takes them.
constexpr int32_t kPanUnits = IPLFADJUST_MAX_PAN;

int32_t toPanUnits(float pan) { return truncated(pan * kPanUnits); }
float fromPanUnits(int32_t pan) { return static_cast<float>(pan) / kPanUnits; }

// The picture and the screen, as the picture sees it.
struct Geometry {
  UTIL_SIZE picture;
  UTIL_SIZE screen;
  int64_t fullWidth;  // What the screen shows at zoom 1, in pixels of the picture.
  int64_t fullHeight;
};

// That is the smallest size of the screen's aspect which holds both.
ZOLERROR _screenAspectBoundingSize(ORBA_SCREEN* screen, Geometry& geometry) {
  ZOL_TRY(checkIdle(screen));
  UTIL_SIZE picture;
  ZOL_TRY(orba_getCurrentImageSize(screen->session, &picture));
  const UTIL_SIZE size = screen->turnedSize();
  UTIL_SIZE full;
  ZOL_TRY(
      util_expandToAspect({std::max(picture.width, size.width), std::max(picture.height, size.height)}, size, &full));
  geometry = {picture, size, full.width, full.height};
  return ZOLERR_OK;
}

// The pan that puts `centre` in the middle of a view of `visible` pixels; beyond -1..1 when the view cannot get there.
float panTowards(int64_t centre, int64_t visible, int64_t side) {
  constexpr int64_t kSteps = 10000;
  if (visible >= side) return 0;
  const int64_t steps = (2 * centre - side) * kSteps / (side - visible);
  return static_cast<float>(steps) / kSteps;
}

// One axis of the view: the pixels of the picture from `start` on.
struct Span {
  int64_t start;
  int64_t length;

  void resizeAboutCentre(int64_t newLength) {
    newLength = std::max<int64_t>(newLength, 1);
    start += (length - newLength) / 2;
    length = newLength;
  }

  // Moves the span into the picture or, when it is longer, around it. Answers the pan that shows it.
  float settle(int64_t side) {
    const float pan = panTowards(start + length / 2, length, side);
    start = length < side ? std::clamp<int64_t>(start, 0, side - length) : (side - length) / 2;
    return std::clamp(pan, -1.0f, 1.0f);
  }
};

// Moves `centre` to the nearest place that a view of `visible` pixels can have in its middle, and answers that pan.
float centreOn(int32_t& centre, int64_t visible, int32_t side) {
  const float pan = panTowards(centre, visible, side);
  if (visible >= side) centre = side / 2;
  if (pan < -1) centre = static_cast<int32_t>(visible / 2);
  if (pan > 1) centre = static_cast<int32_t>(side - visible / 2);
  return std::clamp(pan, -1.0f, 1.0f);
}

// Where the middle of a view of `visible` pixels lies at `pan`, the way back from panTowards.
int32_t centreAt(float pan, float visible, int32_t side) {
  const float reach = (static_cast<float>(side) - visible) / 2;
  return side / 2 + (reach > 0 ? truncated(pan * reach) : 0);
}

// The caller's pan behind the Adjust filter's: the turn the other way undoes adjustPan.
UTIL_POINT callerPan(UTIL_POINT pan, ORBA_ROTATION rotation) { return adjustPan(pan, reversed(rotation)); }

// Rounds the pan to whole pixels, by which the next render shifts what is on the screen.
ZOLERROR panByWholePixels(ORBA_SCREEN& screen, UTIL_POINT& pan) {
  UTIL_POINT moved = adjustPan(pan, screen.rotation);
  UTIL_POINT delta;
  ZOL_TRY(IPLFAdjust_GetPanDelta(mha_getIPLFilter(screen.graph->adjust.get()), &moved, &delta, screen.hasPixelPairs()));
  pan = callerPan(moved, screen.rotation);
  screen.session->dirty = true;
  return IPLSinkMemory_SetPanDelta(screen.sink(), delta.x, delta.y);
}

}  // namespace

UTIL_POINT fotoquel::adjustPan(UTIL_POINT pan, ORBA_ROTATION rotation) {
  switch (rotation) {
    case ORBA_ROTATE_COUNTERCLOCKWISE: return {-pan.y, pan.x};
    case ORBA_ROTATE_CLOCKWISE: return {pan.y, -pan.x};
    case ORBA_ROTATE_HALF: return pan;
    default: return {-pan.x, -pan.y};
  }
}

ZOLERROR orba_setZoom(ORBA_SCREEN* screen, float zoom) {
  if (!(zoom >= 1)) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(screen));
  ORBA_SESSION& session = *screen->session;
  if (session.zoomBlocked) return ZOLERR_WRONG_STATE;
  if (zoom == screen->zoom) return ZOLERR_OK;
  ZOL_TRY(_switchOutputConfigScreen(session, *screen));
  ZOL_TRY(_dsoEnterZoomPanBlock(session));
  screen->zoom = std::min<float>(zoom, ORBA_MAX_ZOOM);
  _onSessionChanged(session);
  return ZOLERR_OK;
}

ZOLERROR orba_getZoom(const ORBA_SCREEN* screen, float* zoom) {
  if (!isLive(screen) || zoom == nullptr) return ZOLERR_BAD_ARGUMENT;
  *zoom = screen->zoom;
  return ZOLERR_OK;
}

ZOLERROR orba_setPan(ORBA_SCREEN* screen, float x, float y) {
  if (!isWithin(x, -1, 1) || !isWithin(y, -1, 1)) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(screen));
  ORBA_SESSION& session = *screen->session;
  if (session.panBlocked) return ZOLERR_WRONG_STATE;
  UTIL_POINT pan{toPanUnits(x), toPanUnits(y)};
  if (pan == screen->pan) return ZOLERR_OK;
  ZOL_TRY(_dsoEnterZoomPanBlock(session));

  // Only a screen that is up to date has pixels worth shifting.
  int cacheIsUsable = 0;
  ZOL_TRY(IPLSinkMemory_GetPanCacheStatus(screen->sink(), &cacheIsUsable));
  if (cacheIsUsable != 0 && session.screen == screen && !session.dirty) {
    ZOL_TRY(panByWholePixels(*screen, pan));
  } else {
    _onSessionChanged(session);
  }
  screen->pan = pan;
  return ZOLERR_OK;
}

ZOLERROR orba_getPan(const ORBA_SCREEN* screen, float* x, float* y) {
  if (!isLive(screen) || x == nullptr || y == nullptr) return ZOLERR_BAD_ARGUMENT;
  *x = fromPanUnits(screen->pan.x);
  *y = fromPanUnits(screen->pan.y);
  return ZOLERR_OK;
}

ZOLERROR orba_setZoomRect(ORBA_SCREEN* screen, UTIL_RECT* rect) {
  if (rect == nullptr || isEmpty(*rect)) return ZOLERR_BAD_ARGUMENT;
  Geometry geometry;
  ZOL_TRY(_screenAspectBoundingSize(screen, geometry));
  const auto [picture, aspect, fullWidth, fullHeight] = geometry;

  Span x{rect->x, rect->width};
  Span y{rect->y, rect->height};
  if (y.length * aspect.width <= x.length * aspect.height) {
    y.resizeAboutCentre(x.length * aspect.height / aspect.width);
  } else {
    x.resizeAboutCentre(y.length * aspect.width / aspect.height);
  }
  if (x.length > fullWidth) {
    x.length = fullWidth;
    y.length = fullHeight;
  }
  const float panX = x.settle(picture.width);
  const float panY = y.settle(picture.height);

  ZOL_TRY(orba_setZoom(screen, static_cast<float>(fullWidth) / static_cast<float>(x.length)));
  ZOL_TRY(orba_setPan(screen, panX, panY));
  *rect = {saturate<int32_t>(x.start), saturate<int32_t>(y.start), saturate<int32_t>(x.length),
           saturate<int32_t>(y.length)};
  return ZOLERR_OK;
}

ZOLERROR orba_setZoomPoint(ORBA_SCREEN* screen, float zoom, UTIL_POINT* point) {
  if (!(zoom >= 1) || point == nullptr) return ZOLERR_BAD_ARGUMENT;
  Geometry geometry;
  ZOL_TRY(_screenAspectBoundingSize(screen, geometry));
  zoom = std::min<float>(zoom, ORBA_MAX_ZOOM);
  const auto visible = [zoom](int64_t full) { return full * kPercent / truncated(zoom * kPercent); };

  UTIL_POINT centre = *point;
  const float panX = centreOn(centre.x, visible(geometry.fullWidth), geometry.picture.width);
  const float panY = centreOn(centre.y, visible(geometry.fullHeight), geometry.picture.height);
  ZOL_TRY(orba_setZoom(screen, zoom));
  ZOL_TRY(orba_setPan(screen, panX, panY));
  *point = centre;
  return ZOLERR_OK;
}

ZOLERROR orba_getZoomPoint(ORBA_SCREEN* screen, float* zoom, UTIL_POINT* point) {
  Geometry geometry;
  ZOL_TRY(_screenAspectBoundingSize(screen, geometry));
  float panX = 0, panY = 0;
  ZOL_TRY(orba_getPan(screen, &panX, &panY));
  if (zoom != nullptr) *zoom = screen->zoom;
  if (point != nullptr) {
    *point = {centreAt(panX, static_cast<float>(geometry.fullWidth) / screen->zoom, geometry.picture.width),
              centreAt(panY, static_cast<float>(geometry.fullHeight) / screen->zoom, geometry.picture.height)};
  }
  return ZOLERR_OK;
}
