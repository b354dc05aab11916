// Reading regions of a 24-bit BMP picture straight from its stream.
#include "codec/bmp/decoder.h"
#include "codec/framework/reading.h"

using namespace fotoquel;
using namespace fotoquel::bmp;

namespace {

/// Pixels read with one lock, which bounds what a wide rectangle and a large step ask of the stream.
constexpr int32_t kPixelsPerLock = 1024;

/// Where row `y` of the picture of every `step`-th pixel lies, both counted in the file's order. The picture samples
/// its rows from the top, so a bottom-up file's last row is the first that it takes.
uint64_t fileRow(const ZOLBMP_DECODER& decoder, int32_t y, uint8_t step) {
  if (decoder.topDown) return sizeProduct(y, step);
  const int32_t height = decoder.size.height;
  return height - 1 - sizeProduct(reducedSide(height, step) - 1 - y, step);
}

struct RegionReader {
  RandomReader reader;
  int32_t row = 0;
  int32_t column = 0;
  bool cut = false;

  /// Converts the next `count` pixels; those that the file lacks become black, as in a prefetched picture.
  ZOLERROR readPixels(const ZOLBMP_DECODER& decoder, uint64_t position, int32_t count, uint8_t step,
                      const RegionTarget& target) {
    ReadLock lock(decoder.stream);
    const auto bytes = static_cast<uint32_t>(((count - 1) * step + 1) * kRgbBytes);
    const ZOLERROR result = reader.at(decoder.stream, position, [&] { return lock.acquire(bytes); });
    if (result != ZOLERR_END_OF_STREAM) ZOL_TRY(result);
    cut |= result == ZOLERR_END_OF_STREAM;

    const Raster span{lock.data(), {static_cast<int32_t>(lock.size() / kRgbBytes), 1}, bytes, UTIL_COLORMODE_BGR888};
    const int32_t written = copyRegion(span, {0, 0, count, 1}, step, target).width;
    lock.consume();
    const uint8_t chroma = target.mode == UTIL_COLORMODE_AYUV4444 ? kNeutralChroma : 0;
    for (int32_t x = written; x < count; ++x) {
      std::ranges::copy(std::array<uint8_t, kWorkingPixelBytes>{kOpaque, 0, chroma, chroma},
                        target.pixels + x * kWorkingPixelBytes);
    }
    return ZOLERR_OK;
  }

  ZOLERROR read(const ZOLBMP_DECODER& decoder, const UTIL_RECT& rect, uint8_t step, const RegionTarget& target) {
    for (; row < rect.height; ++row, column = 0) {
      const uint64_t rowStart =
          decoder.dataPosition + sizeProduct(fileRow(decoder, rect.y + row, step), decoder.fileRowBytes());
      uint8_t* const out = target.row(decoder.topDown ? row : rect.height - 1 - row);
      while (column < rect.width) {
        const int32_t count = std::min(rect.width - column, kPixelsPerLock);
        ZOL_TRY(readPixels(decoder, rowStart + sizeProduct(rect.x + column, step, kRgbBytes), count, step,
                           {out + static_cast<size_t>(column) * kWorkingPixelBytes, target.stride, target.mode}));
        column += count;
      }
    }
    return cut ? ZOLERR_ENDED_EARLY : ZOLERR_OK;
  }
};

}  // namespace

ZOLERROR fotoquel::bmp::streamRegion(ZOLCRT* crt, const ZOLBMP_DECODER& decoder, const UTIL_RECT& rect, uint8_t step,
                                     const RegionTarget& target) {
  return resume<RegionReader>(crt, [&](RegionReader& reader) { return reader.read(decoder, rect, step, target); });
}

ZOLERROR zolbmp_decodeRegionScaledClipped(ZOLCRT* crt, ZOLBMP_DECODER* decoder, const UTIL_RECT* rect, uint8_t step,
                                          uint8_t* dest) {
  if (crt == nullptr || decoder == nullptr || rect == nullptr || step == 0 || dest == nullptr) {
    return ZOLERR_BAD_ARGUMENT;
  }
  if (!decoder->canStream()) return ZOLERR_WRONG_STATE;
  const UTIL_RECT inside =
      intersection(*rect, {0, 0, reducedSide(decoder->size.width, step), reducedSide(decoder->size.height, step)});
  if (isEmpty(inside)) return ZOLERR_OK;
  const uint32_t stride = static_cast<uint32_t>(inside.width) * kWorkingPixelBytes;
  return streamRegion(crt, *decoder, inside, step, {dest, stride, UTIL_COLORMODE_ARGB8888});
}
