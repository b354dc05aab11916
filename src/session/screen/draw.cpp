// Laying the picture out on a screen, and drawing it.
#include "session/render/render_job.h"
#include "session/screen/screen.h"

using namespace fotoquel;

namespace {

bool _screenImageIsSmaller(const ORBA_SCREEN& screen, UTIL_SIZE turnedPicture) {
  return turnedPicture.width < screen.image.width && turnedPicture.height < screen.image.height;
}

// One axis of a small picture, which is shown at its own size times the zoom.
struct CentredSpan {
  int32_t start;
  int32_t length;
  float overflow = 1;  // How many times the screen's side it would need.

  CentredSpan(int32_t pictureSide, int32_t screenSide, float zoom, bool evenStart)
      : length(truncated(static_cast<float>(pictureSide) * zoom)) {
    start = (screenSide - length) / 2;
    if (evenStart) start &= ~1;
    if (start < 0) {
      overflow = static_cast<float>(length) / static_cast<float>(screenSide);
      start = 0;
      length = screenSide;
    }
  }
};

// The area grows with the zoom; only what overflows the screen is left to the Adjust filter's own zoom.
ZOLERROR _screenCenterSmallImage(ORBA_SCREEN& screen, UTIL_SIZE turnedPicture) {
  const CentredSpan x(turnedPicture.width, screen.image.width, screen.zoom, screen.hasPixelPairs());
  const CentredSpan y(turnedPicture.height, screen.image.height, screen.zoom, false);
  screen.area = {x.start, y.start, x.length, y.length};
  screen.zoomPercent = truncated(kPercent * std::max(x.overflow, y.overflow));
  return _screenUpdateFilterParams(screen);
}

ZOLERROR _screenClearToBackground(ORBA_SCREEN& screen) {
  const ZOLIMAGE& image = screen.image;
  OwnedSession background;
  ZOL_TRY(orba_newSessionWithColor(screen.session->background, image.width, image.height, background.receive()));
  QXBITMAP view;
  ZOL_TRY(qxbitmaputil_initFromImage(&image, &view));
  const uint32_t dither = image.colorMode != UTIL_COLORMODE_RGB565_DITHERING ? ditherOf(image.colorMode) : 0;
  ZOL_TRY(orba_renderToBitmap(background.get(), &view, dither));
  return _invalidateScreenRenderBoundingBox(screen);
}

// A pan shifts one plane of the screen, and so cannot serve modes that have several.
bool canShiftPixels(const ORBA_SCREEN& screen) {
  UTIL_PLANE_DESC planes[UTIL_MAX_PLANES];
  return util_getPlanes(screen.image.colorMode, planes) == 1;
}

}  // namespace

namespace fotoquel {

ZOLERROR fittedViewport(ORBA_SCREEN& screen, UTIL_RECT& viewport) {
  ZOL_TRY(_screenUpdateFilterParams(screen));
  ZOL_TRY(mha_updateScales(screen.graph->stream.get()));
  mha_getViewport(screen.graph->adjust.get(), &viewport);
  return ZOLERR_OK;
}

ZOLERROR layOutScreen(ORBA_SCREEN& screen) {
  ZOL_TRY(_switchOutputConfigScreen(*screen.session, screen));
  UTIL_SIZE picture;
  ZOL_TRY(orba_getCurrentImageSize(screen.session, &picture));
  if (picture.width < 1 || picture.height < 1) return ZOLERR_EMPTY_AREA;
  picture = screen.turned(picture);
  if (_screenImageIsSmaller(screen, picture)) return _screenCenterSmallImage(screen, picture);

  // Sharpening and colour adjustment draw only over the picture (the engine keeps filters that take over a larger
  // frame to their input), so that they leave its area where it is without them, and the margins as they are.
  screen.zoomPercent = truncated(screen.zoom * kPercent);
  screen.area = screen.bounds();
  return _screenUpdateFilterParams(screen);
}

ZOLERROR canvasArea(ORBA_SCREEN& screen, UTIL_RECT& canvas) {
  if (screen.area == screen.bounds()) return fittedViewport(screen, canvas);
  canvas = intersection(screen.area, screen.bounds());
  return ZOLERR_OK;
}

ZOLERROR _invalidateScreenRenderBoundingBox(ORBA_SCREEN& screen) {
  ZOL_TRY(IPLSinkMemory_InvalidatePanCache(screen.sink()));
  return IPLSinkMemory_invalidateRenderBoundingBox(screen.sink());
}

}  // namespace fotoquel

ZOLERROR orba_renderScreen(ORBA_SCREEN* screen, ZOLITERATOR** iterator) {
  if (iterator != nullptr) *iterator = nullptr;
  ZOL_TRY(checkIdle(screen));
  ORBA_SESSION& session = *screen->session;
  const UTIL_BUFFER& pixels = *screen->image.buffer;
  if (overwritesSource(session, {pixels.data, pixels.size})) return ZOLERR_NOT_ALLOWED;
  ZOL_TRY(_switchOutputConfigScreen(session, *screen));
  if (!session.dirty) return RenderJob::runNothing(session, iterator);

  // Whatever could change the layout has stopped a running preview.
  if (!screen->previewRuns) {
    ZOL_TRY(layOutScreen(*screen));
    if (screen->area != screen->bounds()) ZOL_TRY(_screenClearToBackground(*screen));
    if (session.previewFilter != nullptr) {
      ZOL_TRY(_dsoSynchronizeScreen(*screen));
      ZOL_TRY(_dsoStart(*screen));
    }
  }
  if (!canShiftPixels(*screen)) ZOL_TRY(IPLSinkMemory_InvalidatePanCache(screen->sink()));
  ZOL_TRY(IPLSinkMemory_enablePanCacheInPostRender(screen->sink()));
  return RenderJob::runGraph(session, iterator);
}
