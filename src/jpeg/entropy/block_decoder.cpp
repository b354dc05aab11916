/*
 * Decodes single data units for callers that hold a component or a bare reader. Each function
 * wraps the reader in a BitReader and leaves the bits to decodeDc, decodeAc or skipAc. The 16-bit
 * decoder goes on to the end of the block, while the 32-bit one reads AC codes alone and stops at
 * its limit.
 */
#include "jpeg/entropy/block_decoder.h"

using namespace fotoquel;

namespace {

template <class Coefficient>
uint32_t decodeNatural(BitReader& bits, const ZOLJPEG_COMPONENT& component, Coefficient* coefficients, uint32_t limit) {
  std::fill_n(coefficients, ZOLJPEG_BLOCK_SIZE, 0);
  return decodeAc(bits, *component.acDecoder, std::min<uint32_t>(limit, ZOLJPEG_BLOCK_SIZE),
                  [&](uint32_t position, int32_t value) {
                    // kBlockIndex holds transposed places, so transposing again restores natural
                    // order.
                    coefficients[transposedIndex(kBlockIndex[position])] = static_cast<Coefficient>(value);
                  });
}

}  // namespace

int32_t huffman_decodeDC(const HUFFMAN_DECODER* decoder, INPUTSTREAM* reader) {
  BitReader bits(*reader);
  return decodeDc(bits, *decoder);
}

void huffman_SkipACs(HUFFMAN_DECODER* decoder, INPUTSTREAM* reader, uint32_t positions) {
  if (ZOL_FAILED(huffman_createSkipTableFast(decoder))) return;
  BitReader bits(*reader);
  // A count of 63 starts at position 1, 10 starts at 54, and 0 starts at 64, where nothing is
  // skipped.
  skipAc(bits, *decoder, ZOLJPEG_BLOCK_SIZE - std::min(positions, ZOLJPEG_BLOCK_SIZE - kFirstAc));
}

uint32_t zoljpeg_huffmanDecodeDataUnit32(const ZOLJPEG_COMPONENT* component, int32_t* coefficients, uint32_t limit) {
  BitReader bits(*component->reader);
  const uint32_t next = decodeNatural(bits, *component, coefficients, limit);
  // An end of block at position 5 gives 5 + 129 = 134, reported as 64.
  return next > HuffmanCode::kEndOfBlock ? uint32_t{ZOLJPEG_BLOCK_SIZE} : next;
}

void zoljpeg_huffmanDecodeDataUnit(const ZOLJPEG_COMPONENT* component, int16_t* coefficients, uint32_t limit,
                                   uint32_t bitLength, int16_t dc) {
  BitReader bits(*component->reader);
  const uint32_t start = bits.offset();
  decodeDc(bits, *component->dcDecoder);
  const uint32_t next = decodeNatural(bits, *component, coefficients, limit);
  coefficients[0] = dc;
  if (bitLength != 0) {
    bits.seek(start + bitLength);
  } else if (!ZOL_FAILED(huffman_createSkipTableFast(component->acDecoder))) {
    skipAc(bits, *component->acDecoder, next);
  }
}
