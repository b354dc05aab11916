// Reading a PNG file up to its image data, and what that tells.
#include "codec/framework/reading.h"
#include "codec/png/decoder.h"
#include "codec/png/idat_input.h"
#include "foundation/cpp_helpers/bytes.h"

using namespace fotoquel;
using namespace fotoquel::png;
using namespace std::string_view_literals;

namespace {

/// The signature, and the length and type of the IHDR chunk.
constexpr std::string_view pngHeader = "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"sv;

// Lists the pairs of colour type and depth that are accepted; readImageHeader refuses a pair
// without a row, such as kRgb with a depth of 4.
constexpr SampleLayout convertTable[] = {
    {kGray, 1, 1, UTIL_COLORMODE_GRAY1},
    {kGray, 2, 1, UTIL_COLORMODE_GRAY2},
    {kGray, 4, 1, UTIL_COLORMODE_GRAY4},
    {kGray, 8, 1, UTIL_COLORMODE_GRAY8},
    {kGray, 16, 1, UTIL_COLORMODE_GRAY16},
    {kRgb, 8, 3, UTIL_COLORMODE_RGB888},
    {kRgb, 16, 3, UTIL_COLORMODE_RGB161616},
    {kIndexed, 1, 1, UTIL_COLORMODE_COLOR2},
    {kIndexed, 2, 1, UTIL_COLORMODE_COLOR4},
    {kIndexed, 4, 1, UTIL_COLORMODE_COLOR16},
    {kIndexed, 8, 1, UTIL_COLORMODE_COLOR256},
    {kGrayAlpha, 8, 2, UTIL_COLORMODE_GRAYALPHA88},
    {kGrayAlpha, 16, 2, UTIL_COLORMODE_GRAYALPHA1616},
    {kRgba, 8, 4, UTIL_COLORMODE_RGBA8888},
    {kRgba, 16, 4, UTIL_COLORMODE_RGBA16161616},
};

// Made of bytes alone, so it has no padding: its 13 bytes are the data of an IHDR chunk and can be
// copied in directly.
struct ImageHeader {
  uint8_t width[4], height[4];
  uint8_t depth, colorType, compression, filter, interlace;
};

constexpr uint8_t kAdam7 = 1;

ZOLERROR readImageHeader(ZOLPNG_DECODER& decoder) {
  ImageHeader header;
  ReadLock lock(decoder.stream);
  const ZOLERROR locked = lock.acquire(sizeof header);
  // Width and height take the first 8 bytes. A stream that ends after 8 to 12 bytes is corrupt,
  // while one that ends sooner keeps ZOLERR_END_OF_STREAM. Nothing is consumed before all 13 are
  // there, so a repeated call starts at the same place.
  if (locked == ZOLERR_END_OF_STREAM && lock.size() >= offsetof(ImageHeader, depth)) return ZOLERR_CORRUPT_DATA;
  ZOL_TRY(locked);
  std::memcpy(&header, lock.data(), sizeof header);
  lock.consume();

  decoder.size = {loadBig<int32_t>(header.width), loadBig<int32_t>(header.height)};
  // Also catches values from 2^31 up, which turn negative as int32_t.
  if (decoder.size.width < 1 || decoder.size.height < 1) return ZOLERR_CORRUPT_DATA;
  ZOL_TRY(checkPictureSize(decoder.size.width, decoder.size.height));
  const auto* layout = std::ranges::find_if(convertTable, [&](const SampleLayout& row) {
    return row.colorType == header.colorType && row.depth == header.depth;
  });
  if (header.compression != 0 || header.filter != 0 || layout == std::end(convertTable)) return ZOLERR_BAD_SIZE;
  decoder.layout = *layout;
  decoder.interlaced = header.interlace == kAdam7;

  // A row in the file is packed: 10 pixels of 1 bit take 2 bytes. An interlaced picture is kept as
  // working pixels instead, so its rows in memory have another length.
  const uint64_t fileRow = packedBytes(decoder.size.width, layout->bitsPerPixel());
  const uint64_t scanline = decoder.interlaced ? sizeProduct(decoder.size.width, kWorkingPixelBytes) : fileRow;
  // The file's row is checked by itself because it can be larger than the picture in memory: one
  // interlaced row of 1000 RGBA pixels at 16 bits is 8000 bytes in the file, but 4000 as ARGB8888.
  // The check is made in 64 bits, before the length is narrowed.
  if (std::max(fileRow, sizeProduct(scanline, decoder.size.height)) > kMaxRasterBytes) return ZOLERR_NO_MEMORY;
  decoder.scanline = static_cast<uint32_t>(scanline);
  return ZOLERR_OK;
}

/// Reads the start of a chunk over an earlier one, and skips what no pixel could refer to. The size changes only once
/// the bytes are in, so that a read that waits for more data finds the decoder as it was when it comes again.
ZOLERROR readTable(QXSTREAM* stream, uint32_t length, std::span<uint8_t> table, uint32_t& size) {
  const uint32_t kept = std::min(length, static_cast<uint32_t>(table.size()));
  // Clears what an earlier chunk left, so that after a shorter PLTE the entries beyond its end are
  // 0 and not old colours.
  std::ranges::fill(table, 0);
  if (kept != 0) ZOL_TRY(readExactly(stream, table.first(kept)));
  size = kept;
  qxstream_skip(stream, length - kept);
  return ZOLERR_OK;
}

/// Whether a tRNS chunk of `length` bytes holds transparency, as libpng takes it: the first one that does, of the
/// length of one sample of each channel, or for a palette behind it and of no more entries than it has.
bool isTransparency(const ZOLPNG_DECODER& decoder, uint32_t length) {
  // readTable leaves this length at 0 until all bytes are in, so a tRNS chunk whose read is
  // repeated passes here again.
  if (decoder.transparencyLength != 0) return false;
  switch (decoder.layout.colorType) {
    case kGray:
    // That is 2 bytes for gray and 6 for RGB, whatever the depth.
    case kRgb: return length == decoder.layout.channels * sizeof(uint16_t);
    // The palette's size is in bytes: 12 bytes are 4 colours and allow 1 to 4 entries. Before any
    // PLTE the limit is 0, and the chunk is skipped.
    case kIndexed: return length >= 1 && length <= decoder.paletteSize / kRgbBytes;
    default: return false;
  }
}

ZOLERROR readChunkData(ZOLPNG_DECODER& decoder, ChunkHeader chunk) {
  // The parser stops at the first IDAT, so an IEND that arrives here means a file without image
  // data.
  if (chunk.type == chunkType("IEND")) return ZOLERR_CORRUPT_DATA;
  if (chunk.type == chunkType("PLTE")) {
    if (chunk.length % kRgbBytes != 0) return ZOLERR_CORRUPT_DATA;
    return readTable(decoder.stream, chunk.length, decoder.palette, decoder.paletteSize);
  }
  if (chunk.type == chunkType("tRNS") && isTransparency(decoder, chunk.length)) {
    return readTable(decoder.stream, chunk.length, decoder.transparency, decoder.transparencyLength);
  }
  qxstream_skip(decoder.stream, chunk.length);
  return ZOLERR_OK;
}

// Remembers how far it has come, so that `parse` can be called again with the same decoder after a
// read that could not finish, without repeating the stages already done.
class Parser {
 public:
  ZOLERROR parse(ZOLPNG_DECODER& decoder) {
    if (stage_ == Stage::kSignature) {
      int isPng = 0;
      ZOL_TRY(zolpng_checkIfPng(decoder.stream, &isPng));
      if (!isPng) return ZOLERR_CORRUPT_DATA;
      // The check only peeks. This skips the 16 bytes it compared: 8 of signature, then the length
      // and type of IHDR, which leaves the stream at the data that readImageHeader expects.
      qxstream_skip(decoder.stream, pngHeader.size());
      stage_ = Stage::kImageHeader;
    }
    if (stage_ == Stage::kImageHeader) {
      ZOL_TRY(readImageHeader(decoder));
      stage_ = Stage::kChunkHeader;
    }
    while (true) {
      if (stage_ == Stage::kChunkHeader) ZOL_TRY(readChunkHeader(decoder.stream, chunk_));
      if (chunk_.type == chunkType("IDAT")) break;
      // Set before the read: if that returns early, the next call goes straight back to the data
      // of the chunk in `chunk_` and does not take those bytes for another header.
      stage_ = Stage::kChunkData;
      ZOL_TRY(readChunkData(decoder, chunk_));
      stage_ = Stage::kChunkHeader;
    }
    // The stream now stands at the first byte of this chunk's data. Its header has been consumed,
    // so the length must be kept for the decoding.
    decoder.firstIdatLength = chunk_.length;
    return ZOLERR_OK;
  }

 private:
  enum class Stage { kSignature, kImageHeader, kChunkHeader, kChunkData };

  Stage stage_ = Stage::kSignature;
  ChunkHeader chunk_{};
};

}  // namespace

ZOLERROR zolpng_checkIfPng(QXSTREAM* stream, int* isPng) { return peekSignature(stream, {pngHeader}, isPng); }

ZOLERROR zolpng_createDecoder(ZOLCRT* crt, QXSTREAM* stream, ZOLPNG_DECODER** decoder) {
  return parseNewDecoder<Parser>(crt, stream, decoder);
}

void zolpng_destroyDecoder(ZOLPNG_DECODER* decoder) { destroy(decoder); }

const UTIL_SIZE* zolpng_getImageDimension(const ZOLPNG_DECODER* decoder) { return &decoder->size; }

UTIL_COLORMODE zolpng_getColorMode(const ZOLPNG_DECODER* decoder) { return decoder->layout.colorMode; }

// Transparency from a tRNS chunk counts as alpha, even where the samples have no such channel.
int zolpng_hasAlpha(const ZOLPNG_DECODER* decoder) {
  const ColorType type = decoder->layout.colorType;
  return type == kGrayAlpha || type == kRgba || decoder->transparencyLength != 0;
}

int zolpng_isInterlaced(const ZOLPNG_DECODER* decoder) { return decoder->interlaced; }

const uint8_t* zolpng_getImage(const ZOLPNG_DECODER* decoder) { return decoder->image.data(); }

// The length of a row in memory, which for an interlaced picture is that of its ARGB8888 pixels
// and not that of the file's rows.
uint32_t zolpng_getScanlineWidth(const ZOLPNG_DECODER* decoder) { return decoder->scanline; }

const uint8_t* zolpng_getPalette(const ZOLPNG_DECODER* decoder) {
  return decoder->paletteSize != 0 ? decoder->palette.data() : nullptr;
}

// In bytes, not colours: 256 colours give 768.
uint32_t zolpng_getPaletteSize(const ZOLPNG_DECODER* decoder) { return decoder->paletteSize; }

const uint8_t* zolpng_getTransparency(const ZOLPNG_DECODER* decoder) {
  return decoder->transparencyLength != 0 ? decoder->transparency.data() : nullptr;
}

uint32_t zolpng_getTransparencyLength(const ZOLPNG_DECODER* decoder) { return decoder->transparencyLength; }
