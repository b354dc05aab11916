/*
 * Checks the JPEG encoder layer by layer, from single bits to whole files, mostly by working out
 * the expected result in a slower, plainer way and comparing. The lower tests take the bit writer,
 * the Huffman code lengths, the forward DCT and the block coder one at a time; codeNaively,
 * exactCoefficient and meanOf are the plain models they and the sampling test rely on. The upper
 * tests drive an encoder through its order of calls: settings first, then voskel_beginEncoding,
 * bands or single MCUs from left to right and top to bottom, then voskel_endEncoding. They compare
 * its bytes with those of another route through it, or feed it bad settings, misplaced bands, a
 * failing stream or too little room.
 */
#include <cmath>
#include <cstring>
#include <numbers>
#include <queue>

#include "foundation/simd/cpu.h"
#include "jpeg/encoder/forward_dct_avx2.h"
#include "pixel/color_forms.h"
#include "tests/jpeg/voskel_support.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

using Coefficients = std::array<int32_t, ZOLJPEG_BLOCK_SIZE>;

/// A bit writer and what it has written.
struct Writing {
  Writing() { EXPECT_OK(init_output_bitstream(&writer, output.stream())); }

  // Flushing comes before closing, so that bits short of a whole byte reach the output as well.
  // The flush fills that last byte with zeros, which codeNaively later turns into ones.
  Bytes finish() {
    output_flush(&writer);
    EXPECT_OK(close_output_bitstream(&writer));
    return output.bytes();
  }

  Output output;
  OUTPUT_BITSTREAM writer;
};

struct Codes : HUFFMAN_ENCODER {
  // A table is 16 counts, one for each code length from 1 to 16, followed by its symbols from the
  // shortest code to the longest; hence the symbols start at table + 16.
  explicit Codes(const uint8_t* table) { EXPECT_OK(huffman_initEncoder(this, table, table + 16, 256)); }
  ~Codes() { huffman_destroyEncoder(this); }
};

TEST(BitWriter, StuffsPadsAndCounts) {
  const Codes dc(huffman_dc_luminance);  // Category 11 is 111111110, category 3 is 100.
  Writing stuffed;
  EXPECT_EQ(huffman_encodeSymbol(&dc, &stuffed.writer, 11), 9u);
  voskel_outputCoefficient(&dc, &stuffed.writer, -4, 0);
  // The offset counts the stuffed zero byte too: 9 bits for category 11, 8 of stuffing, then 3 for
  // the code of category 3 and 3 for the value.
  EXPECT_EQ(output_get_bitoffset(&stuffed.writer), 9u + 8 + 6);
  // A negative value is written as the low bits of the value less one: -4 gives -5, whose last
  // three bits are 011. The bits after the stuffed byte are therefore the 0 that ends the first
  // code, 100, 011 and one bit of padding.
  EXPECT_EQ(stuffed.finish(), (Bytes{0xFF, 0x00, 0b0'100'011'0}));

  Writing plain;
  huffman_encodeSymbolWithoutEscape(&dc, &plain.writer, 11);
  // The second byte is no stuffing here: it holds the ninth bit of the code, a zero, and seven
  // zeros of padding. With stuffing there would be a third byte.
  EXPECT_EQ(plain.finish(), (Bytes{0xFF, 0x00}));
}

TEST(BitWriter, CopiesBitsAcrossStuffedBytes) {
  const Bytes data{0x1F, 0xFF, 0x00, 0xF3, 0x45};
  INPUTSTREAM reader;
  inputStreamInit(&reader, 1);
  inputStreamSetBuffer(&reader, data.data(), 5);
  inputStreamSeek(&reader, 4);
  Writing writing;
  // The 32 bits are counted in the source as it stands, stuffing included. From bit 4 on they are
  // F, FF, the stuffed 00, F3 and 4, so 24 bits of data, FF FF 34, are copied. In the output both
  // FF bytes fall on byte boundaries and get a stuffed zero of their own.
  output_copyBits(&writing.writer, &reader, 32);
  EXPECT_EQ(inputStreamGetBitOffset(&reader), 36u);
  EXPECT_EQ(writing.finish(), (Bytes{0xFF, 0x00, 0xFF, 0x00, 0x34}));
}

TEST(BitWriter, ReportsBytesThatFindNoRoom) {
  Output output;
  OUTPUT_BITSTREAM writer;
  ASSERT_OK(init_output_bitstream2(&writer, output.stream(), 1));
  EXPECT_EQ(output_check_buffer(&writer), ZOLERR_END_OF_STREAM);
  output_flush_byte(&writer, 0xFF);
  // The test takes no result from the byte write, so the loss of the byte has to surface when the
  // writer is closed.
  EXPECT_EQ(close_output_bitstream(&writer), ZOLERR_NO_SPACE);
}

TEST(HuffmanEncoder, CodeLengthsCostWhatHuffmansMethodDoes) {
  Random random;
  for (int round = 0; round < 200; ++round) {
    std::vector<uint32_t> frequencies(random.between(1, 60));
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> trees;
    for (uint32_t& frequency : frequencies) {
      // About a quarter of the symbols do not occur, and the random shift spreads the others over
      // many magnitudes, which makes the code trees deep and uneven.
      frequency = random.between(0, 3) == 0 ? 0 : random.next() >> random.between(0, 31);
      if (frequency != 0) trees.push(frequency);
    }
    // Huffman's method merges the two lightest trees until one is left, and the sum of all merged
    // weights is the cost in bits. For 1, 2 and 4 the merges weigh 3 and 7, and lengths 2, 2 and 1
    // cost 2 + 4 + 4 = 10 as well. A lone symbol is never merged but still needs a code of one
    // bit, so its cost is its frequency.
    uint64_t optimum = trees.size() == 1 ? trees.top() : 0;
    while (trees.size() > 1) {
      uint64_t merged = 0;
      for (int i = 0; i < 2; ++i, trees.pop()) merged += trees.top();
      optimum += merged;
      trees.push(merged);
    }

    // Filled with a value that is no sensible length, so that an entry left unwritten shows in the
    // checks below.
    Bytes lengths(frequencies.size(), 99);
    ASSERT_OK(huffman_createCodeLengths(frequencies.data(), lengths.data(), lengths.size()));
    uint64_t cost = 0;
    double codeSpace = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
      ASSERT_EQ(lengths[i] == 0, frequencies[i] == 0);
      cost += uint64_t{frequencies[i]} * lengths[i];
      // Kraft's sum: a code of n bits takes 2^-n of the code space. Prefix codes of these lengths
      // exist just when the sum is at most 1, so a low cost cannot come from lengths that do not
      // fit together.
      if (lengths[i] != 0) codeSpace += std::ldexp(1, -lengths[i]);
    }
    ASSERT_EQ(cost, optimum);
    ASSERT_LE(codeSpace, 1);
  }
}

TEST(HuffmanEncoder, LengthsGiveCanonicalCodes) {
  uint8_t lengths[] = {3, 0, 1, 3, 2};
  HUFFMAN_ENCODER encoder;
  ASSERT_OK(huffman_createEncoderFromCodeLengths(&encoder, lengths, 5));
  // Codes are dealt out by length and, within a length, by symbol. Symbol 2 with one bit gets 0,
  // symbol 4 gets 10, and symbols 0 and 3 get 110 and 111. Symbol 1 has length 0 and so no code.
  EXPECT_EQ(std::vector<int>(encoder.codes, encoder.codes + 5), (std::vector{0b110, 0, 0b0, 0b111, 0b10}));
  huffman_destroyEncoder(&encoder);
  // One bit more than the longest code that JPEG allows.
  lengths[1] = 17;
  EXPECT_EQ(huffman_createEncoderFromCodeLengths(&encoder, lengths, 5), ZOLERR_BAD_ARGUMENT);
}

// The orthonormal 8 x 8 DCT straight from its formula, with 128 taken off each sample; u counts
// frequencies across and v down. A block of 255 gives 127 * 64 / 8 = 1016 at (0, 0), since both
// waves are the square root of 1/8 there.
double exactCoefficient(const Bytes& samples, int u, int v) {
  const auto wave = [](int at, int frequency) {
    return std::cos((2 * at + 1) * frequency * std::numbers::pi / 16) * (frequency == 0 ? std::sqrt(0.125) : 0.5);
  };
  double sum = 0;
  for (int i = 0; i < 64; ++i) sum += (samples[i] - 128) * wave(i % 8, u) * wave(i / 8, v);
  return sum;
}

TEST(ForwardDct, IsWithinOneStepOfTheDefinition) {
  std::array<uint16_t, 64> multipliers;
  // The multipliers go in column by column while binDCTCoeffs is read row by row: entry 1 lands at
  // 8, and entry 10, row 1 and column 2, lands at 17. The transform's output is in row order
  // again, as the comparison below shows.
  for (int k = 0; k < 64; ++k) multipliers[k % 8 * 8 + k / 8] = (binDCTCoeffs[k] + 1) / 2;
  Random random;
  for (int round = 0; round < 160; ++round) {
    // The signs of each basis function, either way round, drive its coefficient to the limit.
    Bytes samples = random.bytes(64);
    // Rounds 0 to 63 take one basis function each, rounds 64 to 127 the same ones with the samples
    // swapped, and the last 32 rounds keep the noise.
    for (int i = 0; i < 64 && round < 128; ++i) {
      const double wave = std::cos((i % 8 + 0.5) * (round % 8) * std::numbers::pi / 8) *
                          std::cos((i / 8 + 0.5) * (round / 8 % 8) * std::numbers::pi / 8);
      // Round 0 makes every sample 255, for a DC coefficient of 1016, and round 64 makes every
      // sample 0, for -1024.
      samples[i] = (wave > 0) == (round < 64) ? 255 : 0;
    }
    int16_t coefficients[64];
    zoljpeg_fdct8x8(samples.data(), multipliers.data(), coefficients, 8);
    for (int k = 0; k < 64; ++k) ASSERT_NEAR(coefficients[k], exactCoefficient(samples, k % 8, k / 8), 1) << round;
  }
}

// Copies the lanes to an array, which can be compared as a whole and printed when a check fails.
std::array<int16_t, ZOLJPEG_BLOCK_SIZE> lanesOf(const ColumnBlock& block) {
  std::array<int16_t, ZOLJPEG_BLOCK_SIZE> lanes;
  simd::store(lanes.data(), block);
  return lanes;
}

// The wide form gives each of its two blocks what the narrow form gives it: flat, extreme, striped and noisy blocks,
// each with its own quantisers, from the finest to the coarsest.
TEST(ForwardDct, TwoBlocksAtOnceEqualEachAlone) {
  if (!usesAvx2()) GTEST_SKIP() << "the AVX2 copies do not run";
  // Wide enough for both blocks at their largest offsets: the second starts at column 15 at most
  // and ends at 22. They do not overlap, because round % 8 is never less than round % 4.
  constexpr ptrdiff_t kStride = 24;
  Random random;
  for (int round = 0; round < 400; ++round) {
    Bytes samples = random.bytes(kStride * 8);
    for (size_t i = 0; i < samples.size(); ++i) {
      const auto x = static_cast<int>(i % kStride);
      const auto y = static_cast<int>(i / kStride);
      if (round % 4 == 1) samples[i] = round % 8 == 1 ? 0 : 255;
      if (round % 4 == 2) samples[i] = (x + y) % 2 != 0 ? 255 : 0;
      // The step lies inside the first block, which starts at column 3 in these rounds. Round 3
      // gives it three columns of 255 and then five of 0, and round 7 the reverse.
      if (round % 4 == 3 && x < 12) samples[i] = (x < 6) == (round % 8 == 3) ? 255 : 0;
    }
    std::array<Bytes, 2> quantisers{random.bytes(64), random.bytes(64)};
    for (Bytes& table : quantisers) {
      // Rounds 0 to 39 use 1 throughout and rounds 40 to 79 use 255. After that the quantisers are
      // random, with 0 raised to 1 because a quantiser divides.
      for (uint8_t& quantiser : table) quantiser = round < 40 ? 1 : round < 80 ? 255 : std::max<uint8_t>(quantiser, 1);
    }
    const ColumnBlock firstMultipliers = quantisingMultipliers(quantisers[0].data());
    const ColumnBlock secondMultipliers = quantisingMultipliers(quantisers[1].data());
    const uint8_t* first = samples.data() + round % 4;
    const uint8_t* second = samples.data() + 8 + round % 8;
    ColumnBlock firstOut;
    ColumnBlock secondOut;
    // The lambda is instantiated for each kind of vector, and if constexpr keeps the AVX2 call out
    // of the other instantiations. Those would leave firstOut and secondOut unset, which is why
    // the test skips early without AVX2.
    withBestVectors([&](auto vectors) {
      if constexpr (vectors == Vectors::kAvx2) {
        avx2::forwardDctPair(first, kStride, firstMultipliers, second, kStride, secondMultipliers, firstOut, secondOut);
      }
    });
    ASSERT_EQ(lanesOf(firstOut), lanesOf(forwardDct(first, kStride, firstMultipliers))) << round;
    ASSERT_EQ(lanesOf(secondOut), lanesOf(forwardDct(second, kStride, secondMultipliers))) << round;
  }
}

/// T.81 F.1.2, symbol by symbol.
Bytes codeNaively(const std::vector<Coefficients>& zigzagBlocks) {
  const Codes dc(huffman_dc_luminance);
  const Codes ac(huffman_ac_luminance);
  Writing writing;
  int32_t predictor = 0;
  for (const Coefficients& block : zigzagBlocks) {
    EXPECT_OK(output_check_buffer(&writing.writer));
    // 2047 is the largest difference of category 11. The predictor moves by the clamped
    // difference, as a decoder's does, so a later block makes up for what was cut off: after a DC
    // of 0, a DC of 3000 writes 2047, and if the next block has 3000 too, it writes 953.
    const int32_t difference = std::clamp(block[0] - predictor, -2047, 2047);
    predictor += difference;
    voskel_outputCoefficient(&dc, &writing.writer, difference, 0);
    uint32_t run = 0;
    for (int k = 1; k < 64; ++k, ++run) {
      if (block[k] == 0) continue;
      for (; run > 15; run -= 16) voskel_otuputCoeffiecient(&ac, &writing.writer, 0, 15);
      // 1023 is the largest value of category 10, the last one the AC table has. The run is set to
      // -1 because the loop adds one before it looks at the next coefficient, which then starts
      // with a run of 0.
      voskel_outputCoefficient(&ac, &writing.writer, std::clamp(block[k], -1023, 1023), std::exchange(run, -1));
    }
    // The end-of-block symbol stands for trailing zeros. After a nonzero coefficient at 63 the run
    // is back at 0 and the symbol must be left out; an empty block ends with a run of 63 and
    // writes it.
    if (run != 0) huffman_encodeSymbol(&ac, &writing.writer, 0);
  }
  // Read before finish, which flushes the pending bits away. With 3 bits pending the padding is 5.
  const uint32_t padding = (8 - writing.writer.pendingBits) % 8;
  Bytes bytes = writing.finish();
  // JPEG pads the last byte with ones, whereas the flush has padded it with zeros. For 5 bits of
  // padding the mask is 11111.
  bytes.back() |= (1 << padding) - 1;
  // The padding may complete a 0xFF, which needs its stuffed zero like any other, or it would run
  // into the end marker that follows.
  if (bytes.back() == 0xFF) bytes.push_back(0);
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

TEST(BlockCoder, EveryVariantWritesTheBitsOfTheStandard) {
  Random random;
  std::vector<Coefficients> blocks(120);
  for (size_t i = 2; i < blocks.size(); ++i) {
    // Every fourth block gets up to 64 coefficients and the others at most 4, so both short and
    // long runs occur. A position may be drawn twice, and then the later value stays.
    for (int count = random.between(1, i % 4 == 0 ? 64 : 4); count > 0; --count) {
      // Values of up to 5000 lie beyond what the categories hold, so the clamps for DC and AC are
      // reached; the shift makes small values common as well.
      blocks[i][random.between(0, 63)] = random.between(-5000, 5000) >> random.between(0, 12);
    }
  }
  // Block 0 stays empty. Block 1 has only its last coefficient, after 62 zeros: three symbols for
  // sixteen zeros, then a run of 14, and no end-of-block symbol.
  blocks[1][63] = -1;
  const Bytes expected = codeNaively(blocks);

  // Greyscale and one block high, so each MCU is a single block and the DC differences run
  // straight through the list.
  Encoding encoding(8 * blocks.size(), 8, ORBA_COLORSPACING_YUV400);
  ASSERT_OK(voskel_beginEncoding(nullptr, encoding.get()));
  // The three variants below take turns on this one state, so the bits come out right only if they
  // agree on how they leave it for one another.
  VOSKEL_CODINGSTATE* state = voskel_getCodingState(encoding.get(), 0);
  for (size_t i = 0; i < blocks.size(); ++i) {
    int32_t wide[64];
    int16_t narrow[64];
    // The blocks are in zigzag order, the order in which codeNaively writes them. The first two
    // variants take row order, so the coefficient at k is fetched from its zigzag position; the
    // third gets the block as it is.
    for (int k = 0; k < 64; ++k) wide[k] = narrow[k] = static_cast<int16_t>(blocks[i][zigzagOrder[k]]);
    if (i % 3 == 0) voskel_huffmanEncodeDataUnit(encoding.get(), state, wide);
    if (i % 3 == 1) voskel_huffmanEncodeDataUnit16(encoding.get(), state, narrow);
    if (i % 3 == 2) voskel_huffmanEncodeDataUnitNonZigZag(encoding.get(), state, blocks[i].data());
  }
  ASSERT_OK(voskel_endEncoding(nullptr, encoding.get()));
  const Bytes file = encoding.output.bytes();
  // Compared from the first MCU on, since codeNaively writes no header, and through to the end
  // marker, which it does write.
  EXPECT_EQ(Bytes(file.begin() + Decoding(file).header->firstMcuPosition, file.end()), expected);
}

/// The samples that the encoder hands to its MCU encoder, an MCU after the other.
Bytes samplesOf(const Picture& picture, UTIL_COLORMODE mode, ORBA_COLORSPACING spacing, size_t mcuSamples) {
  // Stands in for the state of an MCU encoder. It is declared before the encoder that points to it
  // and so outlives it.
  struct Spy {
    size_t size;
    Bytes samples;
  } spy{mcuSamples};
  const VOSKEL_MCUENCODER_OPS ops{
      [](void*, QXSTREAM*, VOSKEL_ENCODER*) -> ZOLERROR { return ZOLERR_OK; },
      [](void* state, const uint8_t* luma, const uint8_t*, const uint8_t*, uint32_t) -> ZOLERROR {
        // Copies one MCU per call, starting at luma and going on through the chroma samples: size
        // counts all components, so the copy relies on them lying one after the other in memory.
        std::copy_n(luma, static_cast<Spy*>(state)->size, std::back_inserter(static_cast<Spy*>(state)->samples));
        return ZOLERR_OK;
      },
      [](void*, ZOLCRT*) -> ZOLERROR { return ZOLERR_OK; }};
  Output output;
  OwnedEncoder encoder;
  EXPECT_OK(voskel_createEncoder(output.stream(), allocate<VOSKEL_MCUENCODER>(&spy, ops).release(), encoder.receive()));
  EXPECT_OK(voskel_setEncoderDefaultConfig(encoder.get(), picture.width, picture.height, 90, spacing));
  EXPECT_OK(encodeTiles(encoder.get(), picture, mode));
  return spy.samples;
}

/// The truncated mean of one channel over a window, which bounces between the picture's edge and that of its MCU.
uint8_t meanOf(const Picture& yuv, int channel, const UTIL_RECT& window, UTIL_POINT mcu) {
  // Mirrors a position at either border with the border sample repeated: with an end of 17,
  // position 17 becomes 16 and 18 becomes 15. A narrow range may take several turns: between 16
  // and 17, position 18 goes to 15 and then to 16.
  const auto bounce = [](int at, int first, int end) {
    while (at >= end || at < first) at = at >= end ? 2 * end - 1 - at : 2 * first - 1 - at;
    return at;
  };
  int sum = 0;
  for (int y = window.y; y < window.y + window.height; ++y) {
    for (int x = window.x; x < window.x + window.width; ++x) {
      sum += yuv.at(bounce(x, mcu.x, yuv.width), bounce(y, mcu.y, yuv.height), channel);
    }
  }
  return static_cast<uint8_t>(sum / (window.width * window.height));
}

TEST(Encoder, ConvertsAveragesAndReflectsLikeTheModel) {
  // Neither side is a multiple of 8, so MCUs at the right and at the bottom hang over the edge and
  // need reflected samples.
  const Picture argb = noise(195, 101);
  Picture yuv = argb;
  // Each pixel is converted before anything is averaged, so the model takes means of YUV values
  // and not of ARGB values.
  for (size_t i = 0; i < yuv.bytes.size(); i += 4) {
    const Ayuv pixel = toAyuv({255, argb.bytes[i + 1], argb.bytes[i + 2], argb.bytes[i + 3]});
    std::memcpy(&yuv.bytes[i], &pixel, sizeof pixel);
  }
  for (const ORBA_COLORSPACING spacing : {0x221111, 0x211111, 0x111111, 0x110000, 0x121111, 0x421111, 0x142121}) {
    // Reads one hexadecimal digit of the spacing: two digits for each component, luma first, the
    // factor across before the factor down. 0x211111 has luma 2 across and 1 down, and 0x110000
    // has factors of 0 for chroma, which ends the loop over components.
    const auto factor = [&](int c, int isAcross) {
      return static_cast<int>(spacing >> (16 - 8 * c + 4 * isAcross) & 15);
    };
    // Chroma may have more samples across than luma. In 0x142121 luma is 1 across and 4 down and
    // Cb 2 across and 1 down, so the MCU is 16 x 32 pixels.
    const UTIL_SIZE mcu{8 * std::max(factor(0, 1), factor(1, 1)), 8 * factor(0, 0)};
    Bytes expected;
    size_t mcuCount = 0;
    for (int top = 0; top < yuv.height; top += mcu.height) {
      for (int left = 0; left < yuv.width; left += mcu.width, ++mcuCount) {
        for (int c = 0; c < 3 && factor(c, 0) != 0; ++c) {
          // The pixels that one sample averages. In the 16 x 32 MCU of 0x142121 that is 2 x 1 for
          // luma and 1 x 4 for chroma; in 0x221111 it is 1 x 1 and 2 x 2.
          const UTIL_SIZE step{mcu.width / 8 / factor(c, 1), mcu.height / 8 / factor(c, 0)};
          // Samples are expected row by row over the component's whole part of the MCU, not 8 x 8
          // block by block.
          for (int y = top; y < top + mcu.height; y += step.height) {
            for (int x = left; x < left + mcu.width; x += step.width) {
              expected.push_back(meanOf(yuv, c + 1, {x, y, step.width, step.height}, {left, top}));
            }
          }
        }
      }
    }
    const size_t size = expected.size() / mcuCount;
    EXPECT_TRUE(samplesOf(argb, UTIL_COLORMODE_ARGB8888, spacing, size) == expected) << std::hex << spacing;
    // From AYUV input these two spacings may differ from the truncated means by one. The other
    // spacings, and ARGB input in all of them, must match exactly.
    const bool rounds = spacing == ORBA_COLORSPACING_YUV420 || spacing == ORBA_COLORSPACING_YUV422;
    EXPECT_LE(maxDifference(samplesOf(yuv, UTIL_COLORMODE_AYUV4444, spacing, size), expected), rounds ? 1 : 0);
  }
}

TEST(Encoder, TilesAndSingleMcusDoNotChangeTheBytes) {
  for (const ORBA_COLORSPACING spacing : kSpacings) {
    const Picture picture = scene(96, 32);
    Encoding tiled(96, 32, spacing);
    // Tiles of 64 pixels split the 96 columns into bands of 64 and 32.
    ASSERT_OK(encodeTiles(tiled.get(), picture, UTIL_COLORMODE_ARGB8888, 64));
    EXPECT_EQ(tiled.output.bytes(), encode(picture, spacing));

    Encoding single(96, 32, spacing);
    voskel_setEncoderInputColorMode(single.get(), UTIL_COLORMODE_ARGB8888);
    ASSERT_OK(voskel_beginEncoding(nullptr, single.get()));
    int turn = 0;
    ASSERT_OK(forEachTile(single.get(), picture, 0, voskel_getEncoderMcuWidth(single.get()), [&](const QXBITMAP& mcu) {
      // The first MCU goes to voskel_addMcuBlockArgb, the second to voskel_addMcuBlock and so on,
      // so the equality below also covers a picture that mixes the two.
      const auto add = ++turn % 2 == 0 ? voskel_addMcuBlock : voskel_addMcuBlockArgb;
      return add(nullptr, single.get(), mcu.planes[0].data, mcu.planes[0].scanline);
    }));
    ASSERT_OK(voskel_endEncoding(nullptr, single.get()));
    EXPECT_EQ(single.output.bytes(), tiled.output.bytes());
  }
}

/// The software MCU encoder behind a slot of another address, so that the encoder takes its pixels through the
/// converter and hands the MCU encoder their samples.
ZOLERROR encodeSamplesOnly(void* state, const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, uint32_t count) {
  return voskelSwMcuEncoderInterface.encodeMcus(state, luma, cb, cr, count);
}

TEST(Encoder, TransformsAyuvPixelsAsItsConverterAndMcuEncoderDo) {
  // Sizes with partial MCUs at both edges, exactly one MCU of 4:2:0, a single pixel that
  // reflection must spread over a whole MCU, and a larger scene.
  const Picture pictures[] = {noise(37, 23), noise(16, 16), noise(1, 1), scene(83, 50)};
  for (const Picture& picture : pictures) {
    for (const uint32_t quality : {5u, 90u, 100u}) {
      Output output;
      VOSKEL_MCUENCODER* samplesOnly = nullptr;
      ASSERT_OK(voskel_createSwMcuEncoder(&samplesOnly));
      samplesOnly->ops.encodeMcus = encodeSamplesOnly;
      OwnedEncoder reference;
      ASSERT_OK(voskel_createEncoder(output.stream(), samplesOnly, reference.receive()));
      ASSERT_OK(voskel_setEncoderDefaultConfig(reference.get(), picture.width, picture.height, quality,
                                               ORBA_COLORSPACING_YUV420));
      ASSERT_OK(encodeTiles(reference.get(), picture, UTIL_COLORMODE_AYUV4444));

      // Bands of one MCU, of two, and of the whole width of the picture.
      for (const int tileWidth : {16, 32, UINT16_MAX}) {
        Encoding direct(picture.width, picture.height, ORBA_COLORSPACING_YUV420, quality);
        ASSERT_OK(encodeTiles(direct.get(), picture, UTIL_COLORMODE_AYUV4444, tileWidth));
        EXPECT_TRUE(direct.output.bytes() == output.bytes()) << picture.width << " " << quality << " " << tileWidth;
      }
    }
  }
}

TEST(Encoder, PlanarBandsEqualInterleavedOnes) {
  // rowShift is 1 where a chroma row serves two rows of pixels, as in 4:2:0, and 0 where it serves
  // one, as in 4:2:2.
  for (const auto& [mode, spacing, rowShift] : {std::tuple{UTIL_COLORMODE_YUV420P, ORBA_COLORSPACING_YUV420, 1},
                                                std::tuple{UTIL_COLORMODE_YUV422P, ORBA_COLORSPACING_YUV422, 0}}) {
    Picture yuv = noise(38, 22);
    // i runs over both chroma channels of every pixel: i / 2 is the pixel and i % 2 picks channel
    // 2 or 3.
    for (int i = 0; i < 38 * 22 * 2; ++i) {
      const int x = i / 2 % 38;
      const int y = i / 2 / 38;
      // Gives all pixels that share a chroma sample the chroma of their first pixel, so that
      // averaging the interleaved picture yields just what the planes hold. In 4:2:0 pixel (5, 3)
      // takes its chroma from (4, 2). The source comes earlier in the loop and keeps its own
      // value, so writing in place does no harm.
      yuv.at(x, y, 2 + i % 2) = yuv.at(x & ~1, y >> rowShift << rowShift, 2 + i % 2);
    }
    Encoding interleaved(38, 22, spacing);
    ASSERT_OK(encodeTiles(interleaved.get(), yuv, UTIL_COLORMODE_AYUV4444));

    Encoding planar(38, 22, spacing);
    voskel_setEncoderInputColorMode(planar.get(), mode);
    ASSERT_OK(voskel_beginEncoding(nullptr, planar.get()));
    // A band is one row of MCUs: 16 and then 6 rows for 4:2:0, or 8, 8 and 6 for 4:2:2.
    for (int top = 0; top < 22; top += 8 << rowShift) {
      OwnedBitmap band;
      ASSERT_OK(qxbitmap_create(38, std::min(8 << rowShift, 22 - top), mode, band.receive()));
      for (int c = 0; c < 3; ++c) {
        const Plane<uint8_t> plane = planeOf(*band, c);
        for (int i = 0; i < plane.width * plane.height; ++i) {
          const int x = i % plane.width;
          const int y = i / plane.width;
          // Channel 0 of the interleaved pixels is alpha, so plane c comes from channel 1 + c.
          // Chroma sample (3, 1) of the 4:2:0 band at row 16 is that of pixel (6, 18).
          plane.at(x, y) = c == 0 ? yuv.at(x, top + y, 1) : yuv.at(2 * x, top + (y << rowShift), 1 + c);
        }
      }
      ASSERT_OK(voskel_addIPLFilterBlock(nullptr, planar.get(), band.get()));
    }
    ASSERT_OK(voskel_endEncoding(nullptr, planar.get()));
    EXPECT_EQ(planar.output.bytes(), interleaved.output.bytes());
  }
}

TEST(Encoder, WritesItsBlocksInOrder) {
  const auto bytesOf = [](const char* text) { return reinterpret_cast<const uint8_t*>(text); };
  Encoding encoding(1, 1, ORBA_COLORSPACING_YUV420);
  voskel_setExifDataBlock(encoding.get(), bytesOf("Exif12"), 6);
  voskel_setXmpDataBlock(encoding.get(), bytesOf("xmp"), 3);
  // This block is a finished segment with its own marker and length, and it is written as it is.
  // The Exif and XMP data above are bare and get a marker and a length around them.
  voskel_setAuxDataBlock(encoding.get(), bytesOf("\xFF\xE5\0\3z"), 5);
  ASSERT_OK(voskel_addComment(encoding.get(), "one", 3));
  ASSERT_OK(voskel_addComment(encoding.get(), "two!", 4));
  // A segment's 16-bit length counts its own two bytes, so a comment holds at most 65533 bytes.
  EXPECT_EQ(voskel_addComment(encoding.get(), Bytes(65534).data(), 65534), ZOLERR_DOES_NOT_FIT);
  ASSERT_OK(encodeTiles(encoding.get(), scene(1, 1)));

  using namespace std::string_literals;
  // Lengths are payload plus two: 6 bytes of Exif data give 8, octal 10 here. The s suffix matters
  // because the text contains zero bytes, at which a plain C string would end.
  const std::string start =
      "\xFF\xD8\xFF\xE1\0\10Exif12\xFF\xE1\0\5xmp\xFF\xE5\0\3z\xFF\xFE\0\5one\xFF\xFE\0\6two!\xFF\xDB"s;
  const Bytes file = encoding.output.bytes();
  EXPECT_EQ(std::string(file.begin(), file.begin() + start.size()), start);

  const Decoding decoding(file);
  // The refused comment is not counted, and the index one past the last gives null.
  EXPECT_EQ(voskel_getNumberOfComments(decoding.get()), 2);
  EXPECT_EQ(std::memcmp(voskel_getComment(decoding.get(), 1), "two!", 4), 0);
  EXPECT_EQ(voskel_getCommentLength(decoding.get(), 1), 4);
  EXPECT_EQ(voskel_getComment(decoding.get(), 2), nullptr);
}

TEST(Encoder, RefusesBadSettingsBeforeWriting) {
  using Spoil = void (*)(Encoding&);
  // A case without a function has a spacing that is itself refused. The others start from a good
  // spacing and spoil one setting.
  const std::tuple<ORBA_COLORSPACING, Spoil, ZOLERROR> kCases[] = {
      {0x311111, nullptr, ZOLERR_BAD_ARGUMENT},
      {0x220000, nullptr, ZOLERR_BAD_ARGUMENT},
      {0x222222, nullptr, ZOLERR_BAD_ARGUMENT},
      {0x11111111, nullptr, ZOLERR_BAD_ARGUMENT},
      {0x221111, [](Encoding& e) { e.header->height = 0; }, ZOLERR_BAD_ARGUMENT},
      {0x221111, [](Encoding& e) { voskel_setEncoderInputColorMode(e.get(), UTIL_COLORMODE_RGB565); },
       ZOLERR_BAD_COLORMODE},
      {0x221111, [](Encoding& e) { voskel_setEncoderInputColorMode(e.get(), UTIL_COLORMODE_YUV422P); },
       ZOLERR_BAD_COLORMODE},
      {0x221111, [](Encoding& e) { e.header->acSelector[2] = 3; }, ZOLERR_CORRUPT_DATA},
      {0x221111, [](Encoding& e) { e.header->quantization[1][63] = 0; }, ZOLERR_CORRUPT_DATA},
      {0x221111, [](Encoding& e) { voskel_setExifDataBlock(e.get(), zigzagOrder, 9); }, ZOLERR_DOES_NOT_FIT},
  };
  for (const auto& [spacing, spoil, result] : kCases) {
    Encoding encoding(16, 16, spacing);
    // Runs after the constructor of Encoding, so that the default settings do not overwrite what
    // it spoils.
    if (spoil != nullptr) spoil(encoding);
    EXPECT_EQ(voskel_beginEncoding(nullptr, encoding.get()), result) << std::hex << spacing;
    EXPECT_TRUE(encoding.output.bytes().empty());
    // JPEG stores a picture's sides in 16 bits, so 65535 is the largest.
    EXPECT_EQ(voskel_setEncoderDims(encoding.get(), 65536, 1), ZOLERR_BAD_ARGUMENT);
  }
}

TEST(Encoder, RefusesBandsAndEndsOutOfTurn) {
  Encoding encoding(16, 32, ORBA_COLORSPACING_YUV420);
  Picture pixels = scene(16, 17);
  // Changes only the height that the band claims. The picture has 17 rows, so even the band that
  // is one row too high describes pixels that exist.
  const auto add = [&](int height, UTIL_COLORMODE mode = UTIL_COLORMODE_AYUV4444) {
    QXBITMAP band = pixels.view(mode);
    band.height = height;
    return voskel_addIPLFilterBlock(nullptr, encoding.get(), &band);
  };
  EXPECT_EQ(add(16), ZOLERR_WRONG_STATE);
  ASSERT_OK(voskel_beginEncoding(nullptr, encoding.get()));
  EXPECT_EQ(add(0), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(add(17), ZOLERR_BAD_ARGUMENT);
  // The encoder was given no input mode and takes AYUV bands, so a band in another mode is
  // refused.
  EXPECT_EQ(add(16, UTIL_COLORMODE_ARGB8888), ZOLERR_BAD_ARGUMENT);
  EXPECT_OK(add(16));
  // Half of the 32 rows are still to come. The refusal does not spoil the encoding, since the next
  // band is taken and completes the picture.
  EXPECT_EQ(voskel_endEncoding(nullptr, encoding.get()), ZOLERR_WRONG_STATE);
  EXPECT_OK(add(16));
  EXPECT_EQ(add(16), ZOLERR_WRONG_STATE);
  EXPECT_OK(voskel_endEncoding(nullptr, encoding.get()));
}

TEST(Encoder, TakesBandsThatEndOnAnMcuOrAtThePicturesEdge) {
  // 17 x 9 pixels of 4:4:4 are 3 x 2 MCUs. A band that ends anywhere else would move every pixel after it.
  const Picture source = scene(40, 16);
  const Bytes whole = encode(source.crop({0, 0, 17, 9}), ORBA_COLORSPACING_YUV444);
  // Bands in the order they are given, and the result of the last one; those before it must
  // succeed.
  const struct {
    std::vector<UTIL_SIZE> bands;
    ZOLERROR last;
  } cases[] = {
      {{{8, 8}, {9, 8}, {17, 1}}, ZOLERR_OK},    {{{16, 8}, {1, 8}, {8, 1}, {9, 1}}, ZOLERR_OK},
      {{{7, 8}}, ZOLERR_BAD_ARGUMENT},           {{{8, 8}, {7, 8}}, ZOLERR_BAD_ARGUMENT},
      {{{17, 8}, {7, 1}}, ZOLERR_BAD_ARGUMENT},  {{{8, 8}, {16, 8}}, ZOLERR_OK},
      {{{16, 8}, {16, 8}}, ZOLERR_BAD_ARGUMENT}, {{{17, 5}}, ZOLERR_BAD_ARGUMENT},
      {{{8, 8}, {9, 7}}, ZOLERR_BAD_ARGUMENT},
  };
  for (const auto& [bands, last] : cases) {
    Encoding encoding(17, 9, ORBA_COLORSPACING_YUV444);
    voskel_setEncoderInputColorMode(encoding.get(), UTIL_COLORMODE_ARGB8888);
    ASSERT_OK(voskel_beginEncoding(nullptr, encoding.get()));
    UTIL_POINT at{0, 0};
    ZOLERROR result = ZOLERR_OK;
    for (const UTIL_SIZE& size : bands) {
      // Checks the band before this one, so the result of the last band is left for the comparison
      // after the loop.
      ASSERT_OK(result) << "before " << at.x << ", " << at.y;
      Picture band = source.crop({at.x, at.y, size.width, size.height});
      const QXBITMAP view = band.view(UTIL_COLORMODE_ARGB8888);
      result = voskel_addIPLFilterBlock(nullptr, encoding.get(), &view);
      at.x += size.width;
      // Past the right edge the next band starts at the next row of MCUs, even after the last row,
      // which is one pixel high. A finished picture therefore has at.y at 16.
      if (at.x >= 17) at = {0, at.y + 8};
    }
    EXPECT_EQ(result, last) << bands.size() << " bands, the last " << bands.back().width;
    // Bands of 8 and 16 pixels reach column 24, the end of the third MCU, and are accepted
    // although the picture ends at 17. They cover only the first row, so at.y is 8 and the
    // encoding is not finished.
    if (last == ZOLERR_OK && at.y == 16) {
      ASSERT_OK(voskel_endEncoding(nullptr, encoding.get()));
      EXPECT_EQ(encoding.output.bytes(), whole);
    }
  }
}

TEST(Encoder, GoesOnWhereTheStreamHasFailed) {
  for (const UTIL_COLORMODE mode : {UTIL_COLORMODE_ARGB8888, UTIL_COLORMODE_AYUV4444}) {
    const Picture picture = noise(200, 64);
    Encoding whole(200, 64, ORBA_COLORSPACING_YUV420, 100);
    ASSERT_OK(encodeTiles(whole.get(), picture, mode));
    const Bytes expected = whole.output.bytes();
    // A lock may ask for more bytes than are then written, so there is room for one full lock
    // behind the last byte.
    Bytes window(expected.size() + OUTPUT_BITSTREAM_LOCK_SIZE);
    struct Sink {
      uint8_t* end;
      bool refuses = false;
    } sink{window.data()};
    const QXSTREAM_OPS ops{.skip = [](void*, uint32_t) -> ZOLERROR { return ZOLERR_OK; },
                           .tell = [](void*, uint32_t*) -> ZOLERROR { return ZOLERR_OK; },
                           .writeLock = [](void* impl, uint32_t size, uint8_t** data, uint32_t* length) -> ZOLERROR {
                             Sink& self = *static_cast<Sink*>(impl);
                             // Refuses the first request, grants the second, and goes on in turn,
                             // so that a call repeated at once finds room.
                             self.refuses = !self.refuses;
                             *data = self.end;
                             *length = self.refuses ? 0 : size;
                             return self.refuses ? ZOLERR_FILE_WRITE : ZOLERR_OK;
                           },
                           .writeRespond = [](void* impl, uint32_t count) { static_cast<Sink*>(impl)->end += count; },
                           .writeRelease = [](void*) -> ZOLERROR { return ZOLERR_OK; },
                           .writeFlush = [](void*) -> ZOLERROR { return ZOLERR_OK; },
                           .getRemainingChunkSize = [](void*, uint32_t*) -> ZOLERROR { return ZOLERR_OK; }};
    OwnedStream stream;
    ASSERT_OK(qxstream_create(&ops, &sink, stream.receive()));
    int failures = 0;
    // Repeats a call for as long as it fails with a write error, clearing the stream's error in
    // between. The call gets the same arguments again, so the encoder itself must know how far it
    // had come. The limit of 100 failures covers the whole test and ends it if a call makes no
    // progress.
    const auto persist = [&](auto call) {
      ZOLERROR result = call();
      for (; result == ZOLERR_FILE_WRITE && ++failures < 100; result = call()) qxstream_abort(stream.get());
      return result;
    };

    OwnedEncoder encoder;
    ASSERT_OK(voskel_createSwEncoder(stream.get(), encoder.receive()));
    ASSERT_OK(voskel_setEncoderDefaultConfig(encoder.get(), 200, 64, 100, ORBA_COLORSPACING_YUV420));
    voskel_setEncoderInputColorMode(encoder.get(), mode);
    ASSERT_OK(persist([&] { return voskel_beginEncoding(nullptr, encoder.get()); }));
    const int beforeBands = failures;
    ASSERT_OK(forEachTile(encoder.get(), picture, mode, 200, [&](const QXBITMAP& band) {
      return persist([&] { return voskel_addIPLFilterBlock(nullptr, encoder.get(), &band); });
    }));
    // Makes sure that the stream failed in the middle of the picture and not just while the header
    // was written.
    EXPECT_GT(failures, beforeBands);
    ASSERT_OK(persist([&] { return voskel_endEncoding(nullptr, encoder.get()); }));
    // Equal bytes mean that no MCU was lost or written twice around a failure.
    EXPECT_TRUE(Bytes(window.data(), sink.end) == expected) << mode;
  }
}

TEST(Encoder, ACappedOutputNeedsRoomForOneMoreMcu) {
  const Picture picture = noise(120, 90);
  const Bytes expected = encode(picture, ORBA_COLORSPACING_YUV420);
  // Room for exactly the finished file is not enough to rely on, because the encoder wants space
  // for a whole MCU in reserve, however few bytes the last one takes.
  Encoding enough(120, 90, ORBA_COLORSPACING_YUV420, 90, expected.size() + OUTPUT_BITSTREAM_ROOM);
  ASSERT_OK(encodeTiles(enough.get(), picture));
  EXPECT_TRUE(enough.output.bytes() == expected);
  Encoding tooSmall(120, 90, ORBA_COLORSPACING_YUV420, 90, expected.size() - 1);
  EXPECT_EQ(encodeTiles(tooSmall.get(), picture), ZOLERR_NO_SPACE);
}

TEST(Encoder, IncompleteTablesFailUntilTheyAreCompleted) {
  const Picture picture = noise(64, 32);
  // Two codes of 2 bits, for symbols 1 and 0. They fill half the code space and leave the other
  // symbols without a code.
  const Bytes twoCodes{0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00};
  for (const bool completes : {false, true}) {
    Encoding encoding(64, 32, 0x421111, 100);
    for (const int isAc : {0, 1})
      ASSERT_OK(zoljpeg_setHuffmanTable(&encoding.header->huffman, twoCodes.data(), 0, isAc));
    if (!completes) {
      EXPECT_EQ(encodeTiles(encoding.get(), picture), ZOLERR_JPEG_HUFFMAN_TABLES);
      continue;
    }
    ASSERT_OK(voskel_completeHuffmanTables(encoding.header));
    // Half the code space is free: for 10 codes of 5 bits, and for 160 of 9.
    const uint8_t* dc = encoding.header->huffman.dc[0];
    // Twelve DC categories less the two present leave ten. Half the code space holds 8 codes of 4
    // bits, too few, or 16 of 5 bits. The two symbols already there stay in front with their
    // codes.
    EXPECT_EQ(Bytes(dc, dc + 28),
              (Bytes{0, 2, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Of the 162 AC symbols 160 are missing. Half the code space holds 128 codes of 8 bits and 256
    // of 9, so they get 9 bits; index 8 counts that length.
    EXPECT_EQ(encoding.header->huffman.ac[0][8], 160);
    ASSERT_OK(encodeTiles(encoding.get(), picture));
    // The pictures are compared and not the files, because other Huffman codes give other bytes
    // for the same coefficients.
    EXPECT_EQ(Decoding(encoding.output.bytes()).whole(), Decoding(encode(picture, 0x421111, 100)).whole());
  }

  // Two tables that cannot be completed: two codes of 1 bit use up the whole code space, and 0x30,
  // a run of 3 with size 0, is not among the AC symbols of baseline JPEG.
  for (const auto& [length, symbol] : {std::pair{1, 0x00}, std::pair{2, 0x30}}) {
    Bytes table(16);
    table[length - 1] = 2;
    table.insert(table.end(), {0x01, static_cast<uint8_t>(symbol)});
    Encoding encoding(8, 8, ORBA_COLORSPACING_YUV400);
    ASSERT_OK(zoljpeg_setHuffmanTable(&encoding.header->huffman, table.data(), 2, 1));
    EXPECT_EQ(voskel_completeHuffmanTables(encoding.header), ZOLERR_JPEG_HUFFMAN_TABLES);
  }
}

TEST(Encoder, SurvivesEveryFailedAllocation) {
  const Picture picture = scene(40, 20);
  // Everything is created inside the callback, so each run starts afresh, and an early return by
  // ZOL_TRY releases what the owners hold so far. The encoder is declared after its stream and
  // thus goes first.
  failEachAllocation([&]() -> ZOLERROR {
    Bytes room(16384);
    UTIL_BUFFER buffer = bufferOf(room);
    OwnedStream stream;
    ZOL_TRY(qxstream_createBufferStream(&buffer, buffer.size, stream.receive()));
    OwnedEncoder encoder;
    ZOL_TRY(voskel_createSwEncoder(stream.get(), encoder.receive()));
    ZOL_TRY(voskel_setEncoderDefaultConfig(encoder.get(), 40, 20, 90, ORBA_COLORSPACING_YUV420));
    ZOL_TRY(voskel_addComment(encoder.get(), "text", 4));
    return encodeTiles(encoder.get(), picture);
  });
}

}  // namespace
}  // namespace fotoquel::test
