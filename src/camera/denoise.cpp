#include <cstring>
#include <utility>

#include "camera/frame.h"
#include "camera/settings.h"
#include "fotoquel/analysis/noise_reduction.h"
#include "fotoquel/camera/front_end.h"
#include "fotoquel/session/effects.h"
#include "fotoquel/session/images.h"
#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/owned.h"

extern "C" {
float lboost_exposure = 0.15f;
float lboost_brightness = 0.03f;
float lboost_gamma = 1.8f;
float lboost_dark = 0.5f;
float lboost_light = 0.5f;
float lboost_sensitivity = 80.0f;
float lboost_autolevel = 0.0f;
}

using namespace fotoquel;

namespace android {
namespace {

using OwnedReduction = Owned<QXNOISEREDUCTION, qxnoisereduction_destroy>;
using OwnedNrImage = Owned<QXNOISEREDUCTION_IMAGE, qxnoisereduction_destroyNRImage>;
using Process = ZOLERROR (*)(const QXNOISEREDUCTION*, QXNOISEREDUCTION_IMAGE*);

/// The noise reduction of a frame: still or viewfinder quality, and luma with chroma or chroma alone.
Process processFor(bool viewfinder, bool chromaOnly) {
  if (viewfinder) {
    return chromaOnly ? qxnoisereduction_processViewfinderImageChrominance : qxnoisereduction_processViewfinderImage;
  }
  return chromaOnly ? qxnoisereduction_processImageChrominance : qxnoisereduction_processImage;
}

bool chromaOnlyWanted() {
  PropertyValue value;
  return !readProperty("persist.camera.pp.denoise", value) || numberOf(value) != 0;
}

/// Copies the frame into the object's image, denoises that and copies it back. A failure leaves the frame as it is.
ZOLERROR denoise(QVD_PP& pp, unsigned char* buffer, const postproc_data_type& frame, int level) {
  if (buffer == nullptr || frame.vuOffset < 0) return ZOLERR_BAD_ARGUMENT;
  const int32_t width = frame.width, height = frame.height;
  if (beyondImageLimit(kQvdTag, "postProcess, size", width, height)) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(createFrameImage(width, height, &pp.image));
  uint8_t* const pixels = pp.image->buffer->data;
  const size_t lumaBytes = sizeProduct(width, height), chromaBytes = lumaBytes / 2;
  std::memcpy(pixels, buffer, lumaBytes);
  std::memcpy(pixels + lumaBytes, buffer + frame.vuOffset, chromaBytes);
  ZOL_TRY(orba_newSessionWithRaw(pp.image, &pp.session));

  OwnedNrImage nrImage;
  OwnedReduction reduction;
  ZOL_TRY(qxnoisereduction_createNRImageFromYVU420SPBuffer(pixels, width, height, nrImage.receive()));
  ZOL_TRY(qxnoisereduction_create(reduction.receive()));
  __android_log_print(ANDROID_LOG_DEBUG, kQvdTag, "postProcess,  denoise level:%d", level);
  // A negative level passes as the unsigned number it reads as, which the noise reduction takes for its strongest.
  ZOL_TRY(qxnoisereduction_setLevel(reduction.get(), static_cast<uint32_t>(level)));
  const bool chromaOnly = chromaOnlyWanted();
  __android_log_print(ANDROID_LOG_DEBUG, kQvdTag, "postProcess, denoiseCbcr:%d", chromaOnly ? 1 : 0);

  const bool viewfinder = frame.bActionScreen != 0;
  const int step = viewfinder ? KPI_STEP_VIEWFINDER_DENOISE : KPI_STEP_STILL_DENOISE;
  pp.KPI_start(step);
  ZOL_TRY(processFor(viewfinder, chromaOnly)(reduction.get(), nrImage.get()));
  pp.KPI_done(step);
  reduction.reset();
  ZOL_TRY(qxnoisereduction_setYVU420SPBufferFromNRImage(nrImage.get(), pixels));
  nrImage.reset();
  pp.KPI_done(KPI_STEP_POST_PROCESS);

  std::memcpy(buffer, pixels, lumaBytes);
  std::memcpy(buffer + frame.vuOffset, pixels + lumaBytes, chromaBytes);
  return ZOLERR_OK;
}

}  // namespace

void QVD_PP::postProcess(unsigned char* buffer, postproc_data_type* data) {
  __android_log_print(ANDROID_LOG_DEBUG, kQvdTag, "postProcess E");
  if (data == nullptr) return;
  const int isoThreshold = propertyNumberOr("postprocess.iso_midband", "800");
  const int level = propertyNumberOr("postprocess.denoise_level", "5");
  __android_log_print(ANDROID_LOG_DEBUG, kQvdTag,
                      "postProcess, bActionScreen:%d, isoValue:%d, prop_iso_midband_i:%d, bUseNoise:%d, "
                      "bUseBoost:%d, flashTorched %d",
                      data->bActionScreen != 0 ? 1 : 0, data->isoValue, isoThreshold, bUseNoise, bUseBoost,
                      data->flashTorched != 0 ? 1 : 0);
  __android_log_print(ANDROID_LOG_DEBUG, kQvdTag, "%s @ handleRawPicture: iso-value = %d", "POST-PROCESS",
                      data->isoValue);
  KPI_start(KPI_STEP_POST_PROCESS);
  // The switches of setParameters are only logged: a frame above the threshold is always denoised, never boosted.
  bUseNoise = 1;
  bUseBoost = 0;
  if (data->isoValue > isoThreshold && data->width > 0 && data->height > 0) denoise(*this, buffer, *data, level);
  orba_destroySession(std::exchange(session, nullptr));
  orba_destroyImage(std::exchange(image, nullptr));
}

ZOLERROR QVD_PP::qvd_LightBoost(unsigned int) {
  // An effect whose setting fails stays open, so that the caller can see it and set it again.
  orba_beginExposure(session);
  ZOL_TRY(orba_setExposureMode(session, ORBA_EXPOSURE_GAIN));
  ZOL_TRY(orba_setExposure(session, lboost_exposure));
  orba_endExposure(session);
  orba_beginBrightness(session);
  ZOL_TRY(orba_setBrightness(session, lboost_brightness));
  orba_endBrightness(session);
  ZOL_TRY(orba_beginLocalBoost(session));
  const ZOLERROR result =
      orba_setLocalBoost(session, &lboost_gamma, &lboost_dark, &lboost_light, &lboost_sensitivity, nullptr);
  ZOL_TRY(result);
  orba_endLocalBoost(session);
  return result;
}

}  // namespace android
