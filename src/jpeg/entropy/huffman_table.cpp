/*
 * Builds the look-up tables of a Huffman decoder from a table of code counts and symbols. Codes of
 * up to 11 bits are spread over `codes`, and longer ones are found through `patternEnd` and
 * `indexOffset`. The pair and skip tables are derived from `codes`, so they can only be filled
 * after it. The pair table is made with an AC decoder, whereas the skip table only gets its room
 * then and is filled on first request.
 */
#include "jpeg/entropy/huffman_table.h"

#include "jpeg/header/header_parts.h"

namespace fotoquel {
namespace {

constexpr uint32_t kPatternBits = ZOLJPEG_MAX_CODE_LENGTH;
// Takes no bits and has an empty mask, so takeValue gives 0 and leaves the reader in place, while
// the advance ends the block and with it the decoding loop.
constexpr HuffmanCode kInvalidCode{0, HuffmanCode::kEndOfBlock, 0};

struct Symbol {
  uint8_t value;
  uint32_t length;  ///< 0 for an invalid code.
};

// `patternEnd` never falls as the length grows, so the first length whose end lies above the
// pattern is that of the code. When none does, the result is value 0 with length 0, which codeOf
// turns into the same thing as kInvalidCode.
Symbol findSymbol(const HUFFMAN_DECODER& decoder, uint32_t pattern, uint32_t shortest) {
  for (uint32_t length = shortest; length <= kPatternBits; ++length) {
    if (pattern >= decoder.patternEnd[length - 1]) continue;
    const auto code = static_cast<int32_t>(pattern >> (kPatternBits - length));
    // With two codes of length 2, the codes of length 3 start at 4 while their symbols start at
    // index 2. The offset is then -2, and code 4 finds symbol 2.
    return {decoder.symbols[code + decoder.indexOffset[length - 1]], length};
  }
  return {};
}

HuffmanCode codeOf(Symbol symbol) {
  const uint32_t size = lowNibble(symbol.value);
  if (size > HuffmanCode::kMaxMagnitudeBits) return kInvalidCode;
  // Symbol 0x23 with a 4-bit code gives 7 bits in all, an advance of 3 (two zeros and the
  // coefficient) and the mask 7.
  return {static_cast<uint8_t>(symbol.length + size),
          static_cast<uint8_t>(symbol.value == 0 ? HuffmanCode::kEndOfBlock : highNibble(symbol.value) + 1),
          static_cast<uint16_t>((1u << size) - 1)};
}

void assignCodes(HUFFMAN_DECODER& decoder, const uint8_t* counts) {
  uint32_t code = 0;
  uint32_t index = 0;
  for (uint32_t length = 1; length <= kPatternBits; ++length, code *= 2) {
    decoder.indexOffset[length - 1] = static_cast<int32_t>(index - code);
    for (uint32_t n = 0; n < counts[length - 1]; ++n, ++code, ++index) {
      // Longer codes are still counted, as the offsets and ends of their lengths depend on it.
      if (length > HUFFMAN_DECODER::kCodeBits) continue;
      const uint32_t spareBits = HUFFMAN_DECODER::kCodeBits - length;
      // Every index that begins with the code gets its entry: the 3-bit code 5 fills the 256
      // entries from 5 << 8 = 1280.
      std::fill_n(&decoder.codes[code << spareBits], 1u << spareBits, codeOf({decoder.symbols[index], length}));
    }
    decoder.patternEnd[length - 1] = code << (kPatternBits - length);
  }
}

SkipStep skipStepOf(const HUFFMAN_DECODER& decoder, uint32_t window) {
  constexpr uint32_t kBits = HUFFMAN_DECODER::kSkipBits;
  SkipStep step{};
  while (step.bits < kBits) {
    // The cast drops the bits already stepped over, and zeros move in from below.
    const auto pattern = static_cast<uint16_t>(window << (kPatternBits - kBits + step.bits));
    const HuffmanCode code = decoder.codes[pattern >> (kPatternBits - HUFFMAN_DECODER::kCodeBits)];
    const uint32_t length = code.bits - std::bit_width(code.mask);
    const bool ends = code.advance == HuffmanCode::kEndOfBlock;
    // The code itself must end within the window, or it was matched against those zeros. Its
    // magnitude bits may reach beyond, since only their number matters here, so a step can hold
    // more than 12 bits.
    if (code.bits == 0 || step.bits + length > kBits) break;
    if (!ends && step.advance + code.advance >= ZOLJPEG_BLOCK_SIZE) break;
    step.bits += code.bits;
    step.advance += ends ? SkipStep::kEndOfBlock : code.advance;
    if (ends) break;
  }
  // An advance of 64 sets the bit that skipAc tests from any position below 64, which sends it to
  // peekCode.
  return step.bits != 0 ? step : SkipStep{0, ZOLJPEG_BLOCK_SIZE};
}

/// The entry of `codes` for a pattern of `bits` bits, when the code ends within them.
HuffmanCode codeWithin(const HUFFMAN_DECODER& decoder, uint32_t pattern, uint32_t bits) {
  const HuffmanCode code = decoder.codes[pattern << (HUFFMAN_DECODER::kCodeBits - bits)];
  // A code longer than `bits` was matched against the zeros filled in below the pattern and does
  // not count.
  return code.bits != 0 && code.bits <= bits + std::bit_width(code.mask) ? code : HuffmanCode{};
}

CodePair codePairOf(const HUFFMAN_DECODER& decoder, uint32_t pattern) {
  constexpr uint32_t kBits = HUFFMAN_DECODER::kPairBits;
  constexpr uint32_t kAll = (1u << kBits) - 1;
  const HuffmanCode first = codeWithin(decoder, pattern, kBits);
  CodePair pair{first, 0, 0, 0};
  if (first.bits == 0 || first.bits >= kBits || first.advance == HuffmanCode::kEndOfBlock) return pair;
  const uint32_t rest = (pattern << first.bits) & kAll;
  const HuffmanCode second = codeWithin(decoder, rest, kBits);
  // Unlike in a skip step, the magnitude bits must fit too, because the value is worked out here.
  if (second.bits == 0 || first.bits + second.bits > kBits) return pair;
  // For a second code of 2 bits with 2 magnitude bits 01, the shift is 10 - 4 = 6 and the
  // magnitude 1, which under mask 3 stands for -2.
  const uint32_t magnitude = (rest >> (kBits - second.bits)) & second.mask;
  pair.secondBits = second.bits;
  pair.secondAdvance = second.advance;
  pair.secondValue =
      static_cast<int16_t>(valueOfMagnitude(static_cast<int32_t>(magnitude), static_cast<int32_t>(second.mask)));
  return pair;
}

ZOLERROR createDecoder(HUFFMAN_DECODER** out, const uint8_t* table, bool isAc) {
  if (out == nullptr || table == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  OwnedHuffmanDecoder decoder;
  ZOL_TRY(huffman_createDecoderTables(decoder, table));
  if (isAc) {
    ZOL_TRY(decoder->pairs.allocate(1u << HUFFMAN_DECODER::kPairBits));
    for (uint32_t pattern = 0; pattern < decoder->pairs.size(); ++pattern) {
      decoder->pairs[pattern] = codePairOf(*decoder, pattern);
    }
    ZOL_TRY(decoder->skips.allocate(1u << HUFFMAN_DECODER::kSkipBits));
  }
  *out = decoder.release();
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR huffman_createDecoderTables(OwnedHuffmanDecoder& decoder, const uint8_t* table) {
  // Must come before assignCodes, which relies on this for its writes to `codes` and its reads of
  // `symbols` to stay in range.
  if (!hasRoomForItsCodes(table)) return ZOLERR_JPEG_BAD_SEGMENT;
  decoder = allocate<HUFFMAN_DECODER>();
  if (!decoder) return ZOLERR_NO_MEMORY;
  decoder->symbolCount = symbolCountOf(table);
  std::ranges::copy(symbolsOf(table), decoder->symbols.begin());
  assignCodes(*decoder, table);
  return ZOLERR_OK;
}

HuffmanCode huffman_continueFastDecodeSymbol(const HUFFMAN_DECODER& decoder, uint32_t pattern) {
  // `codes` already covers these patterns, so an empty entry here means that the symbol asks for
  // too many magnitude bits. Searching the longer lengths would be of no use.
  const bool isShort = pattern < decoder.patternEnd[HUFFMAN_DECODER::kCodeBits - 1];
  const HuffmanCode code =
      isShort ? kInvalidCode : codeOf(findSymbol(decoder, pattern, HUFFMAN_DECODER::kCodeBits + 1));
  if (code.bits == 0) ++decoder.invalidCodes;
  return code;
}

}  // namespace fotoquel

using namespace fotoquel;

ZOLERROR huffman_createDcDecoderHelper(HUFFMAN_DECODER** decoder, const uint8_t* table) {
  return createDecoder(decoder, table, false);
}

ZOLERROR huffman_createAcDecoderHelper(HUFFMAN_DECODER** decoder, const uint8_t* table) {
  return createDecoder(decoder, table, true);
}

ZOLERROR huffman_createSkipTableFast(HUFFMAN_DECODER* decoder) {
  if (decoder == nullptr || decoder->skips.empty()) return ZOLERR_BAD_ARGUMENT;
  // The table is filled once per decoder, and later calls return at once.
  if (std::exchange(decoder->hasSkips, true)) return ZOLERR_OK;
  for (uint32_t window = 0; window < decoder->skips.size(); ++window) {
    decoder->skips[window] = skipStepOf(*decoder, window);
  }
  return ZOLERR_OK;
}

void huffman_destroyDecoder(HUFFMAN_DECODER* decoder) {
  if (decoder == nullptr) return;
  decoder->pairs.reset();
  decoder->skips.reset();
}

int huffman_ensuresValidJpegCategoryAndCodeLength(const HUFFMAN_DECODER* decoder, int isAc) {
  return areBaselineSymbols({decoder->symbols.data(), decoder->symbolCount}, isAc != 0);
}

uint8_t huffman_decodeSymbol(const HUFFMAN_DECODER* decoder, INPUTSTREAM* reader) {
  BitReader bits(*reader);
  bits.refill();
  // Searches from length 1 without the look-up table. The magnitude bits stay unread, and a
  // pattern that is no code gives 0 and moves nothing.
  const Symbol symbol = findSymbol(*decoder, bits.peek(kPatternBits), 1);
  bits.skip(symbol.length);
  return symbol.value;
}
