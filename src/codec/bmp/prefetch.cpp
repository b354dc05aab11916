// Decoding a whole BMP picture into memory, and copying from there.
#include "codec/bmp/decoder.h"
#include "codec/framework/reading.h"
#include "fotoquel/foundation/image.h"
#include "foundation/cpp_helpers/bytes.h"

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
      ZOL_TRY(allocateRaster(decoder.image, sizeProduct(imageStride(decoder), decoder.size.height)));
    }
    const ZOLERROR result = data_.at(decoder.stream, decoder.dataPosition, [&] {
      return decoder.isRle() ? rle_.read(decoder) : readInto(decoder.stream, pixelData(decoder), filled_);
    });
    if (result != ZOLERR_NEED_MORE_DATA) finish(decoder);
    return endMeansCut(result);
  }

 private:
  void finish(ZOLBMP_DECODER& decoder) const {
    if (!decoder.isRle()) dropCutPixel(decoder);
    if (decoder.colorMode == UTIL_COLORMODE_RGB888) {
      for (size_t i = kRgbBytes; i < decoder.image.size(); i += kWorkingPixelBytes) decoder.image[i] = kOpaque;
    }
    if (decoder.topDown) return;
    const size_t stride = imageStride(decoder);
    for (uint8_t *top = decoder.image.begin(), *bottom = decoder.image.end() - stride; top < bottom;
         top += stride, bottom -= stride) {
      std::swap_ranges(top, top + stride, bottom);
    }
  }

  /// Up to the end of the last pixel: a file that leaves out the padding of its last row holds the whole picture.
  static std::span<uint8_t> pixelData(ZOLBMP_DECODER& decoder) {
    const uint64_t padding = imageStride(decoder) - packedBytes(decoder.size.width, decoder.bitsPerPixel);
    return decoder.image.span().first(decoder.image.size() - padding);
  }

  /// A pixel of which the file holds only some bytes is missing, as those after it are, and is black. Streamed
  /// regions read whole pixels too.
  void dropCutPixel(ZOLBMP_DECODER& decoder) const {
    const size_t pixelBytes = decoder.bitsPerPixel / 8, inRow = filled_ % imageStride(decoder);
    if (pixelBytes <= 1 || inRow >= decoder.size.width * pixelBytes) return;
    std::fill_n(&decoder.image[filled_ - inRow % pixelBytes], inRow % pixelBytes, 0);
  }

  RandomReader data_;
  RleReader rle_;
  size_t filled_ = 0;
};

/// A colour's level from its bits in a pixel: a field of up to 8 bits repeats them until a byte is full, as the
/// 5-5-5 and 5-6-5 layouts spread theirs, and a wider one keeps its top 8.
class Field {
 public:
  explicit Field(uint32_t mask) : mask_(mask), shift_(std::countr_zero(mask)), bits_(std::popcount(mask)) {
    if (bits_ > kByteBits) return;
    for (uint32_t value = 0; value >> bits_ == 0; ++value) {
      uint32_t repeated = 0;
      int filled = 0;
      for (; filled < kByteBits; filled += bits_) repeated = repeated << bits_ | value;
      levels_[value] = static_cast<uint8_t>(repeated >> (filled - kByteBits));
    }
  }

  uint8_t level(uint32_t pixel) const {
    const uint32_t value = (pixel & mask_) >> shift_;
    return bits_ > kByteBits ? static_cast<uint8_t>(value >> (bits_ - kByteBits)) : levels_[value];
  }

 private:
  static constexpr int kByteBits = 8;
  uint32_t mask_;
  int shift_;
  int bits_;
  std::array<uint8_t, kPaletteEntries> levels_{};
};

/// Pixels whose colours lie where the file's masks put them, which no colour mode describes.
void copyByMasks(const ZOLBMP_DECODER& decoder, const UTIL_RECT& rect, uint8_t step, const RegionTarget& target) {
  const UTIL_RECT inside = clipToReduced(rect, decoder.size, step);
  if (isEmpty(inside) || !isWorkingFormat(target.mode)) return;
  const Field red(decoder.masks.red), green(decoder.masks.green), blue(decoder.masks.blue);
  const size_t stride = imageStride(decoder), pixelBytes = decoder.bitsPerPixel / 8;
  for (int32_t y = 0; y < inside.height; ++y) {
    const uint8_t* in = decoder.image.data() + sizeProduct(inside.y + y, step, stride);
    uint8_t* out = target.row(y);
    for (int32_t x = inside.x; x < inside.x + inside.width; ++x, out += kWorkingPixelBytes) {
      const uint8_t* at = in + sizeProduct(x, step, pixelBytes);
      const uint32_t pixel = pixelBytes == 2 ? loadLittle<uint16_t>(at) : loadLittle<uint32_t>(at);
      const Argb color{kOpaque, red.level(pixel), green.level(pixel), blue.level(pixel)};
      const bool toAyuv = target.mode == UTIL_COLORMODE_AYUV4444;
      storeLittle(out, toAyuv ? std::bit_cast<uint32_t>(fotoquel::toAyuv(color)) : std::bit_cast<uint32_t>(color));
    }
  }
}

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
  if (decoder->hasOwnMasks()) {
    copyByMasks(*decoder, *rect, step, {dest, destStride, mode});
    return ZOLERR_OK;
  }
  const Raster raster{decoder->image.data(), decoder->size, static_cast<uint32_t>(imageStride(*decoder)),
                      imageLayout(*decoder), decoder->palette.data()};
  copyRegion(raster, *rect, step, {dest, destStride, mode});
  return ZOLERR_OK;
}
