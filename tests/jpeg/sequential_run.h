// Running the sequential decoders in tests.
#pragma once

#include "fotoquel/jpeg/sequential.h"
#include "jpeg/header/header_parts.h"
#include "tests/support/picture.h"

namespace fotoquel::test {

using OwnedBaseline = Owned<SEQDEC_JPEG_BASELINE, seqdec_jpeg_baseline_destroy>;
using OwnedProgressive = Owned<SEQDEC_JPEG_PROGRESSIVE, seqdec_jpeg_progressive_destroy>;
using OwnedSeqDec = Owned<ZOLSEQDEC, zolseqdec_destroy>;

/// An owner that asks for one scale and gathers the bands as A, Y, Cb, Cr. Rows that never come stay zero.
struct Gatherer {
  explicit Gatherer(uint32_t wantedScale = 1) : scale(wantedScale) {}
  Gatherer(const Gatherer&) = delete;

  /// What the picture shows with the colours of libjpeg, which converts each pixel. In an RGB or CMYK file the bands
  /// keep the sampling of the components, so that a place of Cb or Cr holds the colour of the last pixel sharing it.
  Picture asBanded(const Picture& perPixel) const;

  uint32_t scale;
  ORBA_COLORSPACING spacing = 0;  ///< Of the last file decoded, and its colour type.
  ZOLJPEG_COLORTYPE colorType = ZOLJPEG_COLORTYPE_YCBCR;
  Picture picture;
  int bands = 0;
  int ends = 0;
  ZOLSCANPROC owner{this, scanline, start, end, nullptr};

 private:
  static ZOLSCANPROC_START start;
  static ZOLSCANPROC_SCANLINE scanline;
  static ZOLSCANPROC_END end;
};

/// Steps a decoder to its last result.
ZOLERROR runToEnd(ZOLSEQDEC* decoder);

/// Parses and decodes a file of either kind.
ZOLERROR decodeSequentially(QXSTREAM* stream, Gatherer& gatherer);
ZOLERROR decodeSequentially(std::span<const uint8_t> file, Gatherer& gatherer);

/// The picture of a file that must decode.
Picture sequentialPicture(std::span<const uint8_t> file, uint32_t scale = 1);

/// Where the marker first occurs from `from` on, or the file's size.
size_t findMarker(std::span<const uint8_t> file, uint8_t marker, size_t from = 0);

}  // namespace fotoquel::test
