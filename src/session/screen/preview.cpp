// The effect preview. Everything before the open effect is rendered once into a canvas; the effect then moves out of
// the session's stream to sit between that canvas and the screen, so that a change of it costs no decoding.
#include "fotoquel/graph/sources.h"
#include "foundation/cpp_helpers/scope_guard.h"
#include "pixel/color_forms.h"
#include "session/render/render_job.h"
#include "session/screen/screen.h"

namespace fotoquel {
namespace {

ZOLERROR moveFilter(MHA_FILTER* filter, MHA_STREAM* stream) {
  MHA_STREAM* host = mha_getHostStream(filter);
  if (host == stream) return ZOLERR_OK;
  if (host != nullptr) ZOL_TRY(mha_removeFilter(host, filter));
  return mha_insertFilter(stream, filter, MHA_INSERT_BEFORE);
}

// Feeds the screen from the canvas, or from the effects. Either way it also completes a half-done change.
ZOLERROR route(ORBA_SCREEN& screen, bool fromCanvas) {
  const ORBA_SESSION& session = *screen.session;
  MHA_STREAM* effects = session.userStream.get();
  MHA_STREAM* preview = screen.graph->previewStream.get();
  MHA_STREAM* feed = fromCanvas ? preview : effects;
  ZOL_TRY(moveFilter(session.previewFilter, feed));
  if (!mha_streamIsConnected(feed)) ZOL_TRY(reroute(fromCanvas ? effects : preview, feed, screen.graph->stream.get()));
  screen.previewRuns = fromCanvas;
  return _screenUpdateFilterParams(screen);
}

}  // namespace

ZOLERROR _dsoInitScreen(ORBA_SCREEN& screen) {
  ORBA_SESSION& session = *screen.session;
  ScreenGraph& graph = *screen.graph;
  ZOL_TRY(_createFilter(session, IPLSrcMemory_Construct, graph.previewSource));
  ZOL_TRY(_createFilter(session, IPLFRotate90_Construct, graph.previewUnturn));
  ZOL_TRY(_createFilter(session, IPLFRotate90_Construct, graph.previewRotate));
  ZOL_TRY(_createFilter(session, IPLFAdjust_Construct, graph.previewAdjust));
  const IPLFADJUST_PARAMS fitted = placement(session, ORBA_OUTPUT_FIT);
  ZOL_TRY(mha_setParams(graph.previewAdjust.get(), &fitted));
  ZOL_TRY(_createStream(
      session,
      {graph.previewSource.get(), graph.previewUnturn.get(), graph.previewRotate.get(), graph.previewAdjust.get()},
      graph.previewStream));
  return mha_setInsertPoint(graph.previewStream.get(), graph.previewRotate.get());
}

void _dsoActivate(ORBA_SESSION& session, MHA_FILTER* filter) {
  if (!session.previewDisabled) session.previewFilter = filter;
}

ZOLERROR _dsoDeactivate(ORBA_SESSION& session) {
  // A screen that showed the preview shows an approximation: the next render draws the picture properly.
  const bool previewed = session.screen != nullptr && session.screen->previewRuns;
  ZOL_TRY(stopPreview(session));
  if (previewed) _onSessionChanged(session);
  session.previewFilter = session.parkedPreviewFilter = nullptr;
  return ZOLERR_OK;
}

ZOLERROR _dsoEnterZoomPanBlock(ORBA_SESSION& session) {
  if (session.previewFilter == nullptr) return ZOLERR_OK;
  ZOL_TRY(onPixelsChanged(session));
  session.parkedPreviewFilter = std::exchange(session.previewFilter, nullptr);
  return ZOLERR_OK;
}

void _dsoExitZoomPanBlock(ORBA_SESSION& session) {
  if (MHA_FILTER* parked = std::exchange(session.parkedPreviewFilter, nullptr)) _dsoActivate(session, parked);
}

ZOLERROR _dsoSynchronizeScreen(ORBA_SCREEN& screen) {
  ORBA_SESSION& session = *screen.session;
  // The canvas is what the screen's own turn and Adjust filter would draw without the effect, in a frame of the
  // same size, so that the preview samples the same pixels as a full render. The effect then sees the picture only.
  const UTIL_RECT frame = intersection(screen.area, screen.bounds());
  UTIL_RECT picture;
  ZOL_TRY(fittedViewport(screen, picture));
  picture = intersection(picture, {0, 0, frame.width, frame.height});
  if (isEmpty(picture)) return ZOLERR_EMPTY_AREA;
  OwnedBitmap canvas;
  ZOL_TRY(qxbitmap_create(frame.width, frame.height, UTIL_COLORMODE_AYUV4444, canvas.receive()));

  const IPLFADJUST_PARAMS view{1, 1, screen.zoomPercent, adjustPan(screen.pan, screen.rotation), screen.sampling};
  const auto rotation = static_cast<IPLFROTATE90_PARAMS>(screen.rotation);
  MHA_FILTER* turn = session.outputRotate.get();
  ZOL_TRY(mha_setParams(turn, &rotation));
  MHA_FILTER* effect = session.previewFilter;
  const int wasEnabled = mha_isEnabled(effect);
  ZOL_TRY(mha_enableFilter(effect, 0));
  ZOL_TRY(mha_enableFilter(turn, screen.rotation != ORBA_ROTATE_NONE));
  const ZOLERROR rendered = renderIntoBitmap(session, *canvas, view, 0, nullptr);
  ZOL_TRY(mha_enableFilter(turn, 0));
  ZOL_TRY(mha_enableFilter(effect, wasEnabled));
  ZOL_TRY(_switchOutputConfigScreen(session, screen));
  ZOL_TRY(rendered);

  const auto [scanline, pixels] = canvas->planes[0];
  uint8_t* const corner = pixels + size_t{scanline} * picture.y + size_t{kWorkingPixelBytes} * picture.x;
  const IPLSRCMEMORY_PARAMS source{picture.width, picture.height, corner, scanline, canvas->colorMode};
  screen.previewCanvas = std::move(canvas);
  screen.previewPicture = picture;
  setBackground(screen.graph->previewSource.get(), session.background);
  return mha_setParams(screen.graph->previewSource.get(), &source);
}

ZOLERROR _dsoStart(ORBA_SCREEN& screen) {
  ORBA_SESSION& session = *screen.session;
  PreviewView view{.screen = screen.turnedSize(),
                   .canvas = screen.turned({screen.previewPicture.width, screen.previewPicture.height}),
                   .zoom = screen.zoom};
  ZOL_TRY(orba_getCurrentImageSize(&session, &view.picture));
  ZOL_TRY(orba_getPan(&screen, &view.panX, &view.panY));

  ScopeGuard goBack([&] { route(screen, false); });
  ZOL_TRY(route(screen, true));
  for (const ORBA_EVENTSUBSCRIPTION& subscriber : session.subscriptions) {
    if (subscriber.onStart != nullptr) ZOL_TRY(subscriber.onStart(&session, view, subscriber.userData));
  }
  goBack.dismiss();
  return ZOLERR_OK;
}

ZOLERROR _dsoStop(ORBA_SCREEN& screen) {
  ZOL_TRY(checkIdle(&screen));
  ZOL_TRY(route(screen, false));
  // A pan is measured against the last render of the screen's own Adjust filter, which sat the preview out.
  ZOL_TRY(IPLSinkMemory_InvalidatePanCache(screen.sink()));
  for (const ORBA_EVENTSUBSCRIPTION& subscriber : screen.session->subscriptions) {
    if (subscriber.onStop != nullptr) ZOL_TRY(subscriber.onStop(screen.session, subscriber.userData));
  }
  return ZOLERR_OK;
}

ZOLERROR stopPreview(ORBA_SESSION& session) {
  ORBA_SCREEN* screen = session.screen;
  if (screen == nullptr) return ZOLERR_OK;
  if (screen->previewRuns) ZOL_TRY(_dsoStop(*screen));
  screen->previewCanvas.reset();
  return ZOLERR_OK;
}

}  // namespace fotoquel
