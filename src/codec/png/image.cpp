// From the compressed rows of a PNG file to its picture.
#include "codec/framework/reading.h"
#include "codec/png/decoder.h"
#include "codec/png/inflate.h"
#include "codec/png/unfilter.h"

using namespace fotoquel;
using namespace fotoquel::png;

namespace {

/// The pixels that one pass carries.
struct Pass {
  int32_t x, y, xStep, yStep;

  UTIL_SIZE sizeIn(UTIL_SIZE picture) const {
    if (x >= picture.width || y >= picture.height) return {};
    return {divideUp(picture.width - x, xStep), divideUp(picture.height - y, yStep)};
  }
};

constexpr Pass kSinglePass[] = {{0, 0, 1, 1}};
constexpr Pass kAdam7Passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

class RowReader {
 public:
  ZOLERROR read(ZOLPNG_DECODER& decoder) {
    const ZOLERROR result = readPasses(decoder);
    if (result != ZOLERR_OK) clearRowsToCome(decoder);
    return result;
  }

 private:
  ZOLERROR readPasses(ZOLPNG_DECODER& decoder) {
    if (!inflater_) ZOL_TRY(start(decoder));
    for (; !passes_.empty(); passes_ = passes_.subspan(1), y_ = 0) {
      const UTIL_SIZE size = passes_.front().sizeIn(decoder.size);
      for (; y_ < size.height; ++y_) ZOL_TRY(readRow(decoder, size.width));
    }
    return ZOLERR_OK;
  }

  static size_t rowBytes(const ZOLPNG_DECODER& decoder, int32_t width) {
    return static_cast<size_t>(packedBytes(width, decoder.layout.bitsPerPixel()));
  }

  ZOLERROR start(ZOLPNG_DECODER& decoder) {
    if (decoder.layout.colorType == kIndexed && decoder.paletteSize == 0) return ZOLERR_BAD_SIZE;
    // Rows in order cover the picture, so it needs zeros only where a decode that stops leaves it uncovered.
    const uint64_t bytes = sizeProduct(decoder.scanline, decoder.size.height);
    if (decoder.interlaced) {
      ZOL_TRY(allocateRaster(decoder.image, bytes));
    } else {
      if (bytes > kMaxRasterBytes) return ZOLERR_NO_MEMORY;
      ZOL_TRY(decoder.image.allocate(bytes));
    }
    ZOL_TRY(rows_.allocate(sizeProduct(rowBytes(decoder, decoder.size.width), 2)));
    if (decoder.interlaced) {
      ZOL_TRY(passPixels_.allocate(decoder.scanline));
      passes_ = kAdam7Passes;
    }
    uint64_t total = 0;
    for (const Pass& pass : passes_) {
      const UTIL_SIZE size = pass.sizeIn(decoder.size);
      total += sizeProduct(sizeof filterType_ + rowBytes(decoder, size.width), size.height);
    }
    inflater_ = allocate<Inflater>(decoder.stream, decoder.firstIdatLength, total);
    return inflater_ ? ZOLERR_OK : ZOLERR_NO_MEMORY;
  }

  /// Once, when a decode stops short, for as long as it may, or for good: the rows that it has not reached show zeros.
  void clearRowsToCome(ZOLPNG_DECODER& decoder) {
    if (decoder.interlaced || cleared_ || decoder.image.size() == 0) return;
    cleared_ = true;
    const size_t reached = static_cast<size_t>(y_) * decoder.scanline;
    std::fill(decoder.image.data() + reached, decoder.image.data() + decoder.image.size(), uint8_t{0});
  }

  /// Rows take turns in two buffers, so that the picture never shows a filtered one.
  uint8_t* buffer(int32_t y) const { return rows_.data() + y % 2 * (rows_.size() / 2); }

  ZOLERROR readRow(ZOLPNG_DECODER& decoder, int32_t width) {
    const std::span row(buffer(y_), rowBytes(decoder, width));
    ZOL_TRY(inflater_->pngInflate({&filterType_, 1}, filterFilled_));
    ZOL_TRY(inflater_->pngInflate(row, rowFilled_));
    filterFilled_ = rowFilled_ = 0;
    return pngDoScanline(decoder, row, width);
  }

  ZOLERROR pngDoScanline(ZOLPNG_DECODER& decoder, std::span<uint8_t> row, int32_t width) const {
    const Pass& pass = passes_.front();
    uint8_t* const out = &decoder.image[static_cast<size_t>(pass.y + y_ * pass.yStep) * decoder.scanline];
    const size_t distance = rowBytes(decoder, 1);
    if (!decoder.interlaced) {
      return unfilterRow(filterType_, row.data(), {out, row.size()}, y_ > 0 ? out - decoder.scanline : nullptr,
                         distance);
    }
    ZOL_TRY(unfilterRow(filterType_, row.data(), row, y_ > 0 ? buffer(y_ - 1) : nullptr, distance));
    convertSamples(decoder, {row.data(), {width, 1}, static_cast<uint32_t>(row.size())}, {0, 0, width, 1}, 1,
                   {passPixels_.data(), decoder.scanline, UTIL_COLORMODE_ARGB8888});
    for (size_t i = 0, x = pass.x; i < static_cast<size_t>(width); ++i, x += pass.xStep) {
      std::memcpy(out + x * kWorkingPixelBytes, &passPixels_[i * kWorkingPixelBytes], kWorkingPixelBytes);
    }
    return ZOLERR_OK;
  }

  Owned<Inflater> inflater_;
  OwnedArray<uint8_t> rows_;
  OwnedArray<uint8_t> passPixels_;
  std::span<const Pass> passes_ = kSinglePass;  ///< Those to come, from the current one on.
  int32_t y_ = 0;                               ///< In the pass.
  uint8_t filterType_ = 0;
  size_t filterFilled_ = 0;
  size_t rowFilled_ = 0;
  bool cleared_ = false;
};

}  // namespace

ZOLERROR zolpng_decodeImage(ZOLCRT* crt, ZOLPNG_DECODER* decoder) { return decodeOnce<RowReader>(crt, decoder); }
