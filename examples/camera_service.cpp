/*
 * Turns picture files into semi-planar 4:2:0 frames and back, and drives the library's camera
 * entry point through a three-exposure capture. Loading and saving each open a session, render
 * through it and destroy it before reporting; they share one colour mode and one table of error
 * texts. The capture uses no session: a single request structure goes through five calls on one
 * object, its mode changing between them, and brings back the size of the fused picture. Failures
 * to load or save come back as false with a message, which the caller can print.
 */
#include "camera_service.h"

#include <fotoquel/camera/front_end.h>
#include <fotoquel/fotoquel.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string explain(ZOLERROR error) {
  switch (error) {
    case ZOLERR_FILE_OPEN: return std::strerror(errno);
    case ZOLERR_NO_MEMORY: return "out of memory";
    case ZOLERR_BAD_ARGUMENT:
    case ZOLERR_BAD_SIZE: return "the picture is too large or too small";
    case ZOLERR_UNSUPPORTED_FORMAT: return "not a supported kind of picture";
    case ZOLERR_FILE_READ: return "the file cannot be read";
    case ZOLERR_FILE_WRITE:
    case ZOLERR_FILE_FLUSH: return "writing failed; is the disk full?";
    default: return "the picture is damaged (code " + std::to_string(error) + ")";
  }
}

// Must agree with the layout of CameraFrame, luma first and then interleaved chroma, since frames
// are both rendered and read back in this mode.
constexpr UTIL_COLORMODE kCameraMode = UTIL_COLORMODE_YVU420SP;

ZOLERROR renderFrame(ORBA_SESSION* session, CameraFrame& frame) {
  UTIL_SIZE size;
  ZOLERROR result = orba_getCurrentImageSize(session, &size);
  if (ZOL_FAILED(result)) return result;
  // The camera's sub-sampled chroma needs even sides, so an odd side is squeezed by a pixel.
  frame = CameraFrame(size.width & ~1, size.height & ~1);
  // Clearing the lowest bit turns a side of 1 into 0, which is refused here before anything is
  // rendered; 5 by 7 becomes 4 by 6 and passes.
  if (frame.width < 2 || frame.height < 2) return ZOLERR_BAD_SIZE;
  UTIL_BUFFER pixels = {static_cast<uint32_t>(frame.bytes.size()), frame.bytes.data()};
  ZOLIMAGE image = {&pixels, frame.width, frame.height, static_cast<uint32_t>(frame.width * 3 / 2), kCameraMode};
  return orba_renderAsRawToBuffer(session, &image, ORBA_OUTPUT_STRETCH, nullptr);
}

}  // namespace

int fail(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return EXIT_FAILURE;
}

// renderFrame replaces the frame before it renders, so after a false return the frame may already
// have a new size and no picture.
bool loadFrame(const std::string& path, CameraFrame& frame, std::string& error) {
  ORBA_IMAGEFORMAT format;
  ORBA_SESSION* session = nullptr;
  ZOLERROR result = orba_getImageTypeFromHdrFile(path.c_str(), &format);
  if (result == ZOLERR_OK) result = orba_newSessionWithFile(path.c_str(), format, &session);
  if (result == ZOLERR_OK) result = renderFrame(session, frame);
  orba_destroySession(session);
  if (result != ZOLERR_OK) error = "cannot read " + path + ": " + explain(result);
  return result == ZOLERR_OK;
}

bool saveFrame(const CameraFrame& frame, const std::string& path, std::string& error) {
  // The buffer structure takes a mutable pointer and the frame is const, so the session is given a
  // copy, which lives until after the session is destroyed.
  std::vector<uint8_t> bytes = frame.bytes;
  UTIL_BUFFER pixels = {static_cast<uint32_t>(bytes.size()), bytes.data()};
  const ZOLIMAGE image = {&pixels, frame.width, frame.height, static_cast<uint32_t>(frame.width * 3 / 2), kCameraMode};
  ORBA_SESSION* session = nullptr;
  ZOLERROR result = orba_newSessionWithRaw(&image, &session);
  if (result == ZOLERR_OK) {
    result = orba_renderToFile(session, path.c_str(), frame.width, frame.height, ORBA_OUTPUT_FIT, ORBA_IMAGEFORMAT_JPEG,
                               nullptr);
  }
  orba_destroySession(session);
  struct stat status;
  if (result != ZOLERR_OK && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) std::remove(path.c_str());
  if (result != ZOLERR_OK) error = "cannot write " + path + ": " + explain(result);
  return result == ZOLERR_OK;
}

bool captureHdr(CameraFrame (&exposures)[3], CameraFrame& fused) {
  const int width = exposures[0].width, height = exposures[0].height;
  android::Fotoquel fotoquel;
  android::hdr_data_type request{};
  request.pictureWidth = width;
  request.pictureHeight = height;
  // The exposures stay in their buffers, which the fusion reads until the full picture is made.
  for (CameraFrame& exposure : exposures) {
    request.mode = android::HDR_MODE_ADD_EXPOSURE;
    request.vuOffset = exposure.vuOffset();
    fotoquel.handleHDRPicture(exposure.bytes.data(), &request);
  }
  // An eighth of each side, rounded up to even for the chroma: 1000 gives 125 and then 126, while
  // 640 gives 80 and stays 80.
  CameraFrame postview((width / 8 + 1) & ~1, (height / 8 + 1) & ~1);
  request.mode = android::HDR_MODE_POSTVIEW;
  request.postviewWidth = postview.width;
  request.postviewHeight = postview.height;
  fotoquel.handleHDRPicture(postview.bytes.data(), &request);
  CameraFrame picture(width, height);
  request.mode = android::HDR_MODE_FULL_PICTURE;
  fotoquel.handleHDRPicture(picture.bytes.data(), &request);

  // The camera service knows a fused picture by its size.
  if (request.outWidth <= 0 || request.outHeight <= 0) return false;
  fused = CameraFrame(request.outWidth, request.outHeight);
  // The picture's buffer has the size of an exposure; its leading bytes are taken as a frame
  // packed at the reported size, which must therefore not exceed the exposure's.
  std::copy_n(picture.bytes.begin(), fused.bytes.size(), fused.bytes.begin());
  return true;
}
