/*
 * Checks camera frame sizes against the library's limit and creates images in the camera's layout.
 * Creation makes no size check of its own, so beyondImageLimit() comes first.
 */
#include "camera/frame.h"

#include <android/log.h>

namespace fotoquel {

bool beyondImageLimit(const char* tag, const char* what, int32_t width, int32_t height) {
  // A side equal to the limit passes, as do zero and negative ones.
  if (width <= ZOLIMAGE_MAX_SIDE && height <= ZOLIMAGE_MAX_SIDE) return false;
  __android_log_print(ANDROID_LOG_ERROR, tag, "%s %d x %d is beyond the image limit of %d", what, width, height,
                      ZOLIMAGE_MAX_SIDE);
  return true;
}

uint32_t frameScanline(int32_t width) {
  return static_cast<uint32_t>(width) * orba_pixelBitSize(UTIL_COLORMODE_YVU420SP) / 8;
}

ZOLERROR createFrameImage(int32_t width, int32_t height, ZOLIMAGE** image) {
  return orba_createImage(nullptr, width, height, frameScanline(width), UTIL_COLORMODE_YVU420SP, image);
}

}  // namespace fotoquel
