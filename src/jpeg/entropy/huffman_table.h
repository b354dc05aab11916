// The look-up tables of a Huffman decoder.
#pragma once

#include <array>

#include "fotoquel/jpeg/huffman_decoder.h"
#include "foundation/cpp_helpers/owned.h"
#include "jpeg/entropy/bit_reader.h"

namespace fotoquel {

/// A code together with the magnitude bits that follow it.
struct alignas(uint32_t) HuffmanCode {
  /// The advance that ends a block. Like any other, it is one more than the run in its lowest four bits.
  static constexpr uint8_t kEndOfBlock = 2 * ZOLJPEG_BLOCK_SIZE + 1;
  static constexpr uint8_t kLongestAdvance = 16;

  /// The most magnitude bits of a code, so that two codes fit one refill (block_decoder.h). Larger symbols, which are
  /// not JPEG, count as invalid.
  static constexpr uint32_t kMaxMagnitudeBits = BitReader::kRefillBits / 2 - ZOLJPEG_MAX_CODE_LENGTH;

  uint8_t bits;     ///< Of both. In the table, 0 stands for a longer code.
  uint8_t advance;  ///< In zigzag positions.
  uint16_t mask;    ///< Of the magnitude bits.

  uint32_t run() const { return (advance - 1u) % kLongestAdvance; }
};

/// An AC code of a look-up, with the code after it when that and its magnitude bits also end within the look-up.
struct alignas(uint64_t) CodePair {
  HuffmanCode first;      ///< As in the code table.
  uint8_t secondBits;     ///< 0 when there is no second code.
  uint8_t secondAdvance;  ///< 0 when there is no second code. The first is never an end of block when there is one.
  int16_t secondValue;
};

/// As many AC codes as begin and end in the next bits.
struct SkipStep {
  /// Added to the advance when an end-of-block code closes the step. The rest stays below a block's size.
  static constexpr uint8_t kEndOfBlock = 2 * ZOLJPEG_BLOCK_SIZE;

  uint8_t bits;
  uint8_t advance;  ///< A block's size when not even one code fits.
};

}  // namespace fotoquel

struct HUFFMAN_DECODER {
  static constexpr uint32_t kCodeBits = 11;
  static constexpr uint32_t kPairBits = 10;
  static constexpr uint32_t kSkipBits = 12;

  std::array<fotoquel::HuffmanCode, 1u << kCodeBits> codes;

  /// By length less one: the first 16-bit pattern beyond the codes of that length, and what turns a code into its
  /// index among the symbols.
  std::array<uint32_t, ZOLJPEG_MAX_CODE_LENGTH> patternEnd;
  std::array<int32_t, ZOLJPEG_MAX_CODE_LENGTH> indexOffset;
  std::array<uint8_t, ZOLJPEG_MAX_SYMBOLS> symbols;
  uint32_t symbolCount;

  fotoquel::OwnedArray<fotoquel::CodePair> pairs;  ///< By the next kPairBits bits; AC decoders only.
  fotoquel::OwnedArray<fotoquel::SkipStep> skips;  ///< AC decoders only.
  bool hasSkips;

  /// Patterns that were no code, counted as they were met. Only those tell from bits beyond themselves.
  mutable uint32_t invalidCodes;
};

namespace fotoquel {

/// Owning it this way ends what it holds too.
using OwnedHuffmanDecoder = Owned<HUFFMAN_DECODER>;

/// A decoder that has neither a pair table nor room for a skip table, and so serves any scan but those of decodeAc
/// and skipAc.
ZOLERROR huffman_createDecoderTables(OwnedHuffmanDecoder& decoder, const uint8_t* table);

/// The code at the top of a 16-bit pattern that `codes` has no entry for.
[[gnu::cold]] HuffmanCode huffman_continueFastDecodeSymbol(const HUFFMAN_DECODER& decoder, uint32_t pattern);

/// The next code, which stays unread.
inline HuffmanCode peekCode(const BitReader& bits, const HUFFMAN_DECODER& decoder) {
  const HuffmanCode code = decoder.codes[bits.peek(HUFFMAN_DECODER::kCodeBits)];
  if (code.bits != 0) [[likely]]
    return code;
  return huffman_continueFastDecodeSymbol(decoder, bits.peek(ZOLJPEG_MAX_CODE_LENGTH));
}

/// The value of magnitude bits under `mask` (the bits of their size): those below half the mask stand for negatives.
/// Worked without a branch, so that the next look-up does not wait for it.
inline int32_t valueOfMagnitude(int32_t magnitude, int32_t mask) {
  const int32_t isNegative = (2 * magnitude - mask) >> 31;
  return magnitude - (mask & isNegative);
}

/// Reads the code that peekCode found, and gives the value of its magnitude bits.
inline int32_t takeValue(BitReader& bits, HuffmanCode code) {
  const int32_t mask = code.mask;
  const auto magnitude = static_cast<int32_t>(bits.peekEndingAt(code.bits) & mask);
  bits.skip(code.bits);
  return valueOfMagnitude(magnitude, mask);
}

}  // namespace fotoquel
