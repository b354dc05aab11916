// Reading the first directory of a TIFF file.
#include "codec/framework/reading.h"
#include "codec/tiff/decoder.h"
#include "foundation/cpp_helpers/bytes.h"

using namespace fotoquel;
using namespace std::string_view_literals;

namespace {

// The sv suffix keeps the zero byte in the mark: built from a plain C string, this view would end
// after 3 characters, and the next one after 2.
constexpr std::string_view kLittleEndianMark = "II*\0"sv;
constexpr std::string_view kBigEndianMark = "MM\0*"sv;

enum FieldType : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

// Whatever is not kShort or kLong counts as 8 bytes, so takeEntry() checks the type against the
// rule before it asks for a size.
constexpr uint32_t sizeOf(FieldType type) { return type == kShort ? 2 : type == kLong ? 4 : 8; }

constexpr uint16_t kColorMapTag = 320;
constexpr uint16_t kFirstTileTag = 322;
constexpr uint16_t kLastTileTag = 325;
// As a maxCount, this means exactly one value, not an empty list.
constexpr uint32_t kSingleValue = 0;
constexpr uint32_t kMaxStrips = 65536;

/// A tag that is checked, and kept if it has a member.
struct TagRule {
  // A rule sets at most one of value and array. With neither, the tag is checked for type and
  // count and then dropped, apart from the colour map, which keep() knows by its tag.
  uint16_t tag;
  // A tag with just one valid type has it in both places.
  FieldType type, otherType;
  uint32_t maxCount = kSingleValue;
  uint32_t ZOLTIFF_HEADER::*value = nullptr;
  OwnedArray<uint32_t> ZOLTIFF_HEADER::*array = nullptr;
  /// A list longer than `maxCount`. One of more samples than the decoder takes, as CMYK with alpha has, is a valid
  /// file of a kind that it lacks.
  ZOLERROR tooLong = ZOLERR_CORRUPT_DATA;
};

constexpr TagRule kTagRules[] = {
    {254, kLong, kLong},  // NewSubfileType
    {256, kShort, kLong, kSingleValue, &ZOLTIFF_HEADER::width},
    {257, kShort, kLong, kSingleValue, &ZOLTIFF_HEADER::height},
    {258, kShort, kShort, tiff::kMaxSamples, nullptr, &ZOLTIFF_HEADER::bitsPerSample, ZOLERR_UNSUPPORTED_FORMAT},
    {259, kShort, kShort, kSingleValue, &ZOLTIFF_HEADER::compression},
    {262, kShort, kShort, kSingleValue, &ZOLTIFF_HEADER::photometric},
    {266, kShort, kShort},  // FillOrder
    {273, kShort, kLong, kMaxStrips, nullptr, &ZOLTIFF_HEADER::stripOffsets},
    {274, kShort, kShort},  // Orientation
    {277, kShort, kShort, kSingleValue, &ZOLTIFF_HEADER::samplesPerPixel},
    {278, kShort, kLong, kSingleValue, &ZOLTIFF_HEADER::rowsPerStrip},
    {279, kShort, kLong, kMaxStrips, nullptr, &ZOLTIFF_HEADER::stripByteCounts},
    {282, kRational, kRational},  // XResolution
    {283, kRational, kRational},  // YResolution
    {284, kShort, kShort, kSingleValue, &ZOLTIFF_HEADER::planarConfiguration},
    {296, kShort, kShort},  // ResolutionUnit
    {kColorMapTag, kShort, kShort, sizeof(RgbPalette)},
    {338, kShort, kShort, 1, nullptr, &ZOLTIFF_HEADER::extraSamples, ZOLERR_UNSUPPORTED_FORMAT},
};

// Made of bytes alone, this and Entry have no padding and match the file's 8 and 12 bytes; load()
// turns the fields into numbers in the file's byte order.
struct FileHeader {
  char mark[4];
  uint8_t directory[4];
};

struct Entry {
  uint8_t tag[2], type[2], count[4];
  uint8_t values[4];  ///< Or, when they do not fit, their offset.
};

// The fields record how far parsing has come, so that a parse() that stopped on a failed read can
// be called again and goes on from there. The header's presence tells that the file header is
// done, entriesLeft_ how much of the directory remains, and entryRead_ whether entry_ still waits
// to be taken.
class Parser {
 public:
  ZOLERROR parse(ZOLTIFF_DECODER& decoder) {
    if (!decoder.header) ZOL_TRY(readFileHeader(decoder));
    const ZOLERROR result = readDirectory(decoder.stream, *decoder.header);
    // A directory or list that reaches past the end of the file is the file's fault, so it is
    // reported as corrupt data.
    if (result == ZOLERR_END_OF_STREAM) return ZOLERR_CORRUPT_DATA;
    ZOL_TRY(result);
    return tiff::completeHeader(*decoder.header);
  }

 private:
  template <class T>
  T load(const uint8_t* bytes) const {
    return bigEndian_ ? loadBig<T>(bytes) : loadLittle<T>(bytes);
  }

  ZOLERROR readFileHeader(ZOLTIFF_DECODER& decoder) {
    if (!markChecked_) {
      int isTiff = 0;
      ZOL_TRY(zoltiff_checkIfTiff(decoder.stream, &isTiff));
      if (!isTiff) return ZOLERR_UNSUPPORTED_FORMAT;
      markChecked_ = true;
    }
    FileHeader file;
    const ZOLERROR result = readExactly(decoder.stream, bytesOf(file));
    if (ZOL_FAILED(result)) return result == ZOLERR_END_OF_STREAM ? ZOLERR_CORRUPT_DATA : result;
    // The byte order has to be known before the first load(), on the next line.
    bigEndian_ = file.mark[0] == kBigEndianMark[0];
    position_ = load<uint32_t>(file.directory);
    decoder.header.reset(allocate<ZOLTIFF_HEADER>().release());
    return decoder.header ? ZOLERR_OK : ZOLERR_NO_MEMORY;
  }

  ZOLERROR readNext(QXSTREAM* stream, std::span<uint8_t> dest) {
    ZOL_TRY(reader_.at(stream, position_, [&] { return readExactly(stream, dest); }));
    // The position moves only after a read that succeeded, so a repeated call reads the same
    // bytes.
    position_ += dest.size();
    return ZOLERR_OK;
  }

  ZOLERROR readDirectory(QXSTREAM* stream, ZOLTIFF_HEADER& header) {
    // No value means that the count is still to be read, which differs from a count that has
    // reached 0.
    if (!entriesLeft_) {
      uint8_t count[2];
      ZOL_TRY(readNext(stream, count));
      entriesLeft_ = load<uint16_t>(count);
    }
    for (; *entriesLeft_ > 0; --*entriesLeft_) {
      // If takeEntry() failed last time, the entry is still in entry_; reading again would skip to
      // the one after it.
      if (!entryRead_) ZOL_TRY(readNext(stream, bytesOf(entry_)));
      entryRead_ = true;
      ZOL_TRY(takeEntry(stream, header));
      entryRead_ = false;
    }
    return ZOLERR_OK;
  }

  ZOLERROR takeEntry(QXSTREAM* stream, ZOLTIFF_HEADER& header) {
    const auto tag = load<uint16_t>(entry_.tag);
    if (tag >= kFirstTileTag && tag <= kLastTileTag) return ZOLERR_UNSUPPORTED_FORMAT;
    const TagRule* rule = std::ranges::find(kTagRules, tag, &TagRule::tag);
    // Unknown tags are passed over, whatever their type and count.
    if (rule == std::end(kTagRules)) return ZOLERR_OK;

    const FieldType type{load<uint16_t>(entry_.type)};
    const auto count = load<uint32_t>(entry_.count);
    // A second list for the same tag is refused, while a repeated single value replaces the first.
    if (rule->array != nullptr && !(header.*rule->array).empty()) return ZOLERR_DOES_NOT_FIT;
    if (type != rule->type && type != rule->otherType) return ZOLERR_DOES_NOT_FIT;
    if (rule->maxCount == kSingleValue && count != 1) return ZOLERR_DOES_NOT_FIT;
    if (rule->maxCount != kSingleValue && count == 0) return ZOLERR_CORRUPT_DATA;
    if (rule->maxCount != kSingleValue && count > rule->maxCount) return rule->tooLong;

    // This cannot overflow: the count has been checked by now, and the longest list, 65536 values
    // of 4 bytes, takes 262144.
    const uint32_t bytes = count * sizeOf(type);
    // Two shorts fit into the entry itself; the three of an RGB picture's BitsPerSample take 6
    // bytes, so the entry holds their offset instead.
    if (bytes <= sizeof entry_.values) return keep(*rule, type, count, entry_.values, header);
    // The lock must outlive keep(), which copies the values out of the locked bytes.
    ReadLock lock(stream);
    ZOL_TRY(reader_.at(stream, load<uint32_t>(entry_.values), [&] { return lock.acquire(bytes); }));
    return keep(*rule, type, count, lock.data(), header);
  }

  ZOLERROR keep(const TagRule& rule, FieldType type, uint32_t count, const uint8_t* values, ZOLTIFF_HEADER& header) {
    const auto valueAt = [&](uint32_t index) -> uint32_t {
      const uint8_t* value = values + index * sizeOf(type);
      // A short inside an entry fills the first two of the four bytes in either byte order, so it
      // has to be loaded as a short. Rationals never get here, as their rules keep nothing.
      return type == kShort ? load<uint16_t>(value) : load<uint32_t>(value);
    };
    if (rule.value != nullptr) {
      header.*rule.value = valueAt(0);
    } else if (rule.array != nullptr) {
      ZOL_TRY((header.*rule.array).allocate(count));
      for (uint32_t i = 0; i < count; ++i) (header.*rule.array)[i] = valueAt(i);
    } else if (rule.tag == kColorMapTag) {
      // All the reds come first, then the greens, then the blues.
      const uint32_t entries = count / kRgbBytes;
      header.colorMap = {};
      // The size is in bytes, three to an entry, and not in entries.
      header.colorMapSize = count;
      for (uint32_t i = 0; i < entries * kRgbBytes; ++i) {
        // With 768 values there are 256 entries, and value 257 goes to 1 * 3 + 1 = 4, the green of
        // entry 1. Of each 16-bit value the high byte is kept: 0xFFFF becomes 255.
        header.colorMap[i % entries * kRgbBytes + i / entries] = static_cast<uint8_t>(valueAt(i) >> 8);
      }
    }
    return ZOLERR_OK;
  }

  RandomReader reader_;
  bool markChecked_ = false;
  bool bigEndian_ = false;
  // Where readNext() reads next: first the start of the directory, then the entry after the last
  // one read.
  uint64_t position_ = 0;
  std::optional<uint16_t> entriesLeft_;
  Entry entry_{};
  bool entryRead_ = false;
};

}  // namespace

ZOLERROR zoltiff_checkIfTiff(QXSTREAM* stream, int* isTiff) {
  return peekSignature(stream, {kLittleEndianMark, kBigEndianMark}, isTiff);
}

ZOLERROR zoltiff_createDecoder(ZOLCRT* crt, QXSTREAM* stream, ZOLTIFF_DECODER** decoder) {
  return parseNewDecoder<Parser>(crt, stream, decoder);
}

void zoltiff_destroyDecoder(ZOLTIFF_DECODER* decoder) { destroy(decoder); }
