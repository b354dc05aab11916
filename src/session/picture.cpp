// Questions and settings about a session's picture as a whole.
#include "fotoquel/codec/formats.h"
#include "session/screen/screen.h"
#include "session/session.h"

using namespace fotoquel;

namespace {

ZOLERROR measure(MHA_STREAM* stream, const MHA_FILTER* filter, UTIL_SIZE& size) {
  ZOL_TRY(mha_updateScales(stream));
  UTIL_RECT viewport;
  mha_getViewport(filter, &viewport);
  size = {viewport.width, viewport.height};
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR orba_getSourceImageSize(ORBA_SESSION* session, UTIL_SIZE* size) {
  if (size == nullptr) return ZOLERR_BAD_ARGUMENT;
  *size = {};
  ZOL_TRY(checkIdle(session));
  MHA_STREAM* source = session->sourceStreams.trunk();
  return measure(source, mha_getEndFilter(source), *size);
}

ZOLERROR orba_getCurrentImageSize(ORBA_SESSION* session, UTIL_SIZE* size) {
  if (size == nullptr) return ZOLERR_BAD_ARGUMENT;
  *size = {};
  ZOL_TRY(checkIdle(session));
  return measure(session->userStream.get(), session->lastBridge.get(), *size);
}

ZOLERROR orba_setSourceImageIndex(ORBA_SESSION* session, QXSTREAM* tags) {
  if (tags == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(session));
  QXSESSIONSOURCEVOSKEL* jpeg = baseapi_getVoskelSource(*session);
  return jpeg != nullptr ? qxsessionsourcevoskel_setKorvexIndex(jpeg, tags) : ZOLERR_BAD_SIZE;
}

ZOLERROR orba_setGifFrame(ORBA_SESSION* session, uint32_t frame, uint32_t* delay) {
  if (delay == nullptr) return ZOLERR_BAD_ARGUMENT;
  *delay = 0;
  ZOL_TRY(checkIdle(session));
  void* gif = nullptr;
  ZOL_TRY(qxsessionsource_interfaceContext(session->input.source.get(), GIF_DECODER_IID, &gif));
  ZOL_TRY(qxgif_setFrame(static_cast<QXGIF*>(gif), frame, delay));
  // Another frame is another picture, which the effects analyse anew.
  return onSourceChanged(*session);
}

ZOLERROR orba_setBackgroundColor(ORBA_SESSION* session, ORBA_COLOR color) {
  ZOL_TRY(checkIdle(session));
  session->background = color;
  return onPixelsChanged(*session);
}

ZOLERROR orba_blendBackgroundColor(ORBA_SESSION* session, int enable) {
  ZOL_TRY(checkIdle(session));
  ZOL_TRY(qxsessionsource_setBackgroundBlendingMode(session->input.source.get(), enable != 0));
  session->blendsBackground = enable != 0;
  return onPixelsChanged(*session);
}

ZOLERROR orba_signalSessionEvent(ORBA_SESSION* session, int32_t event) {
  ZOL_TRY(checkIdle(session));
  if (event == ORBA_EVENT_SOURCE_CHANGED) return onSourceChanged(*session);
  if (event != ORBA_EVENT_EFFECT_CHANGED) return ZOLERR_BAD_ARGUMENT;
  reanalyzeNewestEffect(*session, IPLFILTER_ANALYZE_ON_EVENT);
  return onPixelsChanged(*session);
}
