#include "fotoquel/camera/hdr_capture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "camera/capture.h"
#include "camera/frame.h"
#include "camera/settings.h"
#include "fotoquel/session/images.h"
#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/try.h"

extern "C" {
HDR_EXTENDED_OPTIONS hdrEXOptions = {5, QXHDR2_LIGHT_LINEAR};
ZOLIMAGE* qvdHDRSrcImage[HDR_EXPOSURE_COUNT] = {};
uint8_t* qvdHDRSrcImagePixelData[HDR_EXPOSURE_COUNT] = {};
QXHDR2* pHdrObject = nullptr;
ZOLIMAGE* qvdHDRPostviewImage = nullptr;
ZOLIMAGE* qvdOutputImage = nullptr;
ORBA_SESSION* qvdOutputSession = nullptr;
}

namespace fotoquel {

int32_t lowlightEnable = 0;
UTIL_SIZE pictureWritten = {0, 0};

namespace {

constexpr int kDebug = ANDROID_LOG_DEBUG, kInfo = ANDROID_LOG_INFO, kError = ANDROID_LOG_ERROR;

// The fusion's own size serves for the full picture unless it lost more than a tenth of a side to the shifts.
constexpr double kLeastRenderShare = 0.9;
constexpr int kRenderMultiple = 16;  // The full picture's sides are multiples of this.
constexpr size_t kDebugMarkBytes = 40;

// The object whose capture is in progress, or that has a call at the state; null when none has. Every other variable
// of the capture is touched only within the owner's turn, which this orders after the previous owner's.
constinit std::atomic<const android::FotoquelBase*> captureOwner{nullptr};
int turnDepth = 0;  // The owner's turns in progress.

int rawIndex = 0;             // The slot of the next exposure.
bool outputInBuffer = false;  // Whether qvdOutputImage is the camera's buffer of the full picture.

/// An image over a camera frame whose chroma follows its luma, read in place. Its buffer record holds the camera's
/// pixels until the capture is released, which takes them back before the image goes.
ZOLERROR createImageOver(uint8_t* frame, int32_t width, int32_t height, ZOLIMAGE** image) {
  UTIL_BUFFER* pixels = nullptr;
  ZOL_TRY(orba_createBuffer(0, &pixels));
  const uint64_t lumaBytes = sizeProduct(width, height);
  *pixels = {static_cast<uint32_t>(lumaBytes * orba_pixelBitSize(UTIL_COLORMODE_YVU420SP) / 8), frame};
  const ZOLERROR result = orba_createImage(pixels, width, height, frameScanline(width), UTIL_COLORMODE_YVU420SP, image);
  if (ZOL_FAILED(result)) {
    pixels->data = nullptr;
    orba_destroyBuffer(pixels);
  }
  return result;
}

/// The bytes of a frame whose chroma follows its luma.
size_t frameBytes(const ZOLIMAGE& image) {
  const uint64_t luma = sizeProduct(image.width, image.height);
  return static_cast<size_t>(luma + luma / 2);
}

void releaseCapture() {
  __android_log_print(kInfo, kQvdTag, "[HDR] @ handleHDRPicture: ESC_HDR_PROCESS");
  // The fusion object reads the exposures through sessions of its own, so it goes before them.
  if (pHdrObject != nullptr) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: destroy pHdrObject");
    qxhdr2_destroy(std::exchange(pHdrObject, nullptr));
  }
  for (int slot = 0; slot < HDR_EXPOSURE_COUNT; ++slot) {
    ZOLIMAGE*& image = qvdHDRSrcImage[slot];
    if (image == nullptr) continue;
    __android_log_print(kDebug, kQvdTag,
                        "[HDR] @ handleHDRPicture: destroy qvdHDRSrcImage[%d] = %p, SrcBuffer.data: %p", slot,
                        static_cast<void*>(image), static_cast<void*>(image->buffer->data));
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: qvdHDRSrcImage[%d]->pixel = %p", slot,
                        static_cast<void*>(image->buffer));
    // An exposure read in place hands the camera's buffer back, so that its image frees only what it allocated.
    image->buffer->data = std::exchange(qvdHDRSrcImagePixelData[slot], nullptr);
    orba_destroyImage(std::exchange(image, nullptr));
  }
  if (qvdOutputSession != nullptr) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: destroy qvdOutputSession");
    orba_destroySession(std::exchange(qvdOutputSession, nullptr));
  }
  if (qvdHDRPostviewImage != nullptr) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: destroy qvdHDRPostviewImage");
    orba_destroyImage(std::exchange(qvdHDRPostviewImage, nullptr));
  }
  if (qvdOutputImage != nullptr) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: destroy qvdOutputImage");
    if (std::exchange(outputInBuffer, false)) qvdOutputImage->buffer->data = nullptr;
    orba_destroyImage(std::exchange(qvdOutputImage, nullptr));
  }
  rawIndex = 0;
}

bool captureInProgress() {
  return std::ranges::any_of(qvdHDRSrcImage, [](const ZOLIMAGE* image) { return image != nullptr; }) ||
         pHdrObject != nullptr || qvdHDRPostviewImage != nullptr || qvdOutputImage != nullptr;
}

ZOLERROR setExtendedOptions(QXHDR2* hdr) {
  __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: texturelevels %d lightmodel %d",
                      hdrEXOptions.textureLevels, hdrEXOptions.lightModel);
  const ZOLERROR result = qxhdr2_setExtendedOptions(hdr, static_cast<uint32_t>(hdrEXOptions.textureLevels),
                                                    static_cast<uint32_t>(hdrEXOptions.lightModel));
  if (ZOL_FAILED(result)) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: set extended options failed, res: %d", result);
  }
  return result;
}

/// Stores the frame as the next exposure. A capture whose three exposures are in, or that has passed its postview,
/// has been abandoned: its successor begins afresh.
void addExposure(unsigned char* buffer, const android::hdr_data_type& request) {
  const int32_t width = request.pictureWidth, height = request.pictureHeight;
  __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: Picture size %d x %d", width, height);
  if (beyondImageLimit(kQvdTag, "[HDR] @ handleHDRPicture: picture size", width, height)) return releaseCapture();
  if (rawIndex >= HDR_EXPOSURE_COUNT || qvdHDRSrcImage[rawIndex] != nullptr) releaseCapture();
  const int slot = rawIndex++;
  __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: RawIndex: %d", slot);

  ZOLERROR result = buffer != nullptr && request.vuOffset >= 0 ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT;
  const uint64_t lumaBytes = sizeProduct(width, height);
  const bool inPlace = static_cast<uint64_t>(request.vuOffset) == lumaBytes;
  if (result == ZOLERR_OK) {
    result = inPlace ? createImageOver(buffer, width, height, &qvdHDRSrcImage[slot])
                     : createFrameImage(width, height, &qvdHDRSrcImage[slot]);
  }
  if (ZOL_FAILED(result)) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: create image failed, res: %d", result);
    releaseCapture();
    return;
  }
  if (inPlace) return;
  __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: discontinuous yuv, copy");
  uint8_t* pixels = qvdHDRSrcImage[slot]->buffer->data;
  qvdHDRSrcImagePixelData[slot] = pixels;
  std::memcpy(pixels, buffer, lumaBytes);
  std::memcpy(pixels + lumaBytes, buffer + request.vuOffset, lumaBytes / 2);
}

/// The fusion object, made on the first call; on failure the capture is released.
QXHDR2* fusionOf(android::QVD_PP& owner) {
  QXHDR2* hdr = nullptr;
  // Its -1 for want of exposures is no success either.
  const ZOLERROR result = owner.getHdrObject(&hdr);
  if (result == ZOLERR_OK) return hdr;
  __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: create HdrObject failed, res: %d", result);
  releaseCapture();
  return nullptr;
}

/// The image of a fused picture: over the camera's buffer when one is given, else of its own.
ZOLERROR createResultImage(int32_t width, int32_t height, uint8_t* buffer, ZOLIMAGE** image) {
  const ZOLERROR result =
      buffer != nullptr ? createImageOver(buffer, width, height, image) : createFrameImage(width, height, image);
  if (ZOL_FAILED(result)) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: create output image failed, res: %d", result);
  }
  return result;
}

/// Whether a picture of `size` written from `buffer` would overlap the image's pixels.
bool overlaps(const ZOLIMAGE& image, const uint8_t* buffer, UTIL_SIZE size) {
  const auto start = reinterpret_cast<uintptr_t>(buffer);
  const uint64_t luma = sizeProduct(size.width, size.height);
  const uintptr_t end = start + static_cast<uintptr_t>(luma + luma / 2);
  const auto pixels = reinterpret_cast<uintptr_t>(image.buffer->data);
  return pixels < end && start < pixels + frameBytes(image);
}

/// Whether a picture of `size` written from `buffer` would overlap an exposure, which the render reads to its end.
bool overlapsExposure(const uint8_t* buffer, UTIL_SIZE size) {
  return std::ranges::any_of(qvdHDRSrcImage,
                             [&](const ZOLIMAGE* image) { return image != nullptr && overlaps(*image, buffer, size); });
}

/// Gives each exposure read in place in the bytes that a picture of `size` will take from `buffer` pixels of its own,
/// so that the postview can go there and the full render still reads the exposure. This can be done only before the
/// fusion is made, whose sessions read the exposures where they then lie; later, such a postview is refused.
ZOLERROR moveExposuresOutOf(const uint8_t* buffer, UTIL_SIZE size) {
  for (int slot = 0; slot < HDR_EXPOSURE_COUNT; ++slot) {
    ZOLIMAGE*& image = qvdHDRSrcImage[slot];
    if (image == nullptr || !overlaps(*image, buffer, size)) continue;
    if (pHdrObject != nullptr) {
      __android_log_print(kError, kQvdTag, "[HDR] @ handleHDRPicture: postview buffer holds exposure %d, refused",
                          slot);
      return ZOLERR_NOT_ALLOWED;
    }
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: postview buffer holds exposure %d, copy", slot);
    ZOLIMAGE* copy = nullptr;
    ZOL_TRY(createFrameImage(image->width, image->height, &copy));
    std::memcpy(copy->buffer->data, image->buffer->data, frameBytes(*image));
    image->buffer->data = nullptr;  // The camera's.
    orba_destroyImage(std::exchange(image, copy));
    qvdHDRSrcImagePixelData[slot] = copy->buffer->data;
  }
  return ZOLERR_OK;
}

/// Writes the postview into the buffer, its chroma behind its luma. A postview that cannot be made, or written where
/// it is asked for, costs the postview alone: the capture stays for the full picture.
void renderPostview(android::QVD_PP& owner, unsigned char* buffer, const android::hdr_data_type& request) {
  rawIndex = 0;
  const UTIL_SIZE size{request.postviewWidth, request.postviewHeight};
  __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: Postview size %d x %d", size.width, size.height);
  if (beyondImageLimit(kQvdTag, "[HDR] @ handleHDRPicture: postview size", size.width, size.height)) return;
  orba_destroyImage(std::exchange(qvdHDRPostviewImage, nullptr));
  if (ZOL_FAILED(createResultImage(size.width, size.height, nullptr, &qvdHDRPostviewImage))) return;
  if (buffer != nullptr && ZOL_FAILED(moveExposuresOutOf(buffer, size))) return;
  QXHDR2* const hdr = fusionOf(owner);
  if (hdr == nullptr) return;
  if (ZOL_FAILED(setExtendedOptions(hdr))) return releaseCapture();
  const ZOLERROR result = qxhdr2_generatePreview(hdr, qvdHDRPostviewImage);
  if (ZOL_FAILED(result)) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: hdr generate preview failed, res: %d", result);
    return;
  }
  __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: [KPI] after hdr generate postview");
  if (buffer == nullptr) return;
  std::memcpy(buffer, qvdHDRPostviewImage->buffer->data, frameBytes(*qvdHDRPostviewImage));
  pictureWritten = size;
}

/// The size of the full render: the fusion's own unless it lost more than a tenth of a side, at most the picture's,
/// rounded down to 16.
ZOLERROR fullRenderSize(QXHDR2* hdr, const android::hdr_data_type& request, UTIL_SIZE& size) {
  size = {0, 0};
  const ZOLERROR result = qxhdr2_getRenderSize(hdr, &size);
  if (ZOL_FAILED(result)) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: get RenderSize failed, res: %d", result);
    return result;
  }
  if (size.width < request.pictureWidth * kLeastRenderShare ||
      size.height < request.pictureHeight * kLeastRenderShare) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: render size w %d h %d is too small!!!", size.width,
                        size.height);
    size = {request.pictureWidth, request.pictureHeight};
  }
  // The buffer holds a frame of the picture size, which exposures of another size could exceed.
  size = {roundDown(std::min(size.width, request.pictureWidth), kRenderMultiple),
          roundDown(std::min(size.height, request.pictureHeight), kRenderMultiple)};
  __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: render size w %d h %d", size.width, size.height);
  return ZOLERR_OK;
}

/// Renders the fused picture into qvdOutputImage, which lies over the buffer unless the buffer holds an exposure, and
/// gives its size.
///
/// The fusion allocates all that it needs and asks for every map before it writes, so a failed render leaves the
/// buffer as it was.
ZOLERROR renderFusion(QXHDR2* hdr, unsigned char* buffer, const android::hdr_data_type& request, UTIL_SIZE& size) {
  outputInBuffer = false;
  ZOL_TRY(fullRenderSize(hdr, request, size));
  const bool inBuffer = buffer != nullptr && !overlapsExposure(buffer, size);
  ZOL_TRY(createResultImage(size.width, size.height, inBuffer ? buffer : nullptr, &qvdOutputImage));
  outputInBuffer = inBuffer;
  ZOL_TRY(setExtendedOptions(hdr));
  const ZOLERROR result = qxhdr2_renderToImage(hdr, qvdOutputImage);
  if (ZOL_FAILED(result)) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: render Raw failed, res: %d", result);
  }
  return result;
}

/// Writes the fused picture into the buffer and its size into the request. The capture ends either way.
void renderFullPicture(android::QVD_PP& owner, unsigned char* buffer, android::hdr_data_type& request) {
  rawIndex = 0;
  if (beyondImageLimit(kQvdTag, "[HDR] @ handleHDRPicture: picture size", request.pictureWidth,
                       request.pictureHeight)) {
    return releaseCapture();
  }
  QXHDR2* const hdr = fusionOf(owner);
  if (hdr == nullptr) return;
  UTIL_SIZE size;
  if (ZOL_FAILED(renderFusion(hdr, buffer, request, size))) return releaseCapture();
  __android_log_print(kDebug, kQvdTag, "[HDR] @ handleHDRPicture: [KPI] after hdr render full image");
  if (buffer != nullptr) {
    if (!outputInBuffer) std::memcpy(buffer, qvdOutputImage->buffer->data, frameBytes(*qvdOutputImage));
    if (propertyNumber("persist.camera.hdr.debug") != 0) {
      // A dark bar in the chroma tells a debugging render.
      uint8_t* const chroma = buffer + sizeProduct(size.width, size.height);
      std::memset(chroma, 0, kDebugMarkBytes);
      std::memset(chroma + size.width / 2, 0, kDebugMarkBytes);
    }
    request.outWidth = size.width;
    request.outHeight = size.height;
    pictureWritten = size;
  }
  releaseCapture();
}

}  // namespace

CaptureTurn::CaptureTurn(const android::FotoquelBase* caller) {
  const android::FotoquelBase* owner = nullptr;
  granted_ = caller != nullptr &&
             (captureOwner.compare_exchange_strong(owner, caller, std::memory_order_acquire) || owner == caller);
  if (granted_) ++turnDepth;
}

CaptureTurn::~CaptureTurn() {
  if (granted_ && --turnDepth == 0 && !captureInProgress()) captureOwner.store(nullptr, std::memory_order_release);
}

void refuseHdrRequest(void* data) {
  __android_log_print(kError, kQvdTag, "[HDR] @ handleHDRPicture: another object's capture is in progress, refused");
  auto* request = static_cast<android::hdr_data_type*>(data);
  if (request != nullptr && request->mode == android::HDR_MODE_FULL_PICTURE) request->outWidth = request->outHeight = 0;
}

void releaseCaptureBegunBy(const android::FotoquelBase* owner) {
  const CaptureTurn turn(owner);
  if (turn.granted() && captureInProgress()) releaseCapture();
}

}  // namespace fotoquel

using namespace fotoquel;

namespace android {

int32_t QVD_PP::getHdrObject(QXHDR2** out) {
  // Another object's capture has no exposure of this one.
  const CaptureTurn turn(this);
  if (!turn.granted() || out == nullptr || qvdHDRSrcImage[0] == nullptr) return -1;
  if (pHdrObject != nullptr) {
    *out = pHdrObject;
    __android_log_print(kInfo, kQvdTag, "[HDR] @ getHdrObject: pHdrObject already created");
    return ZOLERR_OK;
  }
  ZOLERROR result = qxhdr2_create(&pHdrObject);
  if (ZOL_FAILED(result)) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ getHdrObject: create hdr object failed, res: %d", result);
    return result;
  }
  for (int slot = 0; slot < HDR_EXPOSURE_COUNT; ++slot) {
    __android_log_print(kDebug, kQvdTag, "[HDR] @ getHdrObject: Add Ldr Image %d", slot);
    if (ZOL_FAILED(result = qxhdr2_addLDRImage(pHdrObject, qvdHDRSrcImage[slot]))) {
      __android_log_print(kDebug, kQvdTag, "[HDR] @ getHdrObject: add ldr image failed, res: %d", result);
      // An object without all three would be taken for the capture's at the next call, and fuse what it has.
      qxhdr2_destroy(std::exchange(pHdrObject, nullptr));
      return result;
    }
  }
  *out = pHdrObject;
  return ZOLERR_OK;
}

void QVD_PP::processHDRPicture(unsigned char* buffer, hdr_data_type* data) {
  const CaptureTurn turn(this);
  if (!turn.granted()) return refuseHdrRequest(data);
  pictureWritten = {0, 0};
  if (data == nullptr) return;
  // A record serves every capture, so a full picture's request clears the size before anything can fail: a failed
  // capture must not look like the last good one.
  if (data->mode == HDR_MODE_FULL_PICTURE) data->outWidth = data->outHeight = 0;
  const bool hasPicture = data->pictureWidth != 0 && data->pictureHeight != 0;
  const bool hasPostview = data->postviewWidth != 0 && data->postviewHeight != 0;
  switch (data->mode) {
    case HDR_MODE_ADD_EXPOSURE:
      if (hasPicture) return addExposure(buffer, *data);
      break;
    case HDR_MODE_POSTVIEW:
      if (hasPostview) return renderPostview(*this, buffer, *data);
      break;
    case HDR_MODE_FULL_PICTURE:
      if (hasPicture) return renderFullPicture(*this, buffer, *data);
      break;
    default: break;
  }
  __android_log_print(kError, kQvdTag, "[HDR] @ handleHDRPicture: Unknown HDR mode!!");
  releaseCapture();
}

}  // namespace android
