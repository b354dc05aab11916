#include <cstdlib>

#include "camera/capture.h"
#include "camera/settings.h"
#include "fotoquel/camera/tone.h"
#include "fotoquel/foundation/memory.h"

using namespace fotoquel;

namespace android {
namespace {

/// The size that the tone steps work on: the postview's, or that of the full render. Empty when there is nothing
/// known to have been written at that size.
UTIL_SIZE toneSize(const unsigned char* buffer, const hdr_data_type& request) {
  const bool postview = request.mode == HDR_MODE_POSTVIEW;
  const UTIL_SIZE size = postview ? UTIL_SIZE{request.postviewWidth, request.postviewHeight}
                                  : UTIL_SIZE{request.outWidth, request.outHeight};
  const bool fitsPicture = postview || (size.width <= request.pictureWidth && size.height <= request.pictureHeight);
  if (buffer == nullptr || size.width < 1 || size.height < 1 || !fitsPicture) return {};
  return size;
}

}  // namespace

void FotoquelBase::handleHDRPicture(unsigned char*, void*) {}
void FotoquelBase::handleAutoEnhance(unsigned char*, void*) {}
void FotoquelBase::setParameters(CameraParameters) {}
void* FotoquelBase::operator new(size_t size) noexcept { return oslmem_alloc(size); }
void FotoquelBase::operator delete(void* object) noexcept { oslmem_free(object); }

Fotoquel::Fotoquel() {
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "Fotoquel::Fotoquel()");
  implementation_ = new QVD_PP();
}

Fotoquel::~Fotoquel() {
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "Fotoquel::~Fotoquel()");
  delete implementation_;
}

void Fotoquel::setParameters(CameraParameters params) {
  if (implementation_ != nullptr) implementation_->setParameters(params);
}

void Fotoquel::handleAutoEnhance(unsigned char* buffer, void* data) {
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "Fotoquel::handleAutoEnhance()");
  if (implementation_ != nullptr) implementation_->handleAutoEnhance(buffer, data);
}

void Fotoquel::handleHDRPicture(unsigned char* buffer, void* data) {
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "Fotoquel::handleHDRPicture() E");
  const bool dotr = propertyNumber("persist.camera.hdr.dotr") == 1;
  const bool nocontrast = propertyNumber("persist.camera.hdr.nocontrast") == 1;
  if (implementation_ != nullptr) {
    __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "do HDR");
    implementation_->handleHDRPicture(buffer, data);
  }
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "Fotoquel::handleHDRPicture() X");

  // The tone steps follow every render, failed or not, but only over a size that fits the buffer.
  const auto* request = static_cast<const hdr_data_type*>(data);
  if (request == nullptr || request->mode == HDR_MODE_ADD_EXPOSURE || (nocontrast && !dotr)) return;
  const UTIL_SIZE size = toneSize(buffer, *request);
  if (size.width == 0) return;
  if (request->mode == HDR_MODE_POSTVIEW) lowlightEnable = lowlightDetection(buffer, size.width, size.height);
  __android_log_print(ANDROID_LOG_INFO, kFotoquelTag, "[HDR] ToneCurve => %dx%d\n", size.width, size.height);
  if (implementation_ == nullptr) return;
  if (dotr && lowlightEnable != 0) handleLowlight(buffer, size.width, size.height);
  if (!nocontrast) handleContrastEnhance(buffer, size.width, size.height);
}

void Fotoquel::handleContrastEnhance(unsigned char* luma, int width, int height) {
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "[VELTA] E handleContrastEnhance:Contrast Enhancement");
  contrastAutoEnhance(luma, width, height);
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "[VELTA] X handleContrastEnhance:Contrast Enhancement");
}

void Fotoquel::handleLowlight(unsigned char* buffer, int width, int height) {
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "[VELTA] E handleLowlight:TR for low light");
  real_lowlight(buffer, width, height);
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "[VELTA] X handleLowlight:TR for low light");
}

}  // namespace android
