#include "fotoquel/codec/wbmp.h"

#include "codec/framework/raster.h"
#include "codec/framework/reading.h"

using namespace fotoquel;
using namespace std::string_view_literals;

struct ZOLWBMP_DECODER {
  QXSTREAM* stream;
  UTIL_SIZE size{};
};

namespace {

/// A multi-byte integer: seven bits a byte, from the highest, each byte but the last with its top bit set. A side
/// beyond what an image holds is refused as soon as it is known to be, so that the value never overflows; an integer
/// of more bytes than 32 bits need is corrupt.
class Side {
 public:
  ZOLERROR read(QXSTREAM* stream) {
    constexpr uint8_t kContinues = 0x80;
    constexpr int kMaxBytes = 5;
    while (continues_) {
      if (bytesRead_ == kMaxBytes) return ZOLERR_CORRUPT_DATA;
      uint8_t byte = 0;
      ZOL_TRY(readExactly(stream, {&byte, 1}));
      ++bytesRead_;
      value = value * kContinues + byte % kContinues;
      continues_ = byte >= kContinues;
      ZOL_TRY(checkPictureSize(value, 0));  // The value only grows from here.
    }
    return ZOLERR_OK;
  }

  int32_t value = 0;

 private:
  bool continues_ = true;
  int bytesRead_ = 0;
};

class Parser {
 public:
  ZOLERROR parse(ZOLWBMP_DECODER& decoder) {
    if (!typeRead_) {
      std::array<uint8_t, 2> typeAndFlags;
      ZOL_TRY(readExactly(decoder.stream, typeAndFlags));
      if (typeAndFlags != decltype(typeAndFlags){}) return ZOLERR_UNSUPPORTED_FORMAT;
      typeRead_ = true;
    }
    ZOL_TRY(width_.read(decoder.stream));
    ZOL_TRY(height_.read(decoder.stream));
    decoder.size = {width_.value, height_.value};
    return width_.value != 0 && height_.value != 0 ? ZOLERR_OK : ZOLERR_CORRUPT_DATA;
  }

 private:
  bool typeRead_ = false;
  Side width_, height_;
};

struct Progress {
  size_t filled;
};

}  // namespace

ZOLERROR zolwbmp_checkIfWbmp(QXSTREAM* stream, int* isWbmp) { return peekSignature(stream, {"\0"sv}, isWbmp); }

ZOLERROR zolwbmp_createDecoder(ZOLCRT* crt, QXSTREAM* stream, ZOLWBMP_DECODER** decoder) {
  return parseNewDecoder<Parser>(crt, stream, decoder);
}

void zolwbmp_destroyDecoder(ZOLWBMP_DECODER* decoder) { destroy(decoder); }

ZOLERROR zolwbmp_decodeImage(ZOLCRT* crt, ZOLWBMP_DECODER* decoder, uint8_t* dest) {
  if (crt == nullptr || decoder == nullptr || dest == nullptr) return ZOLERR_BAD_ARGUMENT;
  const std::span rows(dest, static_cast<size_t>(divideUp(decoder->size.width, 8) * decoder->size.height));
  return endMeansCut(
      resume<Progress>(crt, [&](Progress& progress) { return readInto(decoder->stream, rows, progress.filled); }));
}

void zolwbmp_getImageDimensions(const ZOLWBMP_DECODER* decoder, UTIL_SIZE* size) { *size = decoder->size; }

void zolwbmp_getImageInfo(const ZOLWBMP_DECODER*, uint32_t* bitsPerPixel) { *bitsPerPixel = 1; }
