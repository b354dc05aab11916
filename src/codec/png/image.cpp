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
  static constexpr size_t kFilterBytes = 1;

  ZOLERROR readPasses(ZOLPNG_DECODER& decoder) {
    if (!inflater_) ZOL_TRY(start(decoder));
    for (; !passes_.empty(); passes_ = passes_.subspan(1), y_ = 0) {
      const UTIL_SIZE size = passes_.front().sizeIn(decoder.size);
      rowBytes_ = rowBytes(decoder, size.width);
      while (y_ < size.height) ZOL_TRY(readRows(decoder, size));
    }
    return ZOLERR_OK;
  }

  static size_t rowBytes(const ZOLPNG_DECODER& decoder, int32_t width) {
    return static_cast<size_t>(packedBytes(width, decoder.layout.bitsPerPixel()));
  }

  static size_t pixelBytes(const ZOLPNG_DECODER& decoder) { return rowBytes(decoder, 1); }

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
    ZOL_TRY(rows_.allocate(sizeProduct(kFilterBytes + rowBytes(decoder, decoder.size.width), 2)));
    if (decoder.interlaced) {
      ZOL_TRY(passPixels_.allocate(decoder.scanline));
      passes_ = kAdam7Passes;
    }
    uint64_t total = 0;
    for (const Pass& pass : passes_) {
      const UTIL_SIZE size = pass.sizeIn(decoder.size);
      total += sizeProduct(kFilterBytes + rowBytes(decoder, size.width), size.height);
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

  /// Rows take turns in two buffers, each its filter type and then its samples, so that the picture never shows a
  /// filtered one.
  uint8_t* buffer(int32_t y) const { return rows_.data() + y % 2 * (rows_.size() / 2); }
  uint8_t filterType(int32_t y) const { return buffer(y)[0]; }
  std::span<uint8_t> samples(int32_t y) const { return {buffer(y) + kFilterBytes, rowBytes_}; }

  uint8_t* pictureRow(ZOLPNG_DECODER& decoder, int32_t y) const {
    const Pass& pass = passes_.front();
    return &decoder.image[static_cast<size_t>(pass.y + y * pass.yStep) * decoder.scanline];
  }

  /// Reads row y of the pass, as far as it has not yet.
  ZOLERROR fill(int32_t y) { return inflater_->pngInflate({buffer(y), kFilterBytes + rowBytes_}, filled_[y % 2]); }

  /// Row y_, and the next with it where both have the Paeth filter.
  ZOLERROR readRows(ZOLPNG_DECODER& decoder, UTIL_SIZE size) {
    ZOL_TRY(fill(y_));
    if (decoder.interlaced || filterType(y_) != kPaeth || y_ + 1 == size.height) return pngDoScanline(decoder, size);
    const ZOLERROR next = fill(y_ + 1);
    if (next == ZOLERR_NEED_MORE_DATA) return next;
    if (next != ZOLERR_OK || filterType(y_ + 1) != kPaeth) {
      // A row that the data hold whole goes into the picture before the error that follows it.
      ZOL_TRY(pngDoScanline(decoder, size));
      return next;
    }
    ZOL_TRY(unfilterPaethRows(samples(y_).data(), {pictureRow(decoder, y_), rowBytes_}, samples(y_ + 1).data(),
                              pictureRow(decoder, y_ + 1), y_ > 0 ? pictureRow(decoder, y_ - 1) : nullptr,
                              pixelBytes(decoder)));
    filled_ = {};
    y_ += 2;
    return ZOLERR_OK;
  }

  /// Row y_ on its own.
  ZOLERROR pngDoScanline(ZOLPNG_DECODER& decoder, UTIL_SIZE size) {
    const std::span residuals = samples(y_);
    uint8_t* const out = pictureRow(decoder, y_);
    if (decoder.interlaced) {
      ZOL_TRY(unfilterRow(filterType(y_), residuals.data(), residuals, y_ > 0 ? samples(y_ - 1).data() : nullptr,
                          pixelBytes(decoder)));
      scatter(decoder, residuals, size.width, out);
    } else {
      ZOL_TRY(unfilterRow(filterType(y_), residuals.data(), {out, rowBytes_},
                          y_ > 0 ? pictureRow(decoder, y_ - 1) : nullptr, pixelBytes(decoder)));
    }
    filled_[y_ % 2] = 0;
    ++y_;
    return ZOLERR_OK;
  }

  /// Puts the pixels of a pass's row where they belong in the picture, which is ARGB8888.
  void scatter(const ZOLPNG_DECODER& decoder, std::span<const uint8_t> row, int32_t width, uint8_t* out) const {
    convertSamples(decoder, {row.data(), {width, 1}, static_cast<uint32_t>(row.size())}, {0, 0, width, 1}, 1,
                   {passPixels_.data(), decoder.scanline, UTIL_COLORMODE_ARGB8888});
    const Pass& pass = passes_.front();
    for (size_t i = 0, x = pass.x; i < static_cast<size_t>(width); ++i, x += pass.xStep) {
      std::memcpy(out + x * kWorkingPixelBytes, &passPixels_[i * kWorkingPixelBytes], kWorkingPixelBytes);
    }
  }

  Owned<Inflater> inflater_;
  OwnedArray<uint8_t> rows_;
  OwnedArray<uint8_t> passPixels_;
  std::span<const Pass> passes_ = kSinglePass;  ///< Those to come, from the current one on.
  int32_t y_ = 0;                               ///< In the pass: the first row not yet in the picture.
  size_t rowBytes_ = 0;                         ///< Of the pass.
  std::array<size_t, 2> filled_{};              ///< Of each buffer.
  bool cleared_ = false;
};

}  // namespace

ZOLERROR zolpng_decodeImage(ZOLCRT* crt, ZOLPNG_DECODER* decoder) { return decodeOnce<RowReader>(crt, decoder); }
