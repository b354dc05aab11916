#include "fotoquel/session/formats.h"

#include <cstring>

#include "fotoquel/codec/bmp.h"
#include "fotoquel/codec/formats.h"
#include "fotoquel/codec/gif.h"
#include "fotoquel/codec/png.h"
#include "fotoquel/codec/tiff.h"
#include "fotoquel/codec/wbmp.h"
#include "fotoquel/foundation/stream_kinds.h"
#include "fotoquel/foundation/strings.h"
#include "fotoquel/jpeg/properties.h"
#include "foundation/stream/stream_io.h"
#include "session/session.h"

using namespace fotoquel;

namespace {

constexpr struct {
  ZOLERROR (*check)(QXSTREAM* stream, int* isFormat);
  ORBA_IMAGEFORMAT format;
} kSignatures[] = {
    {zolwbmp_checkIfWbmp, ORBA_IMAGEFORMAT_WBMP}, {zolbmp_checkIfBmp, ORBA_IMAGEFORMAT_BMP},
    {zoljpeg_checkIfJpeg, ORBA_IMAGEFORMAT_JPEG}, {zolgif_checkIfGif, ORBA_IMAGEFORMAT_GIF},
    {zoltiff_checkIfTiff, ORBA_IMAGEFORMAT_TIFF}, {zolpng_checkIfPng, ORBA_IMAGEFORMAT_PNG},
};

/// The most bytes that a check looks at: PNG's signature with the start of its first chunk.
constexpr uint32_t kLongestSignature = 16;

struct Extension {
  char text[sizeof ".jpeg"];
  ORBA_IMAGEFORMAT format;
};

constexpr Extension kExtensions[] = {
    {".jpg", ORBA_IMAGEFORMAT_JPEG},  {".jpeg", ORBA_IMAGEFORMAT_JPEG}, {".jpe", ORBA_IMAGEFORMAT_JPEG},
    {".jfif", ORBA_IMAGEFORMAT_JPEG}, {".mpo", ORBA_IMAGEFORMAT_JPEG},  {".jps", ORBA_IMAGEFORMAT_JPS},
    {".png", ORBA_IMAGEFORMAT_PNG},   {".gif", ORBA_IMAGEFORMAT_GIF},   {".bmp", ORBA_IMAGEFORMAT_BMP},
    {".dib", ORBA_IMAGEFORMAT_BMP},   {".wbmp", ORBA_IMAGEFORMAT_WBMP}, {".tif", ORBA_IMAGEFORMAT_TIFF},
    {".tiff", ORBA_IMAGEFORMAT_TIFF},
};

const QXDECODER_FORMAT* decoderOf(ORBA_IMAGEFORMAT format) {
  const QXDECODER_FORMAT* row = std::ranges::find(formatToDecoder, format, &QXDECODER_FORMAT::format);
  return row != std::end(formatToDecoder) ? row : nullptr;
}

ZOLERROR requireKnown(ORBA_IMAGEFORMAT format) {
  return format != ORBA_IMAGEFORMAT_UNKNOWN ? ZOLERR_OK : ZOLERR_UNSUPPORTED_FORMAT;
}

}  // namespace

bool fotoquel::isFormatCode(ORBA_IMAGEFORMAT format) {
  constexpr ORBA_IMAGEFORMAT kUnassigned = 12;
  return format != 0 && format != ORBA_IMAGEFORMAT_UNKNOWN && format != kUnassigned;
}

ZOLERROR baseapi_imageFormatFromHeader(QXSTREAM* stream, ORBA_IMAGEFORMAT* format) {
  if (stream == nullptr || format == nullptr) return ZOLERR_BAD_ARGUMENT;
  *format = ORBA_IMAGEFORMAT_UNKNOWN;
  // A stream fed in pieces keeps one request open while it waits, which a repeated call must ask again; so the
  // longest signature is waited for first, and then every check finds its bytes.
  {
    ReadLock lock(stream);
    const ZOLERROR result = lock.acquire(kLongestSignature);
    if (result != ZOLERR_END_OF_STREAM) ZOL_TRY(result);
  }
  for (const auto& signature : kSignatures) {
    int matches = 0;
    const ZOLERROR result = signature.check(stream, &matches);
    // A stream shorter than a signature is of another format.
    if (result == ZOLERR_END_OF_STREAM) continue;
    ZOL_TRY(result);
    if (matches != 0) {
      *format = signature.format;
      break;
    }
  }
  return ZOLERR_OK;
}

ZOLERROR baseapi_imageFormatFromExtension(const char* name, ORBA_IMAGEFORMAT* format) {
  if (format != nullptr) *format = ORBA_IMAGEFORMAT_UNKNOWN;
  if (name == nullptr || format == nullptr) return ZOLERR_BAD_ARGUMENT;
  const char* dot = std::strrchr(name, '.');
  char ending[sizeof(Extension::text)];
  if (dot == nullptr || zolstr_length(dot) >= sizeof ending) return ZOLERR_OK;
  zolstr_copy(ending, dot);
  zolstr_toLower(ending);
  for (const Extension& extension : kExtensions) {
    if (zolstr_compare(ending, extension.text) == 0) *format = extension.format;
  }
  return ZOLERR_OK;
}

ZOLERROR orba_getImageType(QXSTREAM* stream, ORBA_IMAGEFORMAT* format) {
  ZOL_TRY(baseapi_imageFormatFromHeader(stream, format));
  return requireKnown(*format);
}

ZOLERROR orba_getImageTypeFromHdrMem(UTIL_BUFFER* buffer, ORBA_IMAGEFORMAT* format) {
  OwnedStream stream;
  ZOL_TRY(qxstream_createBufferStream(buffer, 0, stream.receive()));
  return orba_getImageType(stream.get(), format);
}

ZOLERROR orba_getImageTypeFromHdrFileHandle(OSLFILE* file, ORBA_IMAGEFORMAT* format) {
  OwnedStream stream;
  ZOL_TRY(qxstream_createFileStream(file, kFileBufferSize, stream.receive()));
  int32_t start = 0;
  ZOL_TRY(oslfile_pos(file, &start));
  const ZOLERROR result = orba_getImageType(stream.get(), format);
  ZOL_TRY(oslfile_seek(file, start, OSLFILE_SEEK_START));  // The stream has read ahead.
  return result;
}

ZOLERROR orba_getImageTypeFromHdrFile(const char* path, ORBA_IMAGEFORMAT* format) {
  if (format == nullptr) return ZOLERR_BAD_ARGUMENT;
  OwnedStream stream;
  ZOL_TRY(qxstream_createFileStreamEx(path, OSLFILE_READ | OSLFILE_BINARY, kFileBufferSize, stream.receive()));
  return orba_getImageType(stream.get(), format);
}

ZOLERROR orba_getImageTypeFromExt(const char* name, ORBA_IMAGEFORMAT* format) {
  ZOL_TRY(baseapi_imageFormatFromExtension(name, format));
  return requireKnown(*format);
}

int baseapi_canCreateQXDecoder(ORBA_IMAGEFORMAT format) { return decoderOf(format) != nullptr; }

ZOLERROR baseapi_createQXDecoder(QXSTREAM* stream, ORBA_IMAGEFORMAT format, QXDECODER** decoder) {
  if (stream == nullptr || decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  *decoder = nullptr;
  const QXDECODER_FORMAT* row = decoderOf(format);
  if (row == nullptr) return ZOLERR_UNSUPPORTED_FORMAT;
  OwnedDecoderFactory factory;
  ZOL_TRY(row->createFactory(factory.receive()));
  return qxdecoderfactory_createDecoder(factory.get(), stream, decoder);
}

ZOLERROR orba_createDecoderFromFormat(QXSTREAM* stream, ORBA_IMAGEFORMAT format, QXDECODER** decoder) {
  return isFormatCode(format) ? baseapi_createQXDecoder(stream, format, decoder) : ZOLERR_BAD_ARGUMENT;
}

ZOLERROR orba_createEncoderFromFormat(QXSTREAM* stream, ORBA_IMAGEFORMAT format, QXENCODER** encoder) {
  if (stream == nullptr || encoder == nullptr || format != ORBA_IMAGEFORMAT_JPEG) return ZOLERR_BAD_ARGUMENT;
  *encoder = nullptr;
  return qxvoskel_createEncoder(stream, encoder);
}
