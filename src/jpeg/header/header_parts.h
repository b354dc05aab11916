// The parts of a header record, for the code that fills and reads them.
#pragma once

#include <array>
#include <numeric>
#include <span>

#include "fotoquel/jpeg/header.h"
#include "foundation/cpp_helpers/owned.h"
#include "jpeg/header/markers.h"
#include "pixel/sampling_factors.h"

namespace fotoquel {

using ByteSpan = std::span<const uint8_t>;
using OwnedHeader = Owned<ZOLJPEG_HEADER, zoljpeg_destroyHeader>;

inline constexpr uint32_t kColorComponents = 3;
inline constexpr uint8_t kSamplePrecision = 8;
inline constexpr uint8_t kMaxDcCategory = 11;
inline constexpr uint8_t kMaxAcSize = 10;

/// Frees all that the record owns and clears it, for one that is part of something else.
void releaseHeaderContents(ZOLJPEG_HEADER& header);
void releaseHuffmanTables(ZOLJPEG_HUFFMANTABLES& tables);
void releaseExif(ZOLJPEG_HEADER& header);

/// A new header of the given owner kind, parsed from the stream's position.
ZOLERROR parseOwnHeader(QXSTREAM* stream, uint32_t owner, OwnedHeader& header);

/// Adds a copy of the text.
/// @return ZOLERR_DOES_NOT_FIT when the text's length or the count of comments would exceed 16 bits.
ZOLERROR appendComment(ZOLJPEG_HEADER& header, ByteSpan text);

/// Replaces the block in `slot` by a copy of `bytes`. A failure leaves it.
ZOLERROR replaceWithCopy(uint8_t*& slot, ByteSpan bytes);

/// Whether the bytes begin with the text. A zero that belongs to it must be spelled out.
template <size_t kSize>
bool beginsWith(ByteSpan bytes, const char (&text)[kSize]) {
  return bytes.size() >= kSize - 1 && std::equal(text, text + kSize - 1, bytes.begin());
}

inline bool beginsWithSoi(ByteSpan bytes) {
  return bytes.size() >= kMarkerSize && bytes[0] == kMarkerPrefix && bytes[1] == kSoi;
}

struct Sampling {
  uint8_t horizontal;
  uint8_t vertical;
};

constexpr Sampling samplingOf(ORBA_COLORSPACING spacing, uint32_t component) {
  return {static_cast<uint8_t>(horizontalFactor(spacing, component)),
          static_cast<uint8_t>(verticalFactor(spacing, component))};
}

// A Huffman table is its counts and then its symbols.

inline uint32_t symbolCountOf(const uint8_t* table) {
  return std::accumulate(table, table + ZOLJPEG_MAX_CODE_LENGTH, 0u);
}
inline uint32_t byteSizeOf(const uint8_t* table) { return ZOLJPEG_MAX_CODE_LENGTH + symbolCountOf(table); }
inline ByteSpan symbolsOf(const uint8_t* table) { return {table + ZOLJPEG_MAX_CODE_LENGTH, symbolCountOf(table)}; }

/// Whether there are at most 256 codes, and no more than their lengths allow.
bool hasRoomForItsCodes(const uint8_t* table);
bool areBaselineSymbols(ByteSpan symbols, bool isAc);

}  // namespace fotoquel
