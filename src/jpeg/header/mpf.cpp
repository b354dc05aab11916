// The Multi-Picture Format segment (CIPA DC-007): a chain of TIFF directories.

#include <cstddef>

#include "foundation/cpp_helpers/bytes.h"
#include "jpeg/header/segments.h"

namespace fotoquel {
namespace {

// For directories whose content is not accepted. Running out of bytes gives ZOLERR_END_OF_STREAM
// instead.
constexpr ZOLERROR kMalformed = ZOLERR_DOES_NOT_FIT;
// Counts the terminating zero, which belongs to the identifier, so it is 4.
constexpr uint32_t kIdentifierSize = sizeof "MPF";
// Two bytes each for tag and type, four each for count and value.
constexpr uint32_t kDirectoryEntrySize = 12;
constexpr uint32_t kImageEntrySize = 16;

enum Type : uint16_t { kLong = 4, kRational = 5, kUndefined = 7, kSignedRational = 10 };
enum Tag : uint16_t { kVersion = 0xB000, kImageEntries = 0xB002, kImageIds = 0xB003 };

/// A tag whose one value goes straight into a field.
struct PlainTag {
  uint16_t tag;
  Type type;
  uint16_t field;
};

// `type` also decides how many bytes readPlainTag copies to the offset `field`: four for kLong,
// eight for the rationals. It must therefore match the width of the member named beside it.
constexpr PlainTag kPlainTags[] = {
    {0xB001, kLong, offsetof(ZOLJPEG_MPF, numberOfImages)},
    {0xB004, kLong, offsetof(ZOLJPEG_MPF, totalFrames)},
    {0xB101, kLong, offsetof(ZOLJPEG_MPF, individualImageNumber)},
    {0xB201, kLong, offsetof(ZOLJPEG_MPF, panoramaOrientation)},
    {0xB202, kRational, offsetof(ZOLJPEG_MPF, panoramaOverlapHorizontal)},
    {0xB203, kRational, offsetof(ZOLJPEG_MPF, panoramaOverlapVertical)},
    {0xB204, kLong, offsetof(ZOLJPEG_MPF, baseViewpointNumber)},
    {0xB205, kSignedRational, offsetof(ZOLJPEG_MPF, convergenceAngle)},
    {0xB206, kRational, offsetof(ZOLJPEG_MPF, baselineLength)},
    {0xB207, kSignedRational, offsetof(ZOLJPEG_MPF, verticalDivergence)},
    {0xB208, kSignedRational, offsetof(ZOLJPEG_MPF, axisDistanceX)},
    {0xB209, kSignedRational, offsetof(ZOLJPEG_MPF, axisDistanceY)},
    {0xB20A, kSignedRational, offsetof(ZOLJPEG_MPF, axisDistanceZ)},
    {0xB20B, kSignedRational, offsetof(ZOLJPEG_MPF, yawAngle)},
    {0xB20C, kSignedRational, offsetof(ZOLJPEG_MPF, pitchAngle)},
    {0xB20D, kSignedRational, offsetof(ZOLJPEG_MPF, rollAngle)},
};

/// A place in the segment, from which fields are read in its byte order.
struct Cursor {
  // Starts at the byte order mark, from which the offsets in the directories count.
  ByteSpan data;
  bool bigEndian;
  uint32_t position;

  Cursor at(uint32_t offset) const { return {data, bigEndian, offset}; }
  // `position` may come straight from the file and lie beyond the data. The rest is then empty,
  // and read() fails before it touches a byte.
  ByteSpan rest() const { return data.subspan(std::min<size_t>(position, data.size())); }

  template <class... Fields>
  ZOLERROR read(Fields&... fields) {
    // One check covers all the fields, so a failed read changes neither them nor the position.
    if ((sizeof fields + ...) > rest().size()) return ZOLERR_END_OF_STREAM;
    (take(fields), ...);
    return ZOLERR_OK;
  }

 private:
  template <class Field>
  void take(Field& field) {
    field = bigEndian ? loadBig<Field>(&data[position]) : loadLittle<Field>(&data[position]);
    position += sizeof field;
  }
};

ZOLERROR readElement(Cursor& cursor, ZOLJPEG_MPENTRY& entry) {
  return cursor.read(entry.attribute, entry.size, entry.offset, entry.dependentImage1, entry.dependentImage2);
}

ZOLERROR readElement(Cursor& cursor, ZOLJPEG_MPIMAGEID& id) {
  // Single bytes come out the same in either byte order.
  for (char& character : std::span(id.text).first(ZOLJPEG_MPF_ID_LENGTH)) ZOL_TRY(cursor.read(character));
  return ZOLERR_OK;
}

/// One element for each image. Those that the tag's `byteCount` leaves out stay zero.
template <class Element>
ZOLERROR readArray(Cursor cursor, uint32_t images, uint32_t byteCount, uint32_t elementSize, Element*& array,
                   uint32_t& length) {
  // A byte count of zero, or one that is no multiple of the element size, is ignored and all
  // images are read. For three images of 16 bytes, a count of 32 reads two elements and leaves the
  // third zero, while a count of 40 reads three.
  const bool endsEarly = byteCount != 0 && byteCount % elementSize == 0;
  // The number of images is only a claim in the file. Holding it to what the data has room for
  // also bounds the allocation below.
  if (images == 0 || images > cursor.data.size() / kImageEntrySize) return kMalformed;
  OwnedArray<Element> elements;
  ZOL_TRY(elements.allocateZeroed(images));
  for (Element& element : elements.span().first(endsEarly ? std::min(images, byteCount / elementSize) : images)) {
    ZOL_TRY(readElement(cursor, element));
  }
  // The old array gives way only after every element has been read, so a failure leaves it and its
  // length as they were.
  oslmem_free(std::exchange(array, elements.release()));
  length = images;
  return ZOLERR_OK;
}

ZOLERROR readPlainTag(const Cursor& cursor, const PlainTag& plain, uint32_t value, ZOLJPEG_MPF& mpf) {
  // For kLong, `value` is the number itself; for the rationals it is the offset of two words. The
  // bits are copied unchanged, so signed and unsigned rationals take the same path.
  ZOLJPEG_RATIONAL words{value, 0};
  if (plain.type != kLong) ZOL_TRY(cursor.at(value).read(words.numerator, words.denominator));
  std::memcpy(reinterpret_cast<uint8_t*>(&mpf) + plain.field, &words,
              plain.type == kLong ? sizeof value : sizeof words);
  return ZOLERR_OK;
}

ZOLERROR readDirectoryEntry(Cursor& cursor, ZOLJPEG_MPF& mpf) {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0, value = 0;
  ZOL_TRY(cursor.read(tag, type, count));
  // Keeps the raw bytes of the value, since the version is text and must not be turned by the byte
  // order.
  const ByteSpan inlineValue = cursor.rest();
  ZOL_TRY(cursor.read(value));

  const PlainTag* plain = std::ranges::find(kPlainTags, tag, &PlainTag::tag);
  if (plain != std::end(kPlainTags) && type == plain->type && count == 1) {
    ZOL_TRY(readPlainTag(cursor, *plain, value, mpf));
  } else if (tag == kImageEntries && type == kUndefined) {
    // An earlier entry must have set numberOfImages, as readArray refuses zero images.
    ZOL_TRY(readArray(cursor.at(value), mpf.numberOfImages, count, kImageEntrySize, mpf.entries, mpf.entryCount));
  } else if (tag == kImageIds && type == kUndefined) {
    ZOL_TRY(
        readArray(cursor.at(value), mpf.numberOfImages, count, ZOLJPEG_MPF_ID_LENGTH, mpf.imageIds, mpf.imageIdCount));
  } else {
    // Also reached by plain tags with an unexpected type or count. Of all that arrives here only
    // version 0100 passes, and it sets no bit in tagsPresent.
    const bool isVersion = tag == kVersion && type == kUndefined && count == sizeof value;
    return isVersion && beginsWith(inlineValue, "0100") ? ZOLERR_OK : kMalformed;
  }
  // The low nibble of the tag's high byte picks the word and the low byte picks the bit: 0xB205
  // sets bit 5 of word 2.
  mpf.tagsPresent[lowNibble(static_cast<uint8_t>(tag >> 8))] |= 1u << static_cast<uint8_t>(tag);
  return ZOLERR_OK;
}

ZOLERROR readDirectories(Cursor cursor, ZOLJPEG_MPF& mpf) {
  // A chain with more entries than the segment has room for has come round to itself.
  size_t room = cursor.data.size() / kDirectoryEntrySize;
  for (uint32_t offset = 0;;) {
    // Values stored elsewhere are read through copies of the cursor, so after the last entry this
    // one stands at the offset of the next directory. Zero ends the chain.
    ZOL_TRY(cursor.read(offset));
    if (offset == 0) return ZOLERR_OK;
    cursor = cursor.at(offset);
    uint16_t count = 0;
    ZOL_TRY(cursor.read(count));
    // A segment of 100 bytes has room for 8 entries. A directory of 5 that points back to itself
    // leaves 3 after the first round and is refused in the second.
    if (count == 0 || count > room) return kMalformed;
    room -= count;
    for (; count != 0; --count) ZOL_TRY(readDirectoryEntry(cursor, mpf));
  }
}

}  // namespace

ZOLERROR readMpf(ByteSpan payload, uint32_t position, ZOLJPEG_MPF& mpf) {
  constexpr uint32_t kByteOrderSize = 4;
  // Other formats may use the same marker, so a foreign identifier is no error and leaves `mpf`
  // untouched.
  if (payload.size() <= kIdentifierSize || !beginsWith(payload, "MPF\0")) return ZOLERR_OK;
  mpf.present = 1;
  // The stream position of the byte order mark, to which the offsets of the images are relative.
  mpf.offsetBase = position + kIdentifierSize;
  std::ranges::fill(mpf.tagsPresent, 0);
  oslmem_free(std::exchange(mpf.imageIds, nullptr));
  mpf.imageIdCount = 0;

  const ByteSpan tiff = payload.subspan(kIdentifierSize);
  if (tiff.size() < kByteOrderSize) return ZOLERR_END_OF_STREAM;
  const bool bigEndian = beginsWith(tiff, "MM\0*");
  if (!bigEndian && !beginsWith(tiff, "II*\0")) return kMalformed;
  // Reading begins behind the byte order mark, at the offset of the first directory.
  return readDirectories({tiff, bigEndian, kByteOrderSize}, mpf);
}

}  // namespace fotoquel
