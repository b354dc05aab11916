// Checking, making and borrowing the images that pyramids are built from.
#pragma once

#include "analysis/image_math/handles.h"
#include "analysis/image_math/planes.h"

namespace fotoquel {

/// Whether a caller's image has pixels, and a buffer that holds all its rows at `pixelBytes` a pixel.
bool holdsPixels(const ZOLIMAGE* image, int pixelBytes);

/// An uninitialised image with tight rows.
ZOLERROR createLevel(UTIL_SIZE size, int pixelBytes, UTIL_COLORMODE mode, ZOLIMAGE** level);

/// Someone else's plane, dressed as an image.
class ImageView {
 public:
  explicit ImageView(GrayPlane plane, UTIL_COLORMODE mode = UTIL_COLORMODE_GRAY8)
      : buffer_{saturate<uint32_t>(sizeProduct(plane.stride, plane.height)), const_cast<uint8_t*>(plane.data)},
        image_{&buffer_, plane.width, plane.height, static_cast<uint32_t>(plane.stride), mode} {}
  ImageView(const ImageView&) = delete;

  const ZOLIMAGE* get() const { return &image_; }

 private:
  UTIL_BUFFER buffer_;
  ZOLIMAGE image_;
};

}  // namespace fotoquel
