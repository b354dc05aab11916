/*
 * Turns a block of 64 samples or coefficients into Huffman codes in the writer. Each entry point
 * first brings its input into a ColumnBlock, whose vectors are columns; packBlock() then codes
 * that into a scratch buffer, and commit() adds it to the writer with stuffing.
 * ComponentCoders::init() must have built the coding state beforehand. The state carries the DC
 * predictor from one block to the next, so the blocks of a component have to come in scan order.
 */
#include "jpeg/encoder/block_coder.h"

#include "jpeg/encoder/encoder.h"

namespace fotoquel {
namespace {

// Room is not checked here: the caller must have reserved twice kMaxBlockBytes, since stuffing can
// double the bytes. If a code is missing, what was packed is still committed, but the writer is
// marked, so the failure shows at the next makeRoom() or at closing.
void writeBlock(OUTPUT_BITSTREAM& writer, VOSKEL_CODINGSTATE& state, const ColumnBlock& block) {
  uint8_t scratch[kMaxBlockBytes + BitPacker::kSlack];
  BitPacker packer(writer, scratch);
  if (!packBlock(packer, state, block)) markLost(writer, ZOLERR_JPEG_HUFFMAN_TABLES);
  packer.commit(writer);
}

template <class Coefficient>
ColumnBlock fromNaturalOrder(const Coefficient* coefficients) {
  ColumnBlock block{};
  // Transposes while copying: natural index 10, in row 1 and column 2, goes to lane 1 of vector 2.
  for (int k = 0; k < ZOLJPEG_BLOCK_SIZE; ++k) block[k % 8][k / 8] = saturate<int16_t>(coefficients[k]);
  return block;
}

template <class Coefficient>
ColumnBlock fromZigzagOrder(const Coefficient* coefficients) {
  int16_t values[ZOLJPEG_BLOCK_SIZE];
  for (int k = 0; k < ZOLJPEG_BLOCK_SIZE; ++k) values[kZigzagToColumnOrder[k]] = saturate<int16_t>(coefficients[k]);
  return simd::load<ColumnBlock>(values);
}

// Keeps the count that voskel_initEncoder() started. writeZigzagBlock() bypasses it, so its
// callers must count for themselves.
void writeCounted(VOSKEL_ENCODER& encoder, VOSKEL_CODINGSTATE& state, const ColumnBlock& block) {
  writeBlock(encoder.writer, state, block);
  --encoder.missingBlocks;
}

template <class Table>
const uint8_t* selected(const Table& tables, uint8_t selector) {
  return selector < ZOLJPEG_MAX_TABLES ? tables[selector] : nullptr;
}

}  // namespace

constexpr std::array<std::array<uint64_t, kLaneSets>, ZOLJPEG_BLOCK_SIDE> kLanesToZigzagSet = [] {
  std::array<std::array<uint64_t, kLaneSets>, ZOLJPEG_BLOCK_SIDE> sets{};
  for (size_t position = 0; position < ZOLJPEG_BLOCK_SIZE; ++position) {
    const int place = kZigzagToColumnOrder[position];
    for (size_t lanes = 0; lanes < kLaneSets; ++lanes) {
      // Zigzag position 1 lies at the top of column 1, which is place 8: vector 1, lane 0. Each
      // odd lane set of vector 1 therefore has bit 1.
      sets[place / ZOLJPEG_BLOCK_SIDE][lanes] |= uint64_t{lanes >> place % ZOLJPEG_BLOCK_SIDE & 1} << position;
    }
  }
  return sets;
}();

AcCodes::AcCodes(const uint8_t* table) : book_(table), endOfBlock_(book_.symbol(kEndOfBlock)) {
  for (uint32_t run = 0; run <= kLongestRun; ++run) {
    for (uint32_t column = 0; column < kCommonValues; ++column) {
      const int value = kSmallestCommon + static_cast<int>(column);
      const BitString string = book_.value(value, run);
      // A code of 16 bits and a magnitude of 8 make 24 bits, which just fit above the 8 bits of
      // length.
      common_[run][column] = string.bits << kLengthBits | string.length;
      codesEveryCommonValue_ &= string.length != 0 || value == 0;
    }
  }
}

AcCodes::Codes AcCodes::codesOf(int value, uint32_t run) const {
  if (const BitString string = common(value, run); string.length != 0) return {.code = string};
  Codes codes{.zeros = book_.symbol(kSixteenZeros)};
  // A run of 35 zeros takes two codes for sixteen zeros and leaves a run of 3 for the value's own
  // code.
  for (; run > kLongestRun; run -= kLongestRun + 1) ++codes.sixteenZeros;
  codes.code = book_.value(std::clamp(value, -kLargestAcValue, kLargestAcValue), run);
  return codes;
}

ZOLERROR ComponentCoders::init(const ZOLJPEG_HEADER& header) {
  if (header.componentCount > kMaxEncodedComponents) return ZOLERR_BAD_ARGUMENT;
  *this = {};
  for (uint32_t c = 0; c < header.componentCount; ++c) {
    const uint8_t* quantisers = selected(header.quantization, header.quantizationSelector[c]);
    const uint8_t* dcTable = selected(header.huffman.dc, header.dcSelector[c]);
    const uint8_t* acTable = selected(header.huffman.ac, header.acSelector[c]);
    if (quantisers == nullptr || dcTable == nullptr || acTable == nullptr) return ZOLERR_CORRUPT_DATA;
    if (std::count(quantisers, quantisers + ZOLJPEG_BLOCK_SIZE, 0) != 0) return ZOLERR_CORRUPT_DATA;

    // Components that select the same AC table share one AcCodes. Their states hold plain pointers
    // to it, so they must not outlive this object.
    Owned<AcCodes>& ac = acCodes_[header.acSelector[c]];
    if (!ac) ac = allocate<AcCodes>(acTable);
    if (!ac) return ZOLERR_NO_MEMORY;
    states_[c] = {quantisingMultipliers(quantisers), CodeBook(dcTable), ac.get()};
  }
  return ZOLERR_OK;
}

void writeZigzagBlock(OUTPUT_BITSTREAM& writer, VOSKEL_CODINGSTATE& state, const int16_t* coefficients) {
  writeBlock(writer, state, fromZigzagOrder(coefficients));
}

}  // namespace fotoquel

using namespace fotoquel;

void voskelEncodeDataUnit(VOSKEL_ENCODER* encoder, VOSKEL_CODINGSTATE* state, const uint8_t* samples) {
  writeCounted(*encoder, *state, forwardDct(samples, state->stride, state->multipliers));
}

void voskel_huffmanEncodeDataUnit16(VOSKEL_ENCODER* encoder, VOSKEL_CODINGSTATE* state, const int16_t* coefficients) {
  writeCounted(*encoder, *state, fromNaturalOrder(coefficients));
}

void voskel_huffmanEncodeDataUnit(VOSKEL_ENCODER* encoder, VOSKEL_CODINGSTATE* state, const int32_t* coefficients) {
  writeCounted(*encoder, *state, fromNaturalOrder(coefficients));
}

// Coefficient k is taken as zigzag position k, whereas voskel_huffmanEncodeDataUnit() takes
// natural order.
void voskel_huffmanEncodeDataUnitNonZigZag(VOSKEL_ENCODER* encoder, VOSKEL_CODINGSTATE* state,
                                           const int32_t* coefficients) {
  writeCounted(*encoder, *state, fromZigzagOrder(coefficients));
}
