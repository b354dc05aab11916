// The picture on which the frames of a GIF file are composed.
#pragma once

#include "codec/gif/decoder.h"
#include "foundation/cpp_helpers/plane.h"

namespace fotoquel::gif {

/// Holds indices or ARGB8888 pixels, as the decoder's internal colour mode has it.
class Canvas {
 public:
  ZOLERROR create(const ZOLGIF_DECODER& decoder);

  /// Disposes of the frame before `frame`, which must be the last one begun, or clears the canvas for the first.
  ZOLERROR beginFrame(uint32_t frame);

  /// Where zolgif_lzwDecode is to put that frame.
  uint8_t* frameBuffer() const { return frameBuffer_.empty() ? pixels_.data() : frameBuffer_.data(); }
  void drawFrame(uint32_t frame);

  /// Frees what only the next frame needs.
  void dropBuffers();

  /// The picture after drawing `frame`.
  Raster raster(uint32_t frame) const;

 private:
  /// The bytes of a rectangle that is not empty.
  Plane<uint8_t> area(const UTIL_RECT& rect) const;
  void fillWithBackground(const UTIL_RECT& rect, uint32_t frame);
  Argb colorOf(uint8_t index, uint32_t frame) const;

  const ZOLGIF_DECODER* decoder_ = nullptr;
  UTIL_RECT screen_{};
  OwnedArray<uint8_t> pixels_;
  OwnedArray<uint8_t> frameBuffer_;  ///< Empty for a frame that is decoded in place.
  OwnedArray<uint8_t> backup_;       ///< What lay under a frame that is to be taken away again.
};

}  // namespace fotoquel::gif
