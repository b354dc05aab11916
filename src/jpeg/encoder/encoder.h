// The encoder's record.
#pragma once

#include "jpeg/encoder/block_coder.h"
#include "jpeg/mcu_layout.h"

namespace fotoquel {

/// The limit of T.81 on an interleaved scan.
inline constexpr int kMaxEncodedMcuBlocks = 10;

/// Fills the samples of one MCU from its 32-bit pixels.
using McuFromPixels = void (*)(const McuLayout& layout, const uint8_t* pixels, ptrdiff_t rowBytes, uint8_t* samples);

/// NULL unless `mode` is ARGB8888 or AYUV4444.
McuFromPixels mcuConverterFor(UTIL_COLORMODE mode, ORBA_COLORSPACING spacing);

/// Encodes `count` MCUs that lie side by side in the pixels that the encoder's converter takes, with the bytes that
/// converting them and encoding their samples give. `count` becomes the number encoded: all of them, unless
/// something other than ZOLERR_OK comes back.
using McuFromPixelsEncoder = ZOLERROR (*)(VOSKEL_ENCODER& encoder, const uint8_t* pixels, ptrdiff_t rowBytes,
                                          int32_t& count);

/// A shortcut past the converter for the encoder as it has been set up, or NULL.
McuFromPixelsEncoder pixelEncoderFor(const VOSKEL_ENCODER& encoder);

}  // namespace fotoquel

struct VOSKEL_ENCODER : ZOLJPEG_HEADER {
  enum class Stage { kConfiguring, kWritingHeader, kEncoding, kEnded };

  struct Block {
    uint8_t component;
    uint8_t x;  ///< In the component's plane of the MCU.
    uint8_t y;
  };

  ~VOSKEL_ENCODER();

  /// Makes the components read the planes of `layout`, and not those of a band.
  void resetStrides() {
    for (int c = 0; c < layout.planeCount; ++c) coders[c].stride = layout.planes[c].width();
  }

  QXSTREAM* stream = nullptr;
  fotoquel::Owned<VOSKEL_MCUENCODER, voskel_destroyMcuEncoder> mcuEncoder;
  UTIL_COLORMODE requestedMode = UTIL_COLORMODE_NONE;
  UTIL_BUFFER xmp{};
  UTIL_BUFFER aux{};

  // Fixed by the set-up, whatever happens to the settings afterwards.
  UTIL_COLORMODE inputMode = UTIL_COLORMODE_NONE;
  fotoquel::McuLayout layout;
  Block blocks[fotoquel::kMaxEncodedMcuBlocks]{};
  fotoquel::McuFromPixels convert = nullptr;
  fotoquel::McuFromPixelsEncoder encodePixels = nullptr;  ///< In place of `convert` and the MCU encoder, if set.
  fotoquel::ComponentCoders coders;

  Stage stage = Stage::kConfiguring;
  uint32_t segmentsWritten = 0;
  int32_t bandMcusWritten = 0;  ///< Of a band that the stream has interrupted.
  int64_t mcusTaken = 0;        ///< From the bands and single MCUs, whatever the MCU encoder did with them.
  int64_t missingBlocks = 0;
  OUTPUT_BITSTREAM writer{};
};
