/*
 * Checks the reading side of JPEG entropy coding against data that the tests write themselves.
 * Coded builds a bit stream with byte stuffing and records bit offsets, and the readers and
 * Huffman decoders must return the same values and stop at the same offsets. putRandomBlock and
 * acTable supply blocks and code tables that strain long runs, long codes and full blocks. The
 * last test has no expected values: it decodes noise and asks only that all roads through the
 * decoder agree.
 */
#include "fotoquel/jpeg/tables.h"
#include "jpeg/entropy/huffman_table.h"
#include "tests/jpeg/sequential_run.h"
#include "tests/support/check.h"
#include "tests/support/roads.h"

namespace fotoquel::test {
namespace {

/// Coded data made a bit at a time.
struct Coded {
  Bytes bytes;
  uint32_t usedBits = 0;  ///< Of the last byte, if it is not full.

  // Bits written so far, stuffed zeros included, which is how the readers count too. With two
  // bytes and 3 bits used in the second it is 16 - 5 = 11; the remainder makes a full last byte
  // count whole.
  uint32_t offset() const { return static_cast<uint32_t>(bytes.size() * 8 - (8 - usedBits) % 8); }

  // Writes the lowest count bits of value, the highest of them first, and ignores the bits above,
  // which putValue relies on for negative numbers.
  void put(uint32_t value, int count) {
    while (count-- > 0) {
      if (usedBits == 0) bytes.push_back(0);
      bytes.back() |= (value >> count & 1) << (7 - usedBits);
      usedBits = (usedBits + 1) % 8;
      // Stuffs as soon as a byte is full, so offset() already points behind the zero when the next
      // field starts.
      if (usedBits == 0 && bytes.back() == 0xFF) bytes.push_back(0);
    }
  }

  // Walks the canonical codes: add one for each symbol, double for each further bit. With one code
  // of 1 bit and one of 2 bits the codes are 0 and 10. A symbol that is not in the table writes
  // nothing.
  void putSymbol(const Bytes& table, uint8_t symbol) {
    uint32_t code = 0;
    for (int length = 1, index = 16; length <= 16; ++length, code *= 2) {
      for (int n = 0; n < table[length - 1]; ++n, ++code) {
        if (table[index++] == symbol) return put(code, length);
      }
    }
  }

  void putValue(const Bytes& table, int run, int value) {
    const int size = std::bit_width(static_cast<uint32_t>(std::abs(value)));
    // The symbol holds the run in its high half and the size in its low half. A negative value
    // follows as the low bits of the value less one: 3 is 11 and -3 is 00, both of size 2.
    putSymbol(table, fromNibbles(run, size));
    put(value < 0 ? value - 1 : value, size);
  }
};

INPUTSTREAM readerOver(const Bytes& bytes, bool unstuff = true) {
  INPUTSTREAM reader;
  inputStreamInit(&reader, unstuff);
  inputStreamSetBuffer(&reader, bytes.data(), static_cast<uint32_t>(bytes.size()));
  return reader;
}

TEST(JpegBitReader, KeepsValuesAndOffsetsThroughStuffingAndWindows) {
  struct Field {
    uint32_t offset, value, count;
  };
  Random random;
  Coded coded;
  std::vector<Field> fields;
  while (coded.bytes.size() < 30000) {
    const uint32_t count = random.between(1, 24);
    // A quarter of the fields are all ones, which makes bytes of 0xFF, and so stuffing, frequent.
    // The count is at least 1, so the shift stays below 32.
    const uint32_t value = (random.between(0, 3) == 0 ? ~0u : random.next()) >> (32 - count);
    fields.push_back({coded.offset(), value, count});
    coded.put(value, count);
  }

  const Input input(coded.bytes);
  // One reader gets its data through a window on the stream and reads straight on; the other has
  // all bytes at once and seeks to every field.
  INPUTSTREAM windowed, whole = readerOver(coded.bytes);
  inputStreamInit(&windowed, true);
  for (const Field& field : fields) {
    ASSERT_OK(BitReader(windowed).keepWindow(input.stream()));
    ASSERT_EQ(inputStreamGetBitOffset(&windowed), field.offset);
    ASSERT_EQ(BitReader(windowed).read(field.count), field.value);
    inputStreamSeek(&whole, field.offset);
    ASSERT_EQ(inputStreamGetBits(&whole, field.count), field.value);
  }
  // Skips the unused bits of the last byte. Standing exactly at the end is no overflow, but one
  // more bit is, and it reads as 0.
  BitReader(windowed).alignToByte();
  EXPECT_FALSE(inputStreamCheckOverflow(&windowed));
  EXPECT_EQ(BitReader(windowed).read(1), 0u);
  EXPECT_TRUE(inputStreamCheckOverflow(&windowed));

  const Bytes stuffed{0x12, 0xFF, 0x00, 0x34};
  INPUTSTREAM plain = readerOver(stuffed, false);
  EXPECT_EQ(inputStreamGetBits(&plain, 32), 0x12FF0034u);
}

// The data ends before a marker as a cut file does. The 0xFF of fill bytes and a restart marker ends it too: only the
// seek of a decoder that expects that marker passes it.
TEST(JpegBitReader, EndsTheDataAtAMarker) {
  for (const uint8_t marker : {0xD9, 0xD0, 0xFF, 0xC4}) {
    const Bytes data{0x12, 0xFF, 0x00, 0x34, 0xFF, marker, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22};
    const Bytes cut(data.begin(), data.begin() + 4);
    INPUTSTREAM marked = readerOver(data), atItsEnd = readerOver(cut);
    // Looks at 32 bits without moving on. Only 24 are there once the stuffed zero is gone, 12 FF
    // 34, and the rest read as zeros.
    EXPECT_EQ(inputStreamGetBits(&marked, 32), 0x12FF3400u);
    BitReader(marked).skip(24);
    BitReader(atItsEnd).read(24);
    EXPECT_FALSE(inputStreamCheckOverflow(&marked));
    EXPECT_EQ(BitReader(marked).read(1), 0u);
    EXPECT_TRUE(inputStreamCheckOverflow(&marked));
    EXPECT_EQ(BitReader(atItsEnd).read(1), 0u);
    EXPECT_EQ(inputStreamGetBitOffset(&marked), inputStreamGetBitOffset(&atItsEnd));

    // Byte 6 is the first behind the marker. The seek also clears the overflow and opens the data
    // after the marker.
    inputStreamSeek(&marked, 6 * 8);
    EXPECT_EQ(inputStreamGetBits(&marked, 32), 0x56789ABCu);
    BitReader(marked).read(32);
    EXPECT_FALSE(inputStreamCheckOverflow(&marked));
  }
}

/// All AC symbols, sixteen zeros first, in codes of these lengths and then of 16 bits.
Bytes acTable(Bytes counts, Random& random) {
  Bytes symbols{0xF0, 0x00};
  for (int i = 0; i < 160; ++i) symbols.push_back(fromNibbles(i % 16, i / 16 + 1));
  // Shuffles all but the first symbol: no swap touches index 0, so 0xF0 keeps the shortest code.
  for (size_t i = 1; i < symbols.size(); ++i) std::swap(symbols[i], symbols[random.between(1, static_cast<int>(i))]);
  counts.resize(16);
  // The symbols without a length so far get 16 bits: after 1, 0, 1, 2 and 2 codes, 156 of the 162
  // are left.
  counts[15] = static_cast<uint8_t>(symbols.size() - symbolCountOf(counts.data()));
  std::ranges::copy(symbols, std::back_inserter(counts));
  return counts;
}

struct CodedBlock {
  std::array<int32_t, 64> coefficients{};
  uint32_t start = 0, end = 0;
};

CodedBlock putRandomBlock(Coded& coded, const Bytes& dcTable, const Bytes& table, Random& random) {
  // A random nonzero value of at most so many bits. The size is drawn first, so small categories
  // are as likely as large ones.
  const auto value = [&](int bits) {
    return random.between(1, (1 << random.between(1, bits)) - 1) * (random.between(0, 1) * 2 - 1);
  };
  CodedBlock block{.start = coded.offset()};
  coded.putValue(dcTable, 0, block.coefficients[0] = value(11));
  const int sparseness = 1 << random.between(0, 6);
  // A third of the blocks are made to end in a nonzero coefficient at 63, the case without an
  // end-of-block symbol.
  const bool reachesTheEnd = random.between(0, 2) == 0;
  int run = 0;
  for (int position = 1; position < 64; ++position, ++run) {
    if (random.between(1, sparseness) != 1 && !(reachesTheEnd && position == 63)) continue;
    // A run holds at most 15, so longer ones spend a 0xF0 on every sixteen zeros: 19 zeros are one
    // 0xF0 and a run of 3.
    for (; run > 15; run -= 16) coded.putSymbol(table, 0xF0);
    coded.putValue(table, std::exchange(run, -1), block.coefficients[deZigzagOrder[position]] = value(10));
  }
  if (run > 0) coded.putSymbol(table, 0);
  block.end = coded.offset();
  return block;
}

TEST(JpegHuffman, DecodingAndSkippingAgreeWithTheCoder) {
  Random random;
  const Bytes dcTable(std::begin(huffman_dc_chrominance), std::end(huffman_dc_chrominance));
  // The standard luminance table, one that gives 0xF0 a single bit, one whose shortest code has 9
  // bits, and one with lengths spread from 2 to 9 bits and then 16.
  for (const Bytes& table :
       {Bytes(std::begin(huffman_ac_luminance), std::end(huffman_ac_luminance)), acTable({1, 0, 1, 2, 2}, random),
        acTable({0, 0, 0, 0, 0, 0, 0, 0, 20, 20, 20, 20, 20}, random),
        acTable({0, 1, 1, 1, 3, 5, 8, 13, 21}, random)}) {
    OwnedHuffmanDecoder dc, ac;
    ASSERT_OK(huffman_createDcDecoderHelper(dc.receive(), dcTable.data()));
    ASSERT_OK(huffman_createAcDecoderHelper(ac.receive(), table.data()));
    EXPECT_TRUE(huffman_ensuresValidJpegCategoryAndCodeLength(ac.get(), true));
    EXPECT_FALSE(huffman_ensuresValidJpegCategoryAndCodeLength(ac.get(), false));
    Coded coded;
    std::vector<CodedBlock> blocks(500);
    for (CodedBlock& block : blocks) block = putRandomBlock(coded, dcTable, table, random);

    INPUTSTREAM reader = readerOver(coded.bytes);
    const ZOLJPEG_COMPONENT component{&reader, dc.get(), ac.get()};
    for (const CodedBlock& block : blocks) {
      for (const uint32_t limit : {1, 2, 3, 25, 64}) {
        std::array<int32_t, 64> wide;
        inputStreamSeek(&reader, block.start);
        ASSERT_EQ(huffman_decodeDC(dc.get(), &reader), block.coefficients[0]);
        // The decoder stops early at a low limit. Its result tells how far it came, and skipping
        // the remaining positions must end on the last bit of the block.
        huffman_SkipACs(ac.get(), &reader, 64 - zoljpeg_huffmanDecodeDataUnit32(&component, wide.data(), limit));
        ASSERT_EQ(inputStreamGetBitOffset(&reader), block.end);

        std::array<int16_t, 64> narrow;
        inputStreamSeek(&reader, block.start);
        // Starts at the coded DC value but stores the given 77 in its place. For a limit of 25 it
        // is also told the block's length in bits; with 0 it has to find the end itself.
        zoljpeg_huffmanDecodeDataUnit(&component, narrow.data(), limit, limit == 25 ? block.end - block.start : 0, 77);
        ASSERT_EQ(inputStreamGetBitOffset(&reader), block.end);
        ASSERT_EQ(narrow[0], 77);
        // Compares just the positions below the limit, in zigzag order; a limit of 1 leaves
        // nothing but the DC value.
        for (const uint8_t index : std::span(deZigzagOrder).subspan(1, limit - 1)) {
          ASSERT_EQ(std::pair(wide[index], int32_t{narrow[index]}),
                    std::pair(block.coefficients[index], block.coefficients[index]));
        }
      }
    }

    Coded symbols;
    for (const uint8_t symbol : symbolsOf(table.data())) symbols.putSymbol(table, symbol);
    // Sixteen ones are no code in any of these tables, and the decoder answers them with 0.
    symbols.put(0xFFFF, 16);
    reader = readerOver(symbols.bytes);
    for (const uint8_t symbol : symbolsOf(table.data())) ASSERT_EQ(huffman_decodeSymbol(ac.get(), &reader), symbol);
    EXPECT_EQ(huffman_decodeSymbol(ac.get(), &reader), 0);
  }

  OwnedHuffmanDecoder overfull;
  // Two codes of 1 bit take the whole code space, so the other 160 symbols have no room left.
  EXPECT_EQ(huffman_createAcDecoderHelper(overfull.receive(), acTable({2}, random).data()), ZOLERR_JPEG_BAD_SEGMENT);
}

TEST(JpegHuffman, NoiseDecodesAlikeOnEveryProcessor) {
  // Random bits overflow every sum and run: the pictures mean nothing but that all processors and copies agree.
  OwnedHeader header;
  ASSERT_OK(zoljpeg_createHeader(header.receive()));
  *header = {.width = 90, .height = 70, .componentCount = 3, .colorSpacing = ORBA_COLORSPACING_YUV420};
  ASSERT_OK(zoljpeg_setDefaultHuffmanTables(header.get()));
  ASSERT_OK(zoljpeg_setEncoderQuality(header.get(), 30));
  const Output output;
  ASSERT_OK(zoljpeg_outputHeader(output.stream(), header.get(), nullptr, nullptr));
  Bytes file = output.bytes();
  // Stuffed, so that no marker ends the data.
  for (const uint8_t byte : Random().bytes(20000)) {
    file.push_back(byte);
    if (byte == kMarkerPrefix) file.push_back(0);
  }
  expectSameOnEveryRoad("jpeg-noise", [&file] {
    Bytes pictures;
    for (const uint32_t scale : {1, 2, 4, 8})
      std::ranges::copy(sequentialPicture(file, scale).bytes, std::back_inserter(pictures));
    return pictures;
  });
}

}  // namespace
}  // namespace fotoquel::test
