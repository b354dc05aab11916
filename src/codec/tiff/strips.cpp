// Decoding the strips of a TIFF file into memory, and copying from there.
#include "codec/framework/reading.h"
#include "codec/tiff/decoder.h"

using namespace fotoquel;
using namespace fotoquel::tiff;

namespace {

/// A control byte and the most literals that it announces.
constexpr uint32_t kLongestRun = 129;

/// Expands the runs that lie wholly in `input`, and returns the bytes that they took.
uint32_t unpackBits(std::span<const uint8_t> input, std::span<uint8_t> output, size_t& filled) {
  uint32_t used = 0;
  while (used < input.size() && filled < output.size()) {
    const auto control = static_cast<int8_t>(input[used]);
    const uint32_t operands = control >= 0 ? control + 1 : control == INT8_MIN ? 0 : 1;
    if (operands >= input.size() - used) break;
    const size_t count = operands == 0 ? 0 : std::min<size_t>(std::abs(control) + 1, output.size() - filled);
    if (control >= 0) {
      std::copy_n(&input[used + 1], count, &output[filled]);
    } else if (count != 0) {
      std::fill_n(&output[filled], count, input[used + 1]);
    }
    used += 1 + operands;
    filled += count;
  }
  return used;
}

/// Divides the colours of RGBA pixels by their alpha, which the file has multiplied them with. A colour larger than
/// its alpha, which no such file should hold, saturates.
void unpremultiply(std::span<uint8_t> pixels) {
  for (size_t i = 0; i + kWorkingPixelBytes <= pixels.size(); i += kWorkingPixelBytes) {
    const unsigned alpha = pixels[i + kRgbBytes];
    for (size_t c = i; c < i + kRgbBytes; ++c) {
      const unsigned full = (pixels[c] * unsigned{kOpaque} + alpha / 2) / std::max(alpha, 1u);
      pixels[c] = static_cast<uint8_t>(std::min(full, unsigned{kOpaque}));
    }
  }
}

class StripReader {
 public:
  ZOLERROR read(ZOLTIFF_DECODER& decoder) {
    const ZOLTIFF_HEADER& header = *decoder.header;
    if (decoder.image.empty()) ZOL_TRY(allocateRaster(decoder.image, sizeProduct(header.rowBytes(), header.height)));
    const ZOLERROR result = readStrips(decoder);
    if (result != ZOLERR_NEED_MORE_DATA && header.photometric == kWhiteIsZero) {
      for (uint8_t& samples : decoder.image) samples = static_cast<uint8_t>(~samples);
    }
    if (result != ZOLERR_NEED_MORE_DATA && header.premultiplied) unpremultiply(decoder.image.span());
    return endMeansCut(result);
  }

 private:
  ZOLERROR readStrips(ZOLTIFF_DECODER& decoder) {
    const ZOLTIFF_HEADER& header = *decoder.header;
    const bool packed = header.compression == kPackBits;
    // A strip holds its rows whatever its byte count says. Uncompressed ones are read from their offsets for as long
    // as the rows take, as libtiff reads them: a count that falls short takes the bytes behind it all the same, and
    // one that reaches beyond leaves the rest unread, so that no strip moves the next.
    const uint64_t stripBytes = sizeProduct(header.rowsPerStrip, header.rowBytes());
    while (start_ < decoder.image.size()) {
      if (strip_ == header.stripOffsets.size()) return ZOLERR_ENDED_EARLY;
      const uint32_t byteCount = header.stripByteCounts[strip_];
      const std::span output =
          decoder.image.span().subspan(start_, std::min(saturate<size_t>(stripBytes), decoder.image.size() - start_));
      ZOL_TRY(reader_.at(decoder.stream, header.stripOffsets[strip_], [&] {
        return packed ? unpackStrip(decoder.stream, byteCount, output) : readInto(decoder.stream, output, filled_);
      }));
      ++strip_;
      start_ += output.size();
      filled_ = consumed_ = 0;
    }
    return ZOLERR_OK;
  }

  ZOLERROR unpackStrip(QXSTREAM* stream, uint32_t byteCount, std::span<uint8_t> output) {
    // No packing takes more than this. Without the bound, every strip could walk the same megabytes of empty runs.
    const uint32_t usable = std::min(byteCount, saturate<uint32_t>(2 * (uint64_t{output.size()} + kLongestRun)));
    while (filled_ < output.size()) {
      if (consumed_ == usable) return ZOLERR_ENDED_EARLY;
      ReadLock lock(stream);
      const ZOLERROR result = lock.acquire(std::min(usable - consumed_, kFileBufferSize));
      if (result != ZOLERR_END_OF_STREAM) ZOL_TRY(result);
      const uint32_t used = unpackBits(lock.bytes(), output, filled_);
      if (used == 0) return ZOLERR_ENDED_EARLY;
      lock.consume(used);
      consumed_ += used;
    }
    return ZOLERR_OK;
  }

  RandomReader reader_;
  size_t strip_ = 0;
  size_t start_ = 0;  ///< Of the strip, in the image.
  size_t filled_ = 0;
  uint32_t consumed_ = 0;
};

}  // namespace

ZOLERROR zoltiff_decodeImage(ZOLCRT* crt, ZOLTIFF_DECODER* decoder) { return decodeOnce<StripReader>(crt, decoder); }

ZOLERROR zoltiff_getRegionScaled(const ZOLTIFF_DECODER* decoder, uint8_t* dest, uint32_t destStride,
                                 const UTIL_RECT* rect, uint8_t step, UTIL_COLORMODE mode) {
  if (decoder == nullptr || dest == nullptr || rect == nullptr || !isWorkingFormat(mode)) return ZOLERR_BAD_ARGUMENT;
  const ZOLTIFF_HEADER& header = *decoder->header;
  const bool needsWords = header.layout == UTIL_COLORMODE_RGB888 && mode == UTIL_COLORMODE_ARGB8888;
  if (destStride < sizeProduct(rect->width, kWorkingPixelBytes) ||
      (needsWords && destStride % kWorkingPixelBytes != 0)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  if (decoder->image.empty()) return ZOLERR_WRONG_STATE;
  const Raster raster{decoder->image.data(), header.size(), static_cast<uint32_t>(header.rowBytes()), header.layout,
                      header.photometric == kPalette ? header.colorMap.data() : nullptr};
  copyRegion(raster, *rect, step, {dest, destStride, mode});
  return ZOLERR_OK;
}
