/*
 * Passes pictures on to HDR or enhancement processing, sets two switches from the camera
 * parameters and logs how long processing steps take. Picture details arrive as an untyped
 * pointer, which each handler casts to the type its processing expects. The timing flag and the
 * table of times are global, so all objects share them. Every construction reads the flag's
 * property anew, and KPI_start must precede KPI_done for the same step.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "camera/capture.h"
#include "camera/settings.h"
#include "fotoquel/session/images.h"

extern "C" {
uint8_t KPI_pp_enable = 0;
KPI_TIMESTAMP timestamp[KPI_STEP_COUNT] = {};
char KPI_pp_name[KPI_STEP_COUNT][KPI_NAME_SIZE] = {"DN SNAPSHOT MAINIMAGE", "DN SNAPSHOT POSTVIEW",
                                                   "PP SNAPSHOT TOTAL"};
}

using namespace fotoquel;

namespace android {
namespace {

// A missing key counts as off, and so does any value but exactly "on", such as "ON" or "1".
bool isOn(const CameraParameters& params, const char* key) {
  const char* value = params.get(key);
  return value != nullptr && std::strcmp(value, "on") == 0;
}

bool isTimedStep(int step) { return step >= 0 && step < KPI_STEP_COUNT; }

// Relaxed order is enough, as the flag publishes no other data.
bool timingOn() { return std::atomic_ref(KPI_pp_enable).load(std::memory_order_relaxed) != 0; }

}  // namespace

QVD_PP::QVD_PP() {
  __android_log_print(ANDROID_LOG_DEBUG, kQvdTag, "QVD_PP::QVD_PP()");
  // Objects may be made on several threads at once.
  std::atomic_ref(KPI_pp_enable).store(propertyNumber("persist.camera.pp.kpi") > 0 ? 1 : 0, std::memory_order_relaxed);
}

QVD_PP::~QVD_PP() {
  __android_log_print(ANDROID_LOG_DEBUG, kQvdTag, "QVD_PP::~QVD_PP()");
  bUseBoost = bUseNoise = 0;
  orba_destroySession(std::exchange(session, nullptr));
  orba_destroyImage(std::exchange(image, nullptr));
  releaseCaptureBegunBy(this);
}

// The cast is unchecked, so data must point to an hdr_data_type; null is logged and otherwise
// ignored.
void QVD_PP::handleHDRPicture(unsigned char* buffer, void* data) {
  __android_log_print(ANDROID_LOG_DEBUG, kQvdTag, "QVD_PP::handleHDRPicture() data %p", data);
  if (data != nullptr) processHDRPicture(buffer, static_cast<hdr_data_type*>(data));
}

void QVD_PP::handleAutoEnhance(unsigned char* buffer, void* data) {
  __android_log_print(ANDROID_LOG_DEBUG, kQvdTag, "QVD_PP::handleAutoEnhance() data %p", data);
  if (data != nullptr) postProcess(buffer, static_cast<postproc_data_type*>(data));
}

void QVD_PP::setParameters(CameraParameters params) {
  bUseBoost = isOn(params, "postproc-enable-imboost") ? 1 : 0;
  bUseNoise = isOn(params, "postproc-enable-denoise") ? 1 : 0;
}

void QVD_PP::KPI_start(int step) {
  if (timingOn() && isTimedStep(step)) gettimeofday(&timestamp[step].start, nullptr);
}

void QVD_PP::KPI_done(int step) {
  if (!timingOn() || !isTimedStep(step)) return;
  KPI_TIMESTAMP& times = timestamp[step];
  gettimeofday(&times.end, nullptr);
  const int64_t seconds = static_cast<int64_t>(times.end.tv_sec) - times.start.tv_sec;
  // This is negative when the end falls earlier within its second, and the sum below evens it out:
  // 1.900000 s to 2.100000 s gives 1 * 1000 - 800000 / 1000 = 200 ms.
  const auto microseconds = static_cast<int32_t>(times.end.tv_usec - times.start.tv_usec);
  const long long milliseconds = seconds * 1000 + microseconds / 1000;
  __android_log_print(ANDROID_LOG_DEBUG, kQvdTag, "Camera KPI [%s] TIME: %lld ms.\n", KPI_pp_name[step], milliseconds);
}

}  // namespace android
