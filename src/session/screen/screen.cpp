// A screen's life and settings.
#include "session/screen/screen.h"

#include "session/render/render_job.h"

using namespace fotoquel;

namespace {

// The screen must already be in its session, as the filters are created there. An error leaves a
// partly built graph, which goes when createScreen drops the screen.
ZOLERROR buildGraph(ORBA_SCREEN& screen) {
  ORBA_SESSION& session = *screen.session;
  ScreenGraph& graph = screen.graph.emplace();
  ZOL_TRY(_createFilter(session, IPLFRotate90_Construct, graph.rotate));
  ZOL_TRY(_createFilter(session, IPLFAdjust_Construct, graph.adjust));
  ZOL_TRY(_createFilter(session, IPLFCustomSharp_Construct, graph.sharpen));
  ZOL_TRY(_createFilter(session, IPLFColorModes_Construct, graph.colors));
  ZOL_TRY(_createFilter(session, IPLFScreenOverlay_Construct, graph.overlay));
  ZOL_TRY(_createFilter(session, IPLSinkMemory_Construct, graph.sink));
  ZOL_TRY(_createStream(session,
                        {graph.rotate.get(), graph.adjust.get(), graph.sharpen.get(), graph.colors.get(),
                         graph.overlay.get(), graph.sink.get()},
                        graph.stream));
  for (MHA_FILTER* optional : {graph.sharpen.get(), graph.colors.get(), graph.overlay.get()})
    ZOL_TRY(mha_enableFilter(optional, 0));
  // Has to come before the update below, which also sets parameters on the preview's two turning
  // filters.
  ZOL_TRY(_dsoInitScreen(screen));
  return _screenUpdateFilterParams(screen);
}

bool holds(const UTIL_BUFFER* buffer, uint64_t bytes) { return util_isValidBuffer(buffer) && buffer->size >= bytes; }

// `image.buffer` is the caller's, or NULL.
ZOLERROR createScreen(ORBA_SESSION* session, const ZOLIMAGE& image, uint64_t bytes, ORBA_SCREEN** screen) {
  // The count arrives in 64 bits so that an oversized one is seen here, before the cast for
  // util_createBuffer cuts it to 32.
  if (bytes > UINT32_MAX || (image.buffer != nullptr && !holds(image.buffer, bytes))) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(session));
  Owned<ORBA_SCREEN> made = allocate<ORBA_SCREEN>(image);
  if (!made) return ZOLERR_NO_MEMORY;
  if (image.buffer == nullptr) {
    ZOL_TRY(util_createBuffer(static_cast<uint32_t>(bytes), made->ownBuffer.receive()));
    // The image merely points at the buffer. ownBuffer stays empty when the caller brought one, so
    // that one is not released with the screen.
    made->image.buffer = made->ownBuffer.get();
  }
  made->sampling = session->sampling;
  made->sinkMode = image.colorMode;
  made->area = made->bounds();
  ZOL_TRY(session->screens.append(made.get()));
  // Set only once the screen is in the list: the destructor detaches any screen that has a
  // session, and detaching erases its list entry. If the append fails, the session is still null
  // and the destructor leaves the list alone.
  made->session = session;
  ZOL_TRY(buildGraph(*made));
  *screen = made.release();
  return ZOLERR_OK;
}

bool allowsPadding(UTIL_COLORMODE mode) {
  constexpr UTIL_COLORMODE kModes[] = {UTIL_COLORMODE_ARGB8888, UTIL_COLORMODE_BGRA8888, UTIL_COLORMODE_RGBA8888,
                                       UTIL_COLORMODE_RGB888,   UTIL_COLORMODE_BGR888,   UTIL_COLORMODE_RGB565,
                                       UTIL_COLORMODE_BGR565};
  return std::ranges::count(kModes, mode) != 0;
}

// The body of a setter. The preview stops first, as its canvas was made for the settings as they were.
template <class Change>
ZOLERROR changeScreen(ORBA_SCREEN* screen, Change change) {
  // An error from the change returns before the filters are updated, so a setter must not count on
  // the last step after it has failed. Dropping the pan cache keeps a later orba_setPan from
  // shifting pixels drawn with the old settings.
  ZOL_TRY(checkIdle(screen));
  ZOL_TRY(onPixelsChanged(*screen->session));
  ZOL_TRY(IPLSinkMemory_InvalidatePanCache(screen->sink()));
  ZOL_TRY(change(*screen));
  return _screenUpdateFilterParams(*screen);
}

ZOLERROR setEnabled(const OwnedFilterHandle& filter, bool enabled) {
  return (mha_isEnabled(filter.get()) != 0) != enabled ? mha_enableFilter(filter.get(), enabled) : ZOLERR_OK;
}

}  // namespace

ORBA_SCREEN::~ORBA_SCREEN() {
  // The session is null when the screen never got into the list or was detached earlier, and then
  // there is nothing to undo.
  if (session != nullptr) detachScreen(*this);
}

void fotoquel::detachScreen(ORBA_SCREEN& screen) {
  ORBA_SESSION& session = *screen.session;
  // Only the connected screen can have a render or a preview to end. The render is aborted first
  // because stopping a preview requires an idle session, and the output leaves this screen before
  // its graph is destroyed.
  if (session.screen == &screen) {
    if (session.render != nullptr) session.render->abort();
    stopPreview(session);  // A subscriber's error must not keep the screen connected.
    switchOutputConfigStandard(session);
  }
  screen.graph.reset();
  session.screens.erase(std::ranges::find(session.screens, &screen) - session.screens.begin());
  // From here on isLive answers false, and the destructor will not detach a second time.
  screen.session = nullptr;
}

// Needs a complete graph and an image buffer. It reads previewRuns, so route sets that flag before
// calling it, and it runs again whenever the preview starts or stops.
ZOLERROR fotoquel::_screenUpdateFilterParams(ORBA_SCREEN& screen) {
  const ScreenGraph& graph = *screen.graph;
  const auto rotation = static_cast<IPLFROTATE90_PARAMS>(screen.rotation);
  const bool turns = screen.rotation != ORBA_ROTATE_NONE;
  // The preview's canvas is turned, zoomed and panned already; its own stream turns it back for the effect only.
  ZOL_TRY(setEnabled(graph.adjust, !screen.previewRuns));
  ZOL_TRY(setEnabled(graph.rotate, turns && !screen.previewRuns));
  ZOL_TRY(setEnabled(graph.previewUnturn, turns));
  ZOL_TRY(setEnabled(graph.previewRotate, turns));
  // A clockwise screen gets a counterclockwise turn before the effect and a clockwise one after
  // it; a half turn undoes itself.
  const auto unturn = static_cast<IPLFROTATE90_PARAMS>(reversed(screen.rotation));
  ZOL_TRY(mha_setParams(graph.rotate.get(), &rotation));
  ZOL_TRY(mha_setParams(graph.previewUnturn.get(), &unturn));
  ZOL_TRY(mha_setParams(graph.previewRotate.get(), &rotation));

  // _dsoSynchronizeScreen builds the same view for the canvas. The two must stay alike, or the
  // picture would jump when the preview starts or stops.
  const IPLFADJUST_PARAMS view{1, 1, screen.zoomPercent, adjustPan(screen.pan, screen.rotation), screen.sampling};
  ZOL_TRY(mha_setParams(graph.adjust.get(), &view));
  ZOL_TRY(mha_setParams(graph.sharpen.get(), &screen.sharpness));
  ZOL_TRY(mha_setParams(graph.colors.get(), &screen.colors));
  const ZOLIMAGE& image = screen.image;
  // The sink is given the address of the pixels, not the buffer, so a change of buffer has to pass
  // through here before the next render.
  const IPLSINKMEMORY_PARAMS canvas{image.width,        image.height, image.scanline,
                                    image.buffer->data, screen.area,  screen.sinkMode};
  return mha_setParams(graph.sink.get(), &canvas);
}

ZOLERROR orba_createScreen(ORBA_SESSION* session, int32_t width, int32_t height, UTIL_COLORMODE mode,
                           UTIL_BUFFER* buffer, ORBA_SCREEN** screen) {
  // Cleared before the other checks, so that a failed call leaves the caller with NULL and not an
  // old pointer.
  if (screen != nullptr) *screen = nullptr;
  if (screen == nullptr || !isValidOutputSize(width, height) || !isValidOutputColorMode(mode))
    return ZOLERR_BAD_ARGUMENT;
  const uint32_t bytes = util_calcMinimumByteSize(width, height, mode);
  return createScreen(session, {buffer, width, height, bytes / height, mode}, bytes, screen);
}

ZOLERROR orba_createScreenEx(ORBA_SESSION* session, int32_t width, int32_t height, uint32_t scanline,
                             UTIL_COLORMODE mode, UTIL_BUFFER* buffer, ORBA_SCREEN** screen) {
  if (screen != nullptr) *screen = nullptr;
  if (screen == nullptr || !isValidOutputSize(width, height) || !allowsPadding(mode)) return ZOLERR_BAD_ARGUMENT;
  const uint32_t rowBytes = util_getSimpleScanline(mode, width);
  if (scanline < rowBytes || sizeProduct(scanline, height) > UINT32_MAX) return ZOLERR_BAD_ARGUMENT;
  // The last row needs no padding: 3 rows of 1000 bytes at a scanline of 1024 take 2 * 1024 + 1000
  // = 3048 bytes, not 3072.
  return createScreen(session, {buffer, width, height, scanline, mode}, sizeProduct(scanline, height - 1) + rowBytes,
                      screen);
}

void orba_destroyScreen(ORBA_SCREEN* screen) { destroy(screen); }

ZOLERROR orba_setScreenBuffer(ORBA_SCREEN* screen, UTIL_BUFFER* buffer) {
  return changeScreen(screen, [=](ORBA_SCREEN& self) -> ZOLERROR {
    // Measured against the buffer in use, not the bytes the image needs, so a replacement can't be
    // smaller than its predecessor.
    if (!holds(buffer, self.image.buffer->size)) return ZOLERR_BAD_ARGUMENT;
    UTIL_BUFFER* old = std::exchange(self.image.buffer, buffer);
    // The filters take the new buffer while the old one still exists, so a failure can put the old
    // one back.
    if (const ZOLERROR result = _screenUpdateFilterParams(self); ZOL_FAILED(result)) {
      self.image.buffer = old;
      _screenUpdateFilterParams(self);
      return result;
    }
    // The screen's own buffer goes only after the sink has let go of it. The comparison covers a
    // caller who passes back that same buffer, found through orba_getScreenImage.
    if (buffer != self.ownBuffer.get()) self.ownBuffer.reset();
    return ZOLERR_OK;
  });
}

ZOLERROR orba_getScreenImage(ORBA_SCREEN* screen, ZOLIMAGE** image) {
  // Works on a detached screen too. The answer points into the screen and ends with it.
  if (screen == nullptr || image == nullptr) return ZOLERR_BAD_ARGUMENT;
  *image = &screen->image;
  return ZOLERR_OK;
}

ZOLERROR orba_getScreenSession(const ORBA_SCREEN* screen, ORBA_SESSION** session) {
  // A detached screen is an error here, not a NULL session.
  if (!isLive(screen) || session == nullptr) return ZOLERR_BAD_ARGUMENT;
  *session = screen->session;
  return ZOLERR_OK;
}

ZOLERROR orba_getCurrentScreen(const ORBA_SESSION* session, ORBA_SCREEN** screen) {
  // A session with no connected screen still succeeds and answers NULL.
  if (session == nullptr || screen == nullptr) return ZOLERR_BAD_ARGUMENT;
  *screen = session->screen;
  return ZOLERR_OK;
}

// The size as the picture sees it: an image of 480 by 800 answers 800 by 480 under a quarter turn.
ZOLERROR orba_getScreenSize(const ORBA_SCREEN* screen, UTIL_SIZE* size) {
  if (screen == nullptr || size == nullptr) return ZOLERR_BAD_ARGUMENT;
  *size = screen->turnedSize();
  return ZOLERR_OK;
}

ORBA_ROTATION orba_getScreenRotation(const ORBA_SCREEN* screen) {
  return screen != nullptr ? screen->rotation : ORBA_ROTATION{ORBA_ROTATE_NONE};
}

ZOLERROR orba_setScreenRotation(ORBA_SCREEN* screen, ORBA_ROTATION rotation) {
  // Relies on ORBA_ROTATE_NONE being the highest valid value; a rotation numbered above it would
  // be refused.
  if (rotation > ORBA_ROTATE_NONE) return ZOLERR_BAD_ARGUMENT;
  return changeScreen(screen, [=](ORBA_SCREEN& self) -> ZOLERROR {
    self.rotation = rotation;
    return ZOLERR_OK;
  });
}

ZOLERROR orba_setScreenSharpness(ORBA_SCREEN* screen, int32_t level) {
  if (level < 0) return ZOLERR_BAD_ARGUMENT;
  return changeScreen(screen, [=](ORBA_SCREEN& self) -> ZOLERROR {
    // Too high a level still turns sharpening on, at the level it had.
    ZOL_TRY(setEnabled(self.graph->sharpen, level != 0));
    if (level > ORBA_MAX_SHARPNESS) return ZOLERR_BAD_ARGUMENT;
    // Level 0 switches the filter off but keeps the stored level.
    if (level != 0) self.sharpness = static_cast<IPLFCUSTOMSHARP_PARAMS>(level);
    return ZOLERR_OK;
  });
}

ZOLERROR orba_setScreenRgbAdjust(ORBA_SCREEN* screen, float red, float green, float blue) {
  if (!isWithin(red, -1, 1) || !isWithin(green, -1, 1) || !isWithin(blue, -1, 1)) return ZOLERR_BAD_ARGUMENT;
  return changeScreen(screen, [=](ORBA_SCREEN& self) {
    self.colors = {red, green, blue};
    // A single channel other than 0 keeps the filter on; all three at 0 switch it off.
    return setEnabled(self.graph->colors, red != 0 || green != 0 || blue != 0);
  });
}

ZOLERROR orba_applyScreenDithering(ORBA_SCREEN* screen, int enable) {
  return changeScreen(screen, [=](ORBA_SCREEN& self) -> ZOLERROR {
    // Starting from the image's own mode is what lets a call with 0 undo dithering. Modes other
    // than the two 565 ones stay as they are, and image.colorMode never takes the dithering form.
    self.sinkMode = self.image.colorMode;
    if (enable != 0 && self.sinkMode == UTIL_COLORMODE_RGB565) self.sinkMode = UTIL_COLORMODE_RGB565_DITHERING;
    if (enable != 0 && self.sinkMode == UTIL_COLORMODE_BGR565) self.sinkMode = UTIL_COLORMODE_BGR565_DITHERING;
    return ZOLERR_OK;
  });
}
