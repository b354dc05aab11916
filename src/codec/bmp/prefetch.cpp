// Decoding a whole BMP picture into memory, and copying from there.
#include "codec/bmp/decoder.h"
#include "codec/framework/reading.h"
#include "fotoquel/foundation/image.h"

using namespace fotoquel;
using namespace fotoquel::bmp;

namespace {

/// Runs may spill over the end of a row, so the padding of the rows is part of the format's meaning here.
constexpr int32_t kRleRowMultiple = 8;

size_t imageStride(const ZOLBMP_DECODER& decoder) {
  return decoder.isRle() ? roundUp(decoder.size.width, kRleRowMultiple) : static_cast<size_t>(decoder.fileRowBytes());
}

/// Expands RLE4 and RLE8 into zero-filled rows of one byte a pixel, in the file's order.
class RleReader {
 public:
  ZOLERROR read(ZOLBMP_DECODER& decoder) {
    image_ = decoder.image.span();
    stride_ = imageStride(decoder);
    nibbles_ = decoder.compression == kRle4;
    while (true) {
      ReadLock lock(decoder.stream);
      const ZOLERROR locked = lock.acquire(wanted_);
      const bool complete = cursor_ >= image_.size() - stride_ + decoder.size.width;
      if (locked == ZOLERR_END_OF_STREAM && complete) return ZOLERR_OK;
      ZOL_TRY(locked);
      wanted_ = commandSize(lock.data());
      if (wanted_ > lock.size()) continue;
      const ZOLERROR result = run(lock.data());
      lock.consume();
      wanted_ = kPair;
      if (result != ZOLERR_OK) return result == ZOLERR_FINISHED ? ZOLERR_OK : result;
    }
  }

 private:
  static constexpr uint32_t kPair = 2;
  enum Escape { kEndOfLine, kEndOfBitmap, kDelta };

  uint32_t commandSize(const uint8_t* command) const {
    const uint32_t count = command[0], value = command[1];
    if (count != 0 || value < kDelta) return kPair;
    return kPair + (value == kDelta ? kPair : roundUp(nibbles_ ? divideUp(value, 2) : value, kPair));
  }

  ZOLERROR run(const uint8_t* command) {
    const uint8_t count = command[0], value = command[1];
    if (count != 0) return put(count, &command[1], 0);
    switch (value) {
      case kEndOfLine: rowStart_ = cursor_ = inside(std::max(rowStart_ + stride_, roundUp(cursor_, stride_))); break;
      case kEndOfBitmap: return ZOLERR_FINISHED;
      case kDelta:
        cursor_ = inside(cursor_ + command[kPair] + command[kPair + 1] * stride_);
        rowStart_ = inside(rowStart_ + command[kPair + 1] * stride_);
        break;
      default: return put(value, &command[kPair], 1);
    }
    return ZOLERR_OK;
  }

  /// A `step` of 0 repeats one byte.
  ZOLERROR put(size_t count, const uint8_t* bytes, size_t step) {
    if (cursor_ == image_.size()) return ZOLERR_CORRUPT_DATA;
    for (size_t i = 0; i < count && cursor_ < image_.size(); ++i) {
      image_[cursor_++] = nibbles_ ? bytes[i / 2 * step] >> (i % 2 == 0 ? 4 : 0) & 0xF : bytes[i * step];
    }
    return ZOLERR_OK;
  }

  size_t inside(size_t position) const { return std::min(position, image_.size()); }

  std::span<uint8_t> image_;
  size_t stride_ = 0;
  bool nibbles_ = false;
  size_t rowStart_ = 0;
  size_t cursor_ = 0;
  uint32_t wanted_ = kPair;
};

class ImageReader {
 public:
  ZOLERROR read(ZOLBMP_DECODER& decoder) {
    if (decoder.image.empty()) {
      if (!util_isValidImageDims(decoder.size.width, decoder.size.height)) return ZOLERR_BAD_ARGUMENT;
      ZOL_TRY(allocateRaster(decoder.image, sizeProduct(imageStride(decoder), decoder.size.height)));
    }
    const ZOLERROR result = data_.at(decoder.stream, decoder.dataPosition, [&] {
      return decoder.isRle() ? rle_.read(decoder) : readInto(decoder.stream, decoder.image.span(), filled_);
    });
    if (result != ZOLERR_NEED_MORE_DATA) finish(decoder);
    return endMeansCut(result);
  }

 private:
  void finish(ZOLBMP_DECODER& decoder) const {
    if (decoder.bitsPerPixel == 32) {
      for (size_t i = kRgbBytes; i < filled_; i += kWorkingPixelBytes) decoder.image[i] = kOpaque;
    }
    if (decoder.topDown) return;
    const size_t stride = imageStride(decoder);
    for (uint8_t *top = decoder.image.begin(), *bottom = decoder.image.end() - stride; top < bottom;
         top += stride, bottom -= stride) {
      std::swap_ranges(top, top + stride, bottom);
    }
  }

  RandomReader data_;
  RleReader rle_;
  size_t filled_ = 0;
};

UTIL_COLORMODE imageLayout(const ZOLBMP_DECODER& decoder) {
  if (decoder.isRle()) return UTIL_COLORMODE_COLOR256;
  return decoder.bitsPerPixel == 32 ? UTIL_COLORMODE_BGRA8888 : decoder.colorMode;
}

}  // namespace

ZOLERROR zolbmp_decodeImage(ZOLCRT* crt, ZOLBMP_DECODER* decoder) {
  if (decoder != nullptr && !decoder->prefetch && decoder->image.empty()) return ZOLERR_OK;
  return decodeOnce<ImageReader>(crt, decoder);
}

ZOLERROR zolbmp_getRegionScaled(const ZOLBMP_DECODER* decoder, const UTIL_RECT* rect, uint8_t step, UTIL_COLORMODE mode,
                                uint8_t* dest, uint32_t destStride) {
  if (decoder == nullptr || rect == nullptr || dest == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (!decoder->prefetch || decoder->image.empty()) return ZOLERR_OK;
  const Raster raster{decoder->image.data(), decoder->size, static_cast<uint32_t>(imageStride(*decoder)),
                      imageLayout(*decoder), decoder->palette.data()};
  copyRegion(raster, *rect, step, {dest, destStride, mode});
  return ZOLERR_OK;
}
