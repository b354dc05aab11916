/*
 * Fills JPEG headers with Huffman and quantisation tables that come from a caller, the defaults, a
 * quality or another header. Tables from callers and other headers pass the checks of
 * zoljpeg_setHuffmanTable or zoljpeg_setQuantizationTable, which then store a copy, so the source
 * may go away afterwards. Quality works in both directions: percentageOf scales the base tables
 * for the encoder, and qualityOf estimates the way back from a table's last entry.
 */
#include "fotoquel/jpeg/tables.h"

#include <bitset>

#include "foundation/cpp_helpers/percent.h"
#include "foundation/cpp_helpers/scope_guard.h"
#include "jpeg/header/header_parts.h"

namespace fotoquel {

// Counts in patterns of 16 bits: a code of length n uses up 2^(16 - n) of the 65536. Two codes of
// length 1 take 32768 each and fill the space, so one more code of whatever length fails. The sum
// stays below 2^24, as a count is at most 255.
bool hasRoomForItsCodes(const uint8_t* table) {
  uint32_t patterns = 0;
  for (uint32_t length = 1; length <= ZOLJPEG_MAX_CODE_LENGTH; ++length) {
    patterns += uint32_t{table[length - 1]} << (ZOLJPEG_MAX_CODE_LENGTH - length);
  }
  return patterns <= 1u << ZOLJPEG_MAX_CODE_LENGTH && symbolCountOf(table) <= ZOLJPEG_MAX_SYMBOLS;
}

// An AC symbol holds a run of zeros in its high nibble and a size in its low one, of which the
// size is bounded here. A DC symbol is a category as a whole.
bool areBaselineSymbols(ByteSpan symbols, bool isAc) {
  return std::ranges::all_of(
      symbols, [&](uint8_t symbol) { return isAc ? lowNibble(symbol) <= kMaxAcSize : symbol <= kMaxDcCategory; });
}

namespace {

using QuantizationTable = std::array<uint8_t, ZOLJPEG_BLOCK_SIZE>;

/// ITU-T T.81, tables K.1 and K.2.
constexpr std::array<QuantizationTable, 2> kBaseQuantization{{{16, 11, 10, 16, 24,  40,  51,  61,   //
                                                               12, 12, 14, 19, 26,  58,  60,  55,   //
                                                               14, 13, 16, 24, 40,  57,  69,  56,   //
                                                               14, 17, 22, 29, 51,  87,  80,  62,   //
                                                               18, 22, 37, 56, 68,  109, 103, 77,   //
                                                               24, 35, 55, 64, 81,  104, 113, 92,   //
                                                               49, 64, 78, 87, 103, 121, 120, 101,  //
                                                               72, 92, 95, 98, 112, 100, 103, 99},
                                                              {17, 18, 24, 47, 99, 99, 99, 99,  //
                                                               18, 21, 26, 66, 99, 99, 99, 99,  //
                                                               24, 26, 56, 99, 99, 99, 99, 99,  //
                                                               47, 66, 99, 99, 99, 99, 99, 99,  //
                                                               99, 99, 99, 99, 99, 99, 99, 99,  //
                                                               99, 99, 99, 99, 99, 99, 99, 99,  //
                                                               99, 99, 99, 99, 99, 99, 99, 99,  //
                                                               99, 99, 99, 99, 99, 99, 99, 99}}};

// The first component uses table 0, the two others share table 1.
constexpr std::array<uint8_t, kColorComponents> kStandardSelectors{0, 1, 1};

// A quality scales the base tables by a percentage: hyperbolically below the base quality, linearly above.
constexpr uint32_t kBaseQuality = 50;

// Quality 25 gives 5000 / 25 = 200 percent, 50 gives 100, and 75 gives 2 * 25 = 50. The clamp
// keeps 0 from being a divisor and values above 100 from wrapping the subtraction.
uint32_t percentageOf(uint32_t quality) {
  quality = std::clamp<uint32_t>(quality, 1, kPercent);
  return quality < kBaseQuality ? kBaseQuality * kPercent / quality : 2 * (kPercent - quality);
}

// Undoes the scaling, rounding included. Both base tables end in 99, so one divisor serves for
// either. At quality 75 that entry becomes 50, and (5000 - 50) / 99 = 50 percent leads back to 100
// - 25 = 75. An entry of 255 yields 19, the lowest answer, since stronger scaling saturates. The
// entry must not be 0, or the subtraction wraps; zoljpeg_setQuantizationTable sees to that.
uint32_t qualityOf(const uint8_t* table) {
  const uint32_t percentage =
      (uint32_t{kPercent} * table[ZOLJPEG_BLOCK_SIZE - 1] - kPercent / 2) / kBaseQuantization[0].back();
  return percentage < kPercent ? kPercent - percentage / 2 : kBaseQuality * kPercent / percentage;
}

// Equal symbols set the same bit, so fewer bits than symbols means a repeat.
bool hasRepeats(ByteSpan symbols) {
  std::bitset<ZOLJPEG_MAX_SYMBOLS> seen;
  for (const uint8_t symbol : symbols) seen[symbol] = true;
  return seen.count() != symbols.size();
}

}  // namespace
}  // namespace fotoquel

using namespace fotoquel;

ZOLERROR zoljpeg_setHuffmanTable(ZOLJPEG_HUFFMANTABLES* tables, const uint8_t* table, uint32_t id, int isAc) {
  if (tables == nullptr || table == nullptr || id >= ZOLJPEG_MAX_TABLES) return ZOLERR_BAD_ARGUMENT;
  // The count has to be checked before symbolsOf, whose extent depends on it. The table comes
  // without a size, so the caller must vouch that its counts and symbols can be read.
  if (symbolCountOf(table) > ZOLJPEG_MAX_SYMBOLS) return ZOLERR_JPEG_BAD_SEGMENT;
  if (!areBaselineSymbols(symbolsOf(table), isAc != 0)) return ZOLERR_CORRUPT_DATA;
  if (hasRepeats(symbolsOf(table)) || !hasRoomForItsCodes(table)) return ZOLERR_JPEG_BAD_SEGMENT;
  return replaceWithCopy(isAc != 0 ? tables->ac[id] : tables->dc[id], {table, byteSizeOf(table)});
}

ZOLERROR zoljpeg_setDefaultHuffmanTables(ZOLJPEG_HEADER* header) {
  if (header == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOLJPEG_HUFFMANTABLES& tables = header->huffman;
  releaseHuffmanTables(tables);
  // The header ends up with all four default tables or, if a copy fails, with none. The selectors
  // change after the last copy has succeeded.
  ScopeGuard undo([&] { releaseHuffmanTables(tables); });
  ZOL_TRY(replaceWithCopy(tables.dc[0], huffman_dc_luminance));
  ZOL_TRY(replaceWithCopy(tables.ac[0], huffman_ac_luminance));
  ZOL_TRY(replaceWithCopy(tables.dc[1], huffman_dc_chrominance));
  ZOL_TRY(replaceWithCopy(tables.ac[1], huffman_ac_chrominance));
  undo.dismiss();
  std::ranges::copy(kStandardSelectors, header->dcSelector);
  std::ranges::copy(kStandardSelectors, header->acSelector);
  return ZOLERR_OK;
}

ZOLERROR zoljpeg_setQuantizationTable(ZOLJPEG_HEADER* header, const uint8_t* table, uint32_t id) {
  if (header == nullptr || table == nullptr || id >= ZOLJPEG_MAX_TABLES) return ZOLERR_BAD_ARGUMENT;
  const ByteSpan entries(table, ZOLJPEG_BLOCK_SIZE);
  if (std::ranges::min(entries) == 0) return ZOLERR_CORRUPT_DATA;
  return replaceWithCopy(header->quantization[id], entries);
}

ZOLERROR zoljpeg_setEncoderQuality(ZOLJPEG_HEADER* header, uint32_t quality) {
  const uint32_t percentage = percentageOf(quality);
  for (uint32_t id = 0; id < kBaseQuantization.size(); ++id) {
    QuantizationTable table = kBaseQuantization[id];
    for (uint8_t& entry : table)
      entry = saturate<uint8_t>(std::max((entry * percentage + kPercent / 2) / kPercent, 1u));
    ZOL_TRY(zoljpeg_setQuantizationTable(header, table.data(), id));
  }
  std::ranges::copy(kStandardSelectors, header->quantizationSelector);
  return ZOLERR_OK;
}

uint32_t zoljpeg_getDecoderQuality(const ZOLJPEG_HEADER* header) {
  uint32_t sum = 0;
  uint32_t count = 0;
  for (const uint8_t* table : header->quantization) {
    if (table == nullptr) continue;
    sum += qualityOf(table);
    ++count;
  }
  // The mean over the tables present, rounded down, or 0 without any.
  return count != 0 ? sum / count : 0;
}

ZOLERROR zoljpeg_cloneEncoderHeadersFromDecoder(ZOLJPEG_HEADER* encoder, const ZOLJPEG_HEADER* decoder) {
  // Cloning a header onto itself would release the very EXIF data that is borrowed below.
  if (encoder == nullptr || decoder == nullptr || encoder == decoder) return ZOLERR_BAD_ARGUMENT;
  encoder->width = decoder->width;
  encoder->height = decoder->height;
  encoder->colorSpacing = decoder->colorSpacing;
  encoder->componentCount = zoljpeg_getNumberOfComponents(decoder->colorSpacing);
  for (uint32_t id = 0; id < ZOLJPEG_MAX_TABLES; ++id) {
    for (const bool isAc : {false, true}) {
      const uint8_t* table = zoljpeg_getHeaderHuffmanTable(decoder, id, isAc);
      // Where the decoder has no table, the encoder keeps its own. A failure leaves the tables
      // copied so far in place.
      if (table != nullptr) ZOL_TRY(zoljpeg_setHuffmanTable(&encoder->huffman, table, id, isAc));
    }
    const uint8_t* table = decoder->quantization[id];
    if (table != nullptr) ZOL_TRY(zoljpeg_setQuantizationTable(encoder, table, id));
  }
  std::ranges::copy(decoder->dcSelector, encoder->dcSelector);
  std::ranges::copy(decoder->acSelector, encoder->acSelector);
  std::ranges::copy(decoder->quantizationSelector, encoder->quantizationSelector);
  if (decoder->exif != nullptr) {
    releaseExif(*encoder);
    // The EXIF data is shared, not copied, so it must outlive its use by the encoder.
    encoder->exif = decoder->exif;
    encoder->exifLength = decoder->exifLength;
    encoder->exifIsBorrowed = 1;
  }
  return ZOLERR_OK;
}
