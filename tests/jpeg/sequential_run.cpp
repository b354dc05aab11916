/*
 * Gathers the bands of a sequential decoder into one picture and drives the decoder from the
 * header to its last result. Through the owner's callbacks, start sizes the picture and answers
 * with the wanted scale, scanline copies each band to its rows, and end counts the finishes.
 * decodeSequentially chooses the context by the header, wraps it for the gatherer and leaves the
 * stepping to runToEnd.
 */
#include "tests/jpeg/sequential_run.h"

#include "jpeg/mcu_layout.h"
#include "tests/support/check.h"

namespace fotoquel::test {

ZOLERROR Gatherer::start(void* context, int32_t width, int32_t height, uint32_t, ORBA_COLORSPACING, uint32_t* scale) {
  constexpr int64_t kMostPixels = 1 << 24;
  auto& self = *static_cast<Gatherer*>(context);
  // Multiplied in 64 bits, since 65535 x 65535 would overflow an int. The limit keeps a damaged
  // header from asking for a huge picture.
  if (int64_t{width} * height > kMostPixels) return ZOLERR_BAD_SIZE;
  const int divisor = static_cast<int>(*scale = self.scale);
  self.picture = {divideUp(width, divisor), divideUp(height, divisor)};
  return ZOLERR_OK;
}

ZOLERROR Gatherer::scanline(void* context, ZOLSCANLINE* band) {
  auto& self = *static_cast<Gatherer*>(context);
  ++self.bands;
  QXBITMAP rows = band->bitmap;
  // The last band can reach below the picture: with 77 rows, a band of 16 from row 64 keeps 13.
  // Only the local copy of the bitmap is shortened.
  rows.height = std::min(rows.height, self.picture.height - band->firstRow);
  if (rows.height <= 0) return ZOLERR_OK;
  QXBITMAP target = self.picture.view(UTIL_COLORMODE_AYUV4444);
  target.planes[0].data = &self.picture.at(0, band->firstRow);
  zolscanline_copyScanlineToImage_yuvp_ayuv4444(&rows, band->sampling, &target);
  return ZOLERR_OK;
}

Picture Gatherer::asBanded(const Picture& perPixel) const {
  if (colorType == ZOLJPEG_COLORTYPE_YCBCR) return perPixel;
  const McuLayout layout(spacing);
  Picture banded = perPixel;
  for (int c = 1; c < layout.planeCount; ++c) {
    const int across = layout.width / layout.planes[c].width();
    const int down = layout.height / layout.planes[c].height();
    for (int y = 0; y < banded.height; ++y) {
      for (int x = 0; x < banded.width; ++x) {
        // The last pixel that shares the sample, kept inside the picture: with `across` at 2, x =
        // 4 reads from 5, or from 4 if the width is 5.
        const int lastX = std::min((x / across + 1) * across, banded.width) - 1;
        const int lastY = std::min((y / down + 1) * down, banded.height) - 1;
        banded.at(x, y, c + 1) = perPixel.at(lastX, lastY, c + 1);
      }
    }
  }
  return banded;
}

ZOLERROR Gatherer::end(void* context) {
  ++static_cast<Gatherer*>(context)->ends;
  return ZOLERR_OK;
}

ZOLERROR runToEnd(ZOLSEQDEC* decoder) {
  ZOLSEQDEC_STATUS status = ZOLSEQDEC_MORE;
  ZOLERROR result = ZOLERR_OK;
  while (status == ZOLSEQDEC_MORE) result = decoder->decode(decoder, &status);
  EXPECT_EQ(status == ZOLSEQDEC_COMPLETE, result == ZOLERR_OK);
  return result;
}

ZOLERROR decodeSequentially(QXSTREAM* stream, Gatherer& gatherer) {
  // Declared first and so destroyed last, after the contexts and the decoder that were given it.
  OwnedHeader header;
  OwnedBaseline baseline;
  OwnedProgressive progressive;
  OwnedSeqDec decoder;
  ZOL_TRY(parseOwnHeader(stream, ZOLJPEG_OWNER_CALLER, header));
  gatherer.spacing = header->colorSpacing;
  gatherer.colorType = zoljpeg_getJPGColorType(header.get());
  if (header->progressive != 0) {
    ZOL_TRY(seqdec_jpeg_progressive_create(stream, header.get(), progressive.receive()));
    ZOL_TRY(zolseqdec_jpegCreate(&gatherer.owner, progressive.get(), header.get(), 1, 0, decoder.receive()));
    // All scans have to be read before the first step, or the decoder reports a wrong state.
    ZOL_TRY(seqdec_jpeg_progressive_prepare(progressive.get(), nullptr));
  } else {
    ZOL_TRY(seqdec_jpeg_baseline_create(stream, header.get(), baseline.receive()));
    ZOL_TRY(zolseqdec_jpegCreate(&gatherer.owner, baseline.get(), header.get(), 1, 0, decoder.receive()));
  }
  return runToEnd(decoder.get());
}

ZOLERROR decodeSequentially(std::span<const uint8_t> file, Gatherer& gatherer) {
  return decodeSequentially(Input(file).stream(), gatherer);
}

Picture sequentialPicture(std::span<const uint8_t> file, uint32_t scale) {
  Gatherer gatherer(scale);
  EXPECT_OK(decodeSequentially(file, gatherer));
  return gatherer.picture;
}

size_t findMarker(std::span<const uint8_t> file, uint8_t marker, size_t from) {
  // If nothing matches, the search returns the end, which becomes the file's size. `from` must not
  // lie beyond that.
  const uint8_t pattern[] = {kMarkerPrefix, marker};
  // Not std::ranges::search, whose result Clang 14 cannot take from GCC 12's library.
  return static_cast<size_t>(
      std::search(file.begin() + ptrdiff_t(from), file.end(), std::begin(pattern), std::end(pattern)) - file.begin());
}

}  // namespace fotoquel::test
