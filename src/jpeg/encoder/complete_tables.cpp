// Filling Huffman tables up to every baseline symbol.
#include <bit>

#include "fotoquel/jpeg/tables.h"
#include "foundation/cpp_helpers/try.h"
#include "jpeg/encoder/block_coder.h"
#include "jpeg/header/header_parts.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kLengths = ZOLJPEG_MAX_CODE_LENGTH;

bool isBaselineSymbol(uint8_t symbol, bool isAc) {
  if (!isAc) return symbol <= kMaxDcCategory;
  if (lowNibble(symbol) == 0) return symbol == AcCodes::kEndOfBlock || symbol == AcCodes::kSixteenZeros;
  return lowNibble(symbol) <= kMaxAcSize;
}

ZOLERROR complete(ZOLJPEG_HUFFMANTABLES& tables, uint32_t id, bool isAc) {
  const uint8_t* table = isAc ? tables.ac[id] : tables.dc[id];
  if (table == nullptr) return ZOLERR_OK;
  // The standard tables hold each baseline symbol once, so their size less the length counts is
  // the number of symbols wanted.
  const uint32_t wanted = (isAc ? ZOLJPEG_STANDARD_AC_SIZE : ZOLJPEG_STANDARD_DC_SIZE) - kLengths;
  const ByteSpan symbols = symbolsOf(table);
  if (symbols.size() == wanted) return ZOLERR_OK;

  uint8_t completed[kLengths + 2 * ZOLJPEG_MAX_SYMBOLS];
  if (symbols.size() > wanted) return ZOLERR_JPEG_HUFFMAN_TABLES;
  uint8_t* end = std::copy_n(table, kLengths + symbols.size(), completed);
  for (uint32_t symbol = 0; symbol < ZOLJPEG_MAX_SYMBOLS; ++symbol) {
    if (isBaselineSymbol(symbol, isAc) && std::ranges::count(symbols, symbol) == 0) *end++ = symbol;
  }
  // The total comes out right only if the table's own symbols are baseline ones without repeats;
  // otherwise the table is refused.
  if (end != completed + kLengths + wanted) return ZOLERR_JPEG_HUFFMAN_TABLES;

  const auto missing = static_cast<int32_t>(wanted - symbols.size());
  int32_t freeCodes = 1 << kLengths;
  // Measures free space in codes of the greatest length: a code of length n uses up 2^(16 - n) of
  // the 65536.
  for (uint32_t length = 1; length <= kLengths; ++length) freeCodes -= table[length - 1] << (kLengths - length);
  if (freeCodes < missing) return ZOLERR_JPEG_HUFFMAN_TABLES;
  // Gives the missing symbols one common length, the shortest whose codes fit. With 1000 codes
  // free and 10 symbols missing, each may use 100; the power of two below that is 64, so the
  // length is 10. The check above keeps the share at 1 or more, and so the length at 16 or less.
  const uint32_t length = kLengths + 1 - std::bit_width(static_cast<uint32_t>(freeCodes / missing));
  completed[length - 1] += missing;
  return zoljpeg_setHuffmanTable(&tables, completed, id, isAc);
}

}  // namespace

ZOLERROR voskel_completeHuffmanTables(ZOLJPEG_HEADER* header) {
  if (header == nullptr) return ZOLERR_BAD_ARGUMENT;
  for (uint32_t id = 0; id < ZOLJPEG_MAX_TABLES; ++id) {
    ZOL_TRY(complete(header->huffman, id, false));
    ZOL_TRY(complete(header->huffman, id, true));
  }
  return ZOLERR_OK;
}
