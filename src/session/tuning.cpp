/*
 * Applies a caller's choices between speed and quality to a session, its source and its screens,
 * and names the library's version. Block shifts, render quality and sampling are kept in the
 * session, while decoding choices travel through baseapi_getVoskelSource to the JPEG source and on
 * to its main or thumbnail decoder. Setters that touch a render's inputs first make sure that no
 * render has steps left. Where the picture has to be drawn again they end in _onSessionChanged, or
 * in onPixelsChanged if the preview's cached pixels are stale as well.
 */
#include "fotoquel/session/tuning.h"

#include "session/screen/screen.h"
#include "session/session.h"
#include "session/sources/source.h"

using namespace fotoquel;

namespace {

// Shifts are powers of two, so a block measures from 8 to 1024 pixels along each side.
constexpr int32_t kMinBlockShift = 3;
constexpr int32_t kMaxBlockShift = 10;

// A block must be one MCU high and at least one wide.
constexpr struct {
  ORBA_COLORSPACING spacing;
  UTIL_POINT mcuShifts;
  // Chosen so that each preferred block covers 2048 pixels: 256 by 8 for the first three rows, 128
  // by 16 for YUV420.
  int32_t preferredShiftX;
} kBlockShapes[] = {{ORBA_COLORSPACING_YUV400, {3, 3}, 8},
                    {ORBA_COLORSPACING_YUV444, {3, 3}, 8},
                    {ORBA_COLORSPACING_YUV422, {4, 3}, 8},
                    {ORBA_COLORSPACING_YUV420, {4, 4}, 7}};

// Whatever is neither fast nor fastest becomes the best mode, so callers reject modes out of range
// beforehand.
uint32_t coefficientMode(uint32_t mode) {
  if (mode == ORBA_DECODE_FASTEST) return VOSKEL_DECODEMODE_FASTEST;
  return mode == ORBA_DECODE_FAST ? VOSKEL_DECODEMODE_FAST : VOSKEL_DECODEMODE_BEST;
}

// Null both for a source that isn't a JPEG one and for a JPEG without a thumbnail decoder; callers
// that must tell them apart look for the source first.
VOSKEL_DECODER* thumbnailDecoder(const ORBA_SESSION& session) {
  QXSESSIONSOURCEVOSKEL* jpeg = baseapi_getVoskelSource(session);
  return jpeg != nullptr ? qxsessionsourcevoskel_getInternalDrelHandle(jpeg)->thumbnailDecoder : nullptr;
}

}  // namespace

const char ORBA_IDENTIFIER[] = "FOTOQUEL 5.3.0.0";

const char* orba_getVersion(void) { return "5.3"; }

const char* orba_uthGetProductIdentifier(void) { return "5.3.0.0"; }

ZOLERROR orba_uthSetRenderBlockSize(ORBA_SESSION* session, int32_t shiftX, int32_t shiftY) {
  if (std::min(shiftX, shiftY) < kMinBlockShift || std::max(shiftX, shiftY) > kMaxBlockShift)
    return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(session));
  const UTIL_POINT shifts{shiftX, shiftY};
  // The exchange stores the new shifts and yields the old ones, so setting the same size twice
  // doesn't cause a redraw.
  if (std::exchange(session->blockShifts, shifts) != shifts) _onSessionChanged(*session);
  return ZOLERR_OK;
}

ZOLERROR orba_uthSetRenderQuality(ORBA_SESSION* session, int32_t quality) {
  if (quality < ORBA_QUALITY_FAST || quality > ORBA_QUALITY_BEST) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(session));
  // Carries the distance from the fastest quality over to the render options, which works only
  // while both sets of constants rise in the same steps.
  const int32_t options = IPL_RENDER_FAST + (quality - ORBA_QUALITY_FAST);
  return std::exchange(session->renderOptions, options) != options ? onPixelsChanged(*session) : ZOLERR_OK;
}

ZOLERROR orba_uthSetSamplingMode(ORBA_SESSION* session, int32_t mode) {
  if (session == nullptr || (mode != ORBA_SAMPLING_FOUR_POINTS && mode != ORBA_SAMPLING_BILINEAR))
    return ZOLERR_BAD_ARGUMENT;
  session->sampling = mode == ORBA_SAMPLING_BILINEAR ? IPLFADJUST_SAMPLE_BILINEAR : IPLFADJUST_SAMPLE_FOUR_POINTS;
  return ZOLERR_OK;
}

ZOLERROR orba_uthSetJpegColorspacing(ORBA_SESSION* session, ORBA_COLORSPACING spacing) {
  ZOL_TRY(checkIdle(session));
  for (const auto& shape : kBlockShapes) {
    if (shape.spacing != spacing) continue;
    session->jpeg.spacing = spacing;
    // The width may be any number of MCUs but the height exactly one. For YUV420, shifts of (5, 4)
    // are kept, while (8, 3) fail on the height and become (7, 4). A spacing that isn't in the
    // table changes nothing.
    const bool suits = session->blockShifts.x >= shape.mcuShifts.x && session->blockShifts.y == shape.mcuShifts.y;
    return suits ? ZOLERR_OK : orba_uthSetRenderBlockSize(session, shape.preferredShiftX, shape.mcuShifts.y);
  }
  return ZOLERR_BAD_ARGUMENT;
}

ZOLERROR orba_uthSetPrefetchFlag(ORBA_SESSION* session, int flag) {
  ZOL_TRY(checkIdle(session));
  // The setting belongs to the source, so a source that doesn't offer it, such as one over an
  // image or a bitmap, gives ZOLERR_WRONG_STATE.
  const auto* settings = sourceInterface<QXDECODERSETTINGS_PREFETCH>(*session, QXDECODERSETTINGS_PREFETCH_IID);
  if (settings == nullptr) return ZOLERR_WRONG_STATE;
  ZOL_TRY(qxdecodersettingsprefetch_enable(settings, flag));
  _onSessionChanged(*session);
  return ZOLERR_OK;
}

ZOLERROR orba_uthSetVoskelCacheSize(ORBA_SESSION* session, uint16_t kilobytes) {
  ZOL_TRY(checkIdle(session));
  QXSESSIONSOURCEVOSKEL* jpeg = baseapi_getVoskelSource(*session);
  return jpeg != nullptr ? qxsessionsourcevoskel_setCacheSize(jpeg, kilobytes) : ZOLERR_WRONG_STATE;
}

ZOLERROR orba_uthSetJpegDecodeMode(ORBA_SESSION* session, uint32_t mode) {
  ZOL_TRY(checkIdle(session));
  QXSESSIONSOURCEVOSKEL* jpeg = baseapi_getVoskelSource(*session);
  if (jpeg == nullptr) return ZOLERR_WRONG_STATE;
  if (mode > ORBA_DECODE_FASTEST) return ZOLERR_BAD_ARGUMENT;

  // Every mode but the best reads from the thumbnail, if there is one. The switch is made only
  // when it changes something, and thumbnailMode follows only once the source has accepted it.
  const bool wantsThumbnail = mode != ORBA_DECODE_BEST;
  const bool usesThumbnail = qxsessionsourcevoskel_getInternalDrelHandle(jpeg)->useThumbnail != 0;
  if (thumbnailDecoder(*session) != nullptr && wantsThumbnail != usesThumbnail) {
    ZOL_TRY(qxsessionsourcevoskel_setUseThumbnail(jpeg, wantsThumbnail));
    session->thumbnailMode = wantsThumbnail;
  }
  // The main decoder gets the mode even while the thumbnail is in use.
  setJpegDecodeMode(*jpeg, coefficientMode(mode));
  return onPixelsChanged(*session);
}

ZOLERROR orba_uthSetDrelDecodeMode(ORBA_SESSION* session, uint32_t mode) {
  ZOL_TRY(checkIdle(session));
  VOSKEL_DECODER* thumbnail = thumbnailDecoder(*session);
  // Without a thumbnail decoder there is nothing to set, and that is no error.
  if (thumbnail == nullptr) return ZOLERR_OK;
  if (mode > ORBA_DECODE_FASTEST) return ZOLERR_BAD_ARGUMENT;
  // The one step on the decoder whose result is checked, so it goes first: if it fails, the cache
  // and the decode mode are still untouched.
  ZOL_TRY(voskel_setSubsamplingMode(thumbnail,
                                    mode >= ORBA_DECODE_FAST ? VOSKEL_SUBSAMPLING_FAST : VOSKEL_SUBSAMPLING_BEST));
  forgetDecodedBlocks(thumbnail);
  voskel_setDecodeMode(thumbnail, coefficientMode(mode));
  return onPixelsChanged(*session);
}

ZOLERROR orba_uthDisableDSO(ORBA_SESSION* session) {
  ZOL_TRY(checkIdle(session));
  // The preview has to be taken down before the flag is set; if that fails, previewDisabled keeps
  // its value.
  ZOL_TRY(_dsoDeactivate(*session));
  session->previewDisabled = true;
  return ZOLERR_OK;
}

ZOLERROR orba_uthSetPanCacheStatus(ORBA_SCREEN* screen, int enable) {
  ZOL_TRY(checkIdle(screen));
  return IPLSinkMemory_SetPanCacheStatus(screen->sink(), enable);
}

ZOLERROR orba_uthGetPanCacheStatus(const ORBA_SCREEN* screen, int* usable) {
  // Reading asks only for a live screen, where the setter above goes through checkIdle.
  if (!isLive(screen) || usable == nullptr) return ZOLERR_BAD_ARGUMENT;
  return IPLSinkMemory_GetPanCacheStatus(screen->sink(), usable);
}
