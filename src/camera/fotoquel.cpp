#include <cstdlib>
#include <utility>

#include "camera/capture.h"
#include "camera/settings.h"
#include "fotoquel/camera/tone.h"
#include "fotoquel/foundation/memory.h"

using namespace fotoquel;

namespace android {

void FotoquelBase::handleHDRPicture(unsigned char*, void*) {}
void FotoquelBase::handleAutoEnhance(unsigned char*, void*) {}
// The camera service's interface takes the parameters by value, and the platform's map has no move.
void FotoquelBase::setParameters(CameraParameters) {}  // NOLINT(performance-unnecessary-value-param)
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

void Fotoquel::setParameters(CameraParameters params) {  // NOLINT(performance-unnecessary-value-param)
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
  // The tone steps read the capture's state too, so the turn lasts to their end.
  const CaptureTurn turn(implementation_);
  if (!turn.granted()) {
    if (implementation_ != nullptr) refuseHdrRequest(data);
    __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "Fotoquel::handleHDRPicture() X");
    return;
  }
  pictureWritten = {0, 0};
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "do HDR");
  implementation_->handleHDRPicture(buffer, data);
  __android_log_print(ANDROID_LOG_DEBUG, kFotoquelTag, "Fotoquel::handleHDRPicture() X");

  // The tone steps follow a picture that the request wrote, and a request that wrote none leaves the buffer alone.
  const auto* request = static_cast<const hdr_data_type*>(data);
  if (request == nullptr || request->mode == HDR_MODE_ADD_EXPOSURE || (nocontrast && !dotr)) return;
  const UTIL_SIZE size = std::exchange(pictureWritten, UTIL_SIZE{0, 0});
  // A postview that was not written leaves no verdict for the full picture.
  if (request->mode == HDR_MODE_POSTVIEW) {
    lowlightEnable = size.width > 0 ? lowlightDetection(buffer, size.width, size.height) : 0;
  }
  if (size.width == 0) return;
  __android_log_print(ANDROID_LOG_INFO, kFotoquelTag, "[HDR] ToneCurve => %dx%d\n", size.width, size.height);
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
