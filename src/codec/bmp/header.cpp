// Reading a BMP file up to its pixels, and what that tells.
#include <bit>

#include "codec/bmp/decoder.h"
#include "codec/framework/reading.h"
#include "foundation/cpp_helpers/bytes.h"

using namespace fotoquel;
using namespace fotoquel::bmp;

namespace {

// The numbers are byte arrays because the fields after the two letters lie at odd multiples of
// two: as uint32_t they would be aligned to 4, and the struct would grow from 14 to 16 bytes.
struct FileHeader {
  char magic[2];
  uint8_t fileSize[4], reserved[4], dataOffset[4];
};

/// The information header of 12 bytes.
struct CoreHeader {
  uint32_t size;
  int16_t width, height;
  uint16_t planes, bitsPerPixel;
};

/// That of 108 bytes. The one of 40 ends before the masks, which follow it when the file has bit fields.
struct InfoHeader {
  uint32_t size;
  int32_t width, height;
  uint16_t planes, bitsPerPixel;
  Compression compression;
  uint32_t imageSize, xResolution, yResolution, colorsUsed, colorsImportant;
  Masks masks;
  uint32_t alphaMask, colorSpace[13];
};

// The fields before the masks take 4 + 8 + 4 + 4 + 20 = 40 bytes, so a header of this size stops
// exactly where `masks` begins.
constexpr uint32_t kPlainInfoSize = offsetof(InfoHeader, masks);
// These structs are filled with the file's bytes directly, so padding or a changed field would
// shift what is read after it.
static_assert(sizeof(FileHeader) == 14 && sizeof(CoreHeader) == 12 && kPlainInfoSize == 40 &&
              sizeof(InfoHeader) == 108);

constexpr Masks kMasks555{0x7C00, 0x03E0, 0x001F};
constexpr Masks kMasks565{0xF800, 0x07E0, 0x001F};
constexpr Masks kMasks888{0xFF0000, 0xFF00, 0xFF};

/// Each colour must be one run of bits inside the pixel, which it shares with no other.
bool areDrawable(const Masks& masks, uint32_t bitsPerPixel) {
  // Shifting a 64-bit one keeps a depth of 32 defined and gives 0xFFFFFFFF.
  const uint64_t pixel = (uint64_t{1} << bitsPerPixel) - 1;
  uint32_t taken = 0;
  for (const uint32_t mask : {masks.red, masks.green, masks.blue}) {
    // A zero mask must not get through: Field would count no bits in it, and its loop that fills a
    // byte would never end.
    if (mask == 0 || mask > pixel || (mask & taken) != 0) return false;
    const uint32_t run = mask >> std::countr_zero(mask);
    // A run of ones shares no bit with its successor. Green 0x07E0 becomes 0x3F, and 0x3F & 0x40
    // is 0; a mask with a gap such as 0x0500 becomes 5, and 5 & 6 is 4, so it is refused.
    if ((run & (run + 1)) != 0) return false;
    taken |= mask;
  }
  return true;
}

/// The layouts that have colour modes; other masks are drawn by their positions.
UTIL_COLORMODE modeOfMasks(uint32_t bitsPerPixel, const Masks& masks) {
  if (bitsPerPixel == 16) {
    return masks == kMasks555 ? UTIL_COLORMODE_RGB15 : masks == kMasks565 ? UTIL_COLORMODE_RGB565 : UTIL_COLORMODE_NONE;
  }
  return masks == kMasks888 ? UTIL_COLORMODE_RGB888 : UTIL_COLORMODE_NONE;
}

/// NONE for a depth that the decoder does not take.
UTIL_COLORMODE modeOfDepth(uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return UTIL_COLORMODE_COLOR2;
    case 4: return UTIL_COLORMODE_COLOR16;
    case 8: return UTIL_COLORMODE_COLOR256;
    case 16: return UTIL_COLORMODE_RGB15;
    case 24: return UTIL_COLORMODE_BGR888;
    case 32: return UTIL_COLORMODE_RGB888;
    default: return UTIL_COLORMODE_NONE;
  }
}

// The enum has a fixed underlying type, so the file can put any 32-bit number into it. Those
// without a case here reach the last return and are refused.
bool suitsDepth(Compression compression, uint32_t bitsPerPixel) {
  switch (compression) {
    case kUncompressed: return true;
    case kRle8: return bitsPerPixel == 8;
    case kRle4: return bitsPerPixel == 4;
    case kBitFields: return bitsPerPixel == 16 || bitsPerPixel == 32;
  }
  return false;
}

// Reads the headers, the palette and the masks in the order of the file, each step relying on what
// the earlier ones stored or checked.
class Parser {
 public:
  ZOLERROR parse(ZOLBMP_DECODER& decoder) {
    static constexpr std::array kSteps{&Parser::notePosition, &Parser::readFileHeader, &Parser::probeData,
                                       &Parser::readInfoSize, &Parser::readInfo,       &Parser::checkInfo,
                                       &Parser::readPalette,  &Parser::readMasks};
    // A step that fails, also for want of data, leaves `step_` as it is, so the next call on the
    // same parser repeats that step and not those before it.
    for (; step_ < kSteps.size(); ++step_) ZOL_TRY((this->*kSteps[step_])(decoder));
    return ZOLERR_OK;
  }

 private:
  uint32_t dataOffset() const { return loadLittle<uint32_t>(file_.dataOffset); }

  ZOLERROR notePosition(ZOLBMP_DECODER& decoder) { return qxstream_tell(decoder.stream, &start_); }

  ZOLERROR readFileHeader(ZOLBMP_DECODER& decoder) {
    ZOL_TRY(readExactly(decoder.stream, bytesOf(file_)));
    // The offset counts from where the BMP begins, which need not be the stream's start. The sum
    // is made in 64 bits, as two 32-bit values could wrap.
    decoder.dataPosition = uint64_t{start_} + dataOffset();
    return std::string_view(file_.magic, sizeof file_.magic) == "BM" ? ZOLERR_OK : ZOLERR_UNSUPPORTED_FORMAT;
  }

  /// Some writers leave the file's size 0, so an offset beyond it is believed if there are data.
  ZOLERROR probeData(ZOLBMP_DECODER& decoder) {
    if (dataOffset() <= loadLittle<uint32_t>(file_.fileSize)) return ZOLERR_OK;
    // Looking at the data means leaving the headers behind, and without seeking there is no way
    // back to them.
    if (!qxstream_canSeek(decoder.stream)) return ZOLERR_CORRUPT_DATA;
    const ZOLERROR result =
        probe_.at(decoder.stream, decoder.dataPosition, [&] { return ReadLock(decoder.stream).acquire(1); });
    // A wait for data must reach the caller unchanged so that the probe can be repeated; any other
    // failure means that the offset leads nowhere.
    if (ZOL_FAILED(result)) return result == ZOLERR_NEED_MORE_DATA ? result : ZOLERR_CORRUPT_DATA;
    // The information header comes next, right after the 14 bytes already read.
    return moveTo(decoder.stream, uint64_t{start_} + sizeof file_);
  }

  ZOLERROR readInfoSize(ZOLBMP_DECODER& decoder) {
    ZOL_TRY(readExactly(decoder.stream, bytesOf(info_.size)));
    if (info_.size < sizeof(CoreHeader)) return ZOLERR_CORRUPT_DATA;
    // Besides telling the layouts apart, this bounds the size to that of `info_`, into which
    // readInfo reads as many bytes as the file states.
    const bool known = info_.size == sizeof(CoreHeader) || info_.size == kPlainInfoSize || info_.size == sizeof info_;
    return known ? ZOLERR_OK : ZOLERR_UNSUPPORTED_FORMAT;
  }

  ZOLERROR readInfo(ZOLBMP_DECODER& decoder) {
    // The size field is already in place, so reading goes on behind it.
    ZOL_TRY(readExactly(decoder.stream, bytesOf(info_).first(info_.size).subspan(sizeof info_.size)));
    if (info_.size == sizeof(CoreHeader)) {
      CoreHeader core;
      std::memcpy(&core, &info_, sizeof core);
      // Widens the short header to the long form. The fields not named become 0, which later steps
      // see as uncompressed and as a palette of full length.
      info_ = {core.size, core.width, core.height, core.planes, core.bitsPerPixel};
    }
    return ZOLERR_OK;
  }

  ZOLERROR checkInfo(ZOLBMP_DECODER& decoder) {
    decoder.colorMode = modeOfDepth(info_.bitsPerPixel);
    if (decoder.colorMode == UTIL_COLORMODE_NONE) return ZOLERR_UNSUPPORTED_FORMAT;
    // INT32_MIN has no positive counterpart, so std::abs below could not represent it. Other
    // negative heights are valid and mean rows stored from the top.
    if (info_.width < 1 || info_.height == 0 || info_.height == INT32_MIN) return ZOLERR_CORRUPT_DATA;
    // readPalette subtracts both headers from the offset in unsigned arithmetic, which would wrap
    // if this did not hold.
    if (dataOffset() < sizeof file_ + info_.size) return ZOLERR_CORRUPT_DATA;
    if (!suitsDepth(info_.compression, info_.bitsPerPixel)) return ZOLERR_CORRUPT_DATA;
    decoder.size = {info_.width, std::abs(info_.height)};
    ZOL_TRY(checkPictureSize(decoder.size.width, decoder.size.height));
    decoder.topDown = info_.height < 0;
    decoder.bitsPerPixel = info_.bitsPerPixel;
    decoder.compression = info_.compression;
    return ZOLERR_OK;
  }

  ZOLERROR readPalette(ZOLBMP_DECODER& decoder) {
    if (info_.bitsPerPixel > 8) return ZOLERR_OK;
    const uint32_t entrySize = info_.size == sizeof(CoreHeader) ? kRgbBytes : kRgbBytes + 1;
    // How many entries fit between the headers and the pixels. With a header of 40 bytes and an
    // offset of 1078, (1078 - 14 - 40) / 4 is 256; with one of 12 and an offset of 794, (794 - 14
    // - 12) / 3 is 256 too.
    const uint32_t room = (dataOffset() - uint32_t{sizeof file_} - info_.size) / entrySize;
    const uint32_t count = info_.colorsUsed == 0 ? 1u << info_.bitsPerPixel : std::min<uint32_t>(room, kPaletteEntries);
    if (count == 0) return ZOLERR_CORRUPT_DATA;
    decoder.filePaletteSize = count * entrySize;
    ZOL_TRY(readExactly(decoder.stream, {decoder.filePalette.data(), decoder.filePaletteSize}));
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* bgr = &decoder.filePalette[i * entrySize];
      // The file stores blue first, the working palette red first; a fourth byte is dropped.
      // `filePalette` keeps the file's order for zolbmp_getColorMap. Entries past `count` stay
      // zero, hence black.
      std::reverse_copy(bgr, bgr + kRgbBytes, &decoder.palette[i * kRgbBytes]);
    }
    return ZOLERR_OK;
  }

  ZOLERROR readMasks(ZOLBMP_DECODER& decoder) {
    if (info_.bitsPerPixel != 16 && info_.bitsPerPixel != 32) return ZOLERR_OK;
    // The layouts of files without bit fields, matching the colour modes that modeOfDepth has
    // already set.
    decoder.masks = info_.bitsPerPixel == 16 ? kMasks555 : kMasks888;
    if (info_.compression != kBitFields) return ZOLERR_OK;
    // After a header of 40 bytes the masks are still in the stream; one of 108 brought them along
    // in readInfo.
    if (info_.size == kPlainInfoSize) ZOL_TRY(readExactly(decoder.stream, bytesOf(info_.masks)));
    if (!areDrawable(info_.masks, info_.bitsPerPixel)) return ZOLERR_UNSUPPORTED_FORMAT;
    decoder.masks = info_.masks;
    // NONE is no failure here, unlike in checkInfo: it makes hasOwnMasks() true, and regions are
    // then drawn from the masks.
    decoder.colorMode = modeOfMasks(info_.bitsPerPixel, info_.masks);
    return ZOLERR_OK;
  }

  size_t step_ = 0;
  uint32_t start_ = 0;
  FileHeader file_{};
  InfoHeader info_{};
  // Kept with the parser because probeData may be repeated when data are late.
  RandomReader probe_;
};

}  // namespace

ZOLERROR zolbmp_checkIfBmp(QXSTREAM* stream, int* isBmp) { return peekSignature(stream, {"BM"}, isBmp); }

ZOLERROR zolbmp_createDecoder(ZOLCRT* crt, QXSTREAM* stream, ZOLBMP_DECODER** decoder) {
  return parseNewDecoder<Parser>(crt, stream, decoder);
}

void zolbmp_destroyDecoder(ZOLBMP_DECODER* decoder) { destroy(decoder); }

void zolbmp_setPrefetchFlag(ZOLBMP_DECODER* decoder, int flag) {
  // Switching prefetching off takes effect just for pictures that can be streamed, those of 24
  // bits; others keep it on whatever the flag says.
  decoder->prefetch = flag != 0 || !decoder->canStream();
}

void zolbmp_getPrefetchFlag(const ZOLBMP_DECODER* decoder, int* flag) { *flag = decoder->prefetch; }

void zolbmp_getImageDimensions(const ZOLBMP_DECODER* decoder, UTIL_SIZE* size) { *size = decoder->size; }

UTIL_COLORMODE zolbmp_getColorMode(const ZOLBMP_DECODER* decoder) { return decoder->colorMode; }

void zolbmp_getDecoderBpp(const ZOLBMP_DECODER* decoder, uint32_t* bitsPerPixel) {
  *bitsPerPixel = decoder->bitsPerPixel;
}

// Gives 1 when the file's height is negative, that is, when its first row is the top one.
void zolbmp_getFlippedStatus(const ZOLBMP_DECODER* decoder, int* topDown) { *topDown = decoder->topDown; }

int zolbmp_hasColorMap(const ZOLBMP_DECODER* decoder) { return decoder->filePaletteSize != 0; }

// Copies the palette as the file has it, blue first, with 3 or 4 bytes an entry depending on the
// header. A picture without one succeeds with a null buffer, so callers must check the pointer as
// well as the result.
ZOLERROR zolbmp_getColorMap(const ZOLBMP_DECODER* decoder, UTIL_BUFFER** colorMap) {
  if (decoder == nullptr || colorMap == nullptr) return ZOLERR_BAD_ARGUMENT;
  *colorMap = nullptr;
  if (decoder->filePaletteSize == 0) return ZOLERR_OK;
  ZOL_TRY(util_createBuffer(decoder->filePaletteSize, colorMap));
  std::copy_n(decoder->filePalette.data(), decoder->filePaletteSize, (*colorMap)->data);
  return ZOLERR_OK;
}
