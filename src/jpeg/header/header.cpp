/*
 * Manages the memory of a header record and answers questions about its contents. The record owns
 * its tables, comments and multi-picture arrays, and its Exif block unless that is borrowed.
 * Replacements are copied before the old block is freed, so a failed allocation leaves the record
 * usable. The getters hand out pointers into the record, which end with it, and check table and
 * component numbers against the fixed array sizes.
 */
#include <bit>
#include <climits>

#include "jpeg/header/header_parts.h"

namespace fotoquel {

void releaseHuffmanTables(ZOLJPEG_HUFFMANTABLES& tables) {
  std::ranges::for_each(tables.dc, oslmem_free);
  std::ranges::for_each(tables.ac, oslmem_free);
  // Clearing the pointers keeps a later release from freeing the same tables again.
  tables = {};
}

void releaseExif(ZOLJPEG_HEADER& header) {
  // A borrowed block belongs to someone else and is only forgotten.
  if (header.exifIsBorrowed == 0) oslmem_free(header.exif);
  header.exif = nullptr;
  header.exifLength = 0;
  header.exifIsBorrowed = 0;
}

void releaseHeaderContents(ZOLJPEG_HEADER& header) {
  releaseHuffmanTables(header.huffman);
  std::ranges::for_each(header.quantization, oslmem_free);
  // The texts go before the array that holds their pointers.
  for (const ZOLJPEG_COMMENT& comment : std::span(header.comments, header.commentCount)) oslmem_free(comment.text);
  oslmem_free(header.comments);
  oslmem_free(header.mpf.entries);
  oslmem_free(header.mpf.imageIds);
  releaseExif(header);
  header = {};
}

// When parsing fails, the partly filled record stays in `header`, whose owner destroys it.
ZOLERROR parseOwnHeader(QXSTREAM* stream, uint32_t owner, OwnedHeader& header) {
  ZOL_TRY(zoljpeg_createHeader(header.receive()));
  header->owner = owner;
  return zoljpeg_parseHeader(stream, header.get(), false);
}

ZOLERROR replaceWithCopy(uint8_t*& slot, ByteSpan bytes) {
  OwnedArray<uint8_t> copy;
  ZOL_TRY(copy.allocate(bytes.size()));
  std::ranges::copy(bytes, copy.begin());
  // The old block is freed last, so `bytes` may even point into it.
  oslmem_free(std::exchange(slot, copy.release()));
  return ZOLERR_OK;
}

ZOLERROR appendComment(ZOLJPEG_HEADER& header, ByteSpan text) {
  const uint32_t count = header.commentCount;
  // Both the length and the count are kept in 16 bits.
  if (text.size() > UINT16_MAX || count == UINT16_MAX) return ZOLERR_DOES_NOT_FIT;
  // The array has room up to the next power of two, or a file of many comments would take quadratic time.
  if (count == 0 || std::has_single_bit(count)) {
    OwnedArray<ZOLJPEG_COMMENT> grown;
    // Counts of 0, 1, 2 and 4 make room for 1, 2, 4 and 8 comments; at 5 to 7 the array made at 4
    // still has room.
    ZOL_TRY(grown.allocate(std::bit_ceil(count + 1)));
    std::copy_n(header.comments, count, grown.begin());
    oslmem_free(std::exchange(header.comments, grown.release()));
  }
  // The text pointer must be null first, because replaceWithCopy frees whatever the slot holds.
  header.comments[count] = {static_cast<uint16_t>(text.size()), nullptr};
  ZOL_TRY(replaceWithCopy(header.comments[count].text, text));
  // Counted only once its text is in place, so that after a failure the release does not meet a
  // half-made entry.
  ++header.commentCount;
  return ZOLERR_OK;
}

}  // namespace fotoquel

using namespace fotoquel;

ZOLERROR zoljpeg_createHeader(ZOLJPEG_HEADER** header) {
  if (header == nullptr) return ZOLERR_BAD_ARGUMENT;
  *header = allocate<ZOLJPEG_HEADER>().release();
  return *header != nullptr ? ZOLERR_OK : ZOLERR_NO_MEMORY;
}

void zoljpeg_destroyHeader(ZOLJPEG_HEADER* header) {
  // The contents must go first, while the record that points to them still exists.
  if (header != nullptr) releaseHeaderContents(*header);
  destroy(header);
}

uint16_t zoljpeg_getHeaderWidth(const ZOLJPEG_HEADER* header) { return header->width; }
uint16_t zoljpeg_getHeaderHeight(const ZOLJPEG_HEADER* header) { return header->height; }
ORBA_COLORSPACING zoljpeg_getColorSpacing(const ZOLJPEG_HEADER* header) { return header->colorSpacing; }
int zoljpeg_isProgressive(const ZOLJPEG_HEADER* header) { return header->progressive != 0; }
uint32_t zoljpeg_getFirstMCUPos(const ZOLJPEG_HEADER* header) { return header->firstMcuPosition; }
int zoljpeg_hasJpsHeader(const ZOLJPEG_HEADER* header) { return header->hasJps != 0; }
uint32_t zoljpeg_getJpsData(const ZOLJPEG_HEADER* header) { return header->jpsDescriptor; }

// Each component takes one byte of the value, and zero bytes do not count: 0x111122 has three
// components.
uint32_t zoljpeg_getNumberOfComponents(ORBA_COLORSPACING spacing) {
  uint32_t count = 0;
  for (; spacing != 0; spacing >>= CHAR_BIT) count += static_cast<uint8_t>(spacing) != 0 ? 1 : 0;
  return count;
}

// With four components, the Adobe segment and its transform decide between the CMYK kinds. With
// three, an APP0 segment settles on YCbCr before Adobe or the component names are looked at. Any
// other count, a single component included, also gives YCbCr.
ZOLJPEG_COLORTYPE zoljpeg_getJPGColorType(const ZOLJPEG_HEADER* header) {
  const bool hasAdobe = header->hasAdobe != 0;
  const bool transformed = header->adobeTransform != 0;
  if (header->componentCount == ZOLJPEG_MAX_COMPONENTS) {
    if (!hasAdobe) return ZOLJPEG_COLORTYPE_CMYK;
    return transformed ? ZOLJPEG_COLORTYPE_YCCK : ZOLJPEG_COLORTYPE_ADOBE_CMYK;
  }
  if (header->componentCount != kColorComponents || header->hasApp0 != 0) return ZOLJPEG_COLORTYPE_YCBCR;
  // Writers that store RGB without a JFIF or Adobe segment name the components in either case.
  const bool isRgb =
      hasAdobe ? !transformed : beginsWith(header->componentId, "rgb") || beginsWith(header->componentId, "RGB");
  return isRgb ? ZOLJPEG_COLORTYPE_RGB : ZOLJPEG_COLORTYPE_YCBCR;
}

// Without an Exif block this gives null and 0. The bytes remain the header's and must not be freed
// by the caller.
void zoljpeg_getExifDataBlock(const ZOLJPEG_HEADER* header, const uint8_t** data, uint32_t* length) {
  *data = header->exif;
  *length = header->exifLength;
}

const uint8_t* zoljpeg_getHeaderHuffmanTable(const ZOLJPEG_HEADER* header, uint32_t id, int isAc) {
  if (id >= ZOLJPEG_MAX_TABLES) return nullptr;
  return isAc != 0 ? header->huffman.ac[id] : header->huffman.dc[id];
}

uint8_t zoljpeg_getHeaderHuffmanTableSelector(const ZOLJPEG_HEADER* header, uint32_t component, int isAc) {
  // This 0 looks the same as a selector of table 0, so a caller who needs to tell them apart must
  // check the component first.
  if (component >= ZOLJPEG_MAX_COMPONENTS) return 0;
  return isAc != 0 ? header->acSelector[component] : header->dcSelector[component];
}

const uint8_t* zoljpeg_getHeaderQuantizationTable(const ZOLJPEG_HEADER* header, uint32_t id) {
  return id < ZOLJPEG_MAX_TABLES ? header->quantization[id] : nullptr;
}

uint8_t zoljpeg_getHeaderQuantizationTableSelector(const ZOLJPEG_HEADER* header, uint32_t component) {
  return component < ZOLJPEG_MAX_COMPONENTS ? header->quantizationSelector[component] : 0;
}

// Among components with the same id the first one wins. An id that is not there gives 0 as well,
// the same as a match on the first component.
uint32_t getComponentIndex(const ZOLJPEG_HEADER* header, uint8_t componentId) {
  for (uint32_t c = 0; c < header->componentCount; ++c) {
    if (header->componentId[c] == componentId) return c;
  }
  return 0;
}
