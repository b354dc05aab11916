// The rules of each still-image format, on files made by hand.
#include <cstdlib>
#include <random>

#include "fotoquel/fotoquel.h"
#include "tests/codec/decoding.h"
#include "tests/codec/files.h"
#include "tests/support/heap.h"
#include "tests/support/roads.h"

namespace fotoquel::test {
namespace {

struct Case {
  const char* what;
  Bytes file;
  ZOLERROR result;
  Bytes reds = {};    ///< Of the picture; none when the file is refused.
  Bytes alphas = {};  ///< Checked when given.
};

// Decodes each file in one piece. Channel 1 is red and channel 0 alpha.
void check(ORBA_IMAGEFORMAT format, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const Outcome outcome = decodeFile(format, c.file);
    EXPECT_EQ(outcome.result, c.result) << c.what;
    // A refused file has an empty picture, whose channel equals the empty default of `reds`. A
    // case that names no reds therefore also claims that no pixels came out.
    EXPECT_EQ(outcome.picture.channel(1).bytes, c.reds) << c.what;
    if (c.alphas.empty()) continue;
    EXPECT_EQ(outcome.picture.channel(0).bytes, c.alphas) << c.what;
  }
}

// Overwrites bytes in place and never grows the file, so offset plus length must stay within it.
Bytes patched(Bytes file, size_t offset, const Bytes& bytes) {
  std::ranges::copy(bytes, file.begin() + offset);
  return file;
}

Bytes shortened(Bytes file, size_t count) {
  file.resize(file.size() - count);
  return file;
}

// The rows must already carry their filter bytes, one in front of each row.
Bytes idat(const Bytes& rows) { return pngChunk("IDAT", stored(rows)); }

TEST(Png, ChunksAndKeys) {
  // The row is filter type 0 and the samples 0 and 5, which the indexed file takes as palette
  // indices.
  const Bytes gray = pngStart({2, 1}, 8, 0), indexed = pngStart({2, 1}, 8, 3), row = idat({0, 0, 5});
  // Offset 26 is the compression byte: 8 bytes of signature, 8 of length and type, 8 of size, then
  // depth and colour type. 16384 x 16384 pixels of 8 bytes are 2^31 bytes. Of the replaced
  // palette, index 0 gives 7, and index 5, which only the longer palette had, gives 0. The 16-bit
  // key is 0x0102, so the sample 0x0103 stays opaque although both show as 1. In the Adam7 case
  // the second pixel belongs to a later pass and stays transparent black.
  check(ORBA_IMAGEFORMAT_PNG,
        {{"no width", join({pngStart({0, 1}, 8, 0), row}), ZOLERR_CORRUPT_DATA},
         {"more than 2 GB", join({pngStart({16384, 16384}, 16, 6), row}), ZOLERR_NO_MEMORY},
         {"unknown compression", patched(join({gray, row}), 26, {1}), ZOLERR_BAD_SIZE},
         {"negative length", join({gray, big(4, {1u << 31, 0})}), ZOLERR_CORRUPT_DATA},
         {"filter 5", join({gray, idat({5, 0, 0})}), ZOLERR_CORRUPT_DATA},
         {"no palette", join({indexed, row}), ZOLERR_BAD_SIZE},
         {"broken palette", join({indexed, pngChunk("PLTE", {1, 2}), row}), ZOLERR_CORRUPT_DATA},
         {"index past a palette that replaces a longer one",
          join({indexed, pngChunk("PLTE", Bytes(30, 9)), pngChunk("PLTE", {7, 7, 7}), row}),
          ZOLERR_OK,
          {7, 0}},
         {"short key", join({gray, pngChunk("tRNS", {0}), row}), ZOLERR_OK, {0, 5}, {255, 255}},
         {"long key", join({gray, pngChunk("tRNS", Bytes(300)), row}), ZOLERR_OK, {0, 5}, {255, 255}},
         {"16-bit key",
          join({pngStart({3, 1}, 16, 0), pngChunk("tRNS", {1, 2}), idat({0, 1, 2, 1, 3, 2, 2})}),
          ZOLERR_OK,
          {1, 1, 2},
          {0, 255, 255}},
         {"Adam7 cut after a pass",
          join({pngStart({2, 1}, 16, 0, true), idat({0, 9, 1})}),
          ZOLERR_ENDED_EARLY,
          {9, 0},
          {255, 0}}});
}

TEST(Png, RowsNotYetDecodedShowZerosWhileTheDataComeIn) {
  constexpr UTIL_SIZE kSize{40, 30};
  // The samples are 255 throughout, so that a 0 in the image marks a place no row has reached.
  Bytes rows;
  for (int y = 0; y < kSize.height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), kSize.width, 255);
  }
  const Bytes file = join({pngStart(kSize, 8, 0), idat(rows), pngChunk("IEND", {})});
  // The second round's picture takes over the heap block that the first one's left full of 255s.
  for (int round = 0; round < 2; ++round) {
    ChunkedInput input(file, 97);
    ZOLCRT* crt = nullptr;
    ZOLPNG_DECODER* decoder = nullptr;
    ASSERT_OK(zolcrt_create(&crt));
    ASSERT_OK(input.drive([&] { return zolpng_createDecoder(crt, input.stream(), &decoder); }));
    int waits = 0;
    ZOLERROR result;
    // The image is looked at between two decoding calls: the next piece has been fed, but what it
    // holds is not decoded yet.
    while ((result = zolpng_decodeImage(crt, decoder)) == ZOLERR_NEED_MORE_DATA && input.feed()) {
      ++waits;
      const std::span image(zolpng_getImage(decoder), size_t(kSize.width) * kSize.height);
      // The first 0 must stand at the start of a row, so rows come into view whole. When no 0 is
      // left, the search ends at 1200, which is a multiple of 40 as well.
      const auto firstUnread = std::ranges::find(image, 0);
      EXPECT_EQ((firstUnread - image.begin()) % kSize.width, 0) << "round " << round;
      EXPECT_TRUE(std::all_of(image.begin(), firstUnread, [](uint8_t v) { return v == 255; })) << "round " << round;
      EXPECT_TRUE(std::all_of(firstUnread, image.end(), [](uint8_t v) { return v == 0; })) << "round " << round;
    }
    EXPECT_OK(result);
    // The file has 1294 bytes, or 14 pieces of up to 97, some of which go into creating the
    // decoder. This proves that the checks in the loop really ran.
    EXPECT_GT(waits, 5);
    const std::span image(zolpng_getImage(decoder), size_t(kSize.width) * kSize.height);
    EXPECT_TRUE(std::ranges::all_of(image, [](uint8_t v) { return v == 255; }));
    // The decoder goes before the runtime it was created with.
    zolpng_destroyDecoder(decoder);
    zolcrt_destroy(crt);
  }
}

/// A dynamic block whose header code gives one bit to length 1 and two each to lengths 0 and 2.
BitPacker dynamicBlock(std::map<int, int> lengths) {
  BitPacker bits;
  // In order: last block, dynamic codes, 257 + 1 literal and length symbols, 1 distance symbol,
  // and 4 + 14 lengths for the header code.
  bits.put(1, 1).put(2, 2).put(1, 5).put(0, 5).put(14, 4);
  // The format sends these lengths in an order of its own, in which place 3 stands for length 0,
  // place 15 for length 2 and place 17 for length 1.
  for (int i = 0; i < 18; ++i) bits.put(i == 17 ? 1 : i == 3 || i == 15 ? 2 : 0, 3);
  // The one symbol past the 258 literals and lengths is the distance symbol. Left at length 0, it
  // means that the block has no distance codes. The canonical header codes are 0 for length 1, 10
  // for length 0 and 11 for length 2.
  for (int symbol = 0; symbol < 258 + 1; ++symbol) {
    lengths[symbol] == 1 ? bits.code(0, 1) : bits.code(lengths[symbol] == 0 ? 2 : 3, 2);
  }
  return bits;
}

TEST(Png, DeflateRules) {
  // The picture is 1 x 2 grey, so the block must yield four bytes: filter and sample, twice. The
  // two bytes 0xFF stand where the zlib header goes, and the cases that expect ZOLERR_OK need the
  // decoder to pass over them whatever they hold.
  const auto file = [](const Bytes& deflate, const Bytes& after = {}) {
    return join({pngStart({1, 2}, 8, 0), pngChunk("IDAT", join({{0xFF, 0xFF}, deflate})), after});
  };
  // A last block with the fixed codes, in which the literal 0 is 0x30 in 8 bits.
  const auto fixed = [] { return BitPacker().put(1, 1).put(1, 2).code(0x30, 8); };  // And a first byte of 0.
  // The canonical codes are 0 for the literal 0, 10 for the literal 7 and 11 for a match of length
  // 3. So 0b010010 reads as 0, 7, 0, 7: two rows of filter 0 and sample 7.
  const std::map<int, int> lengths = {{0, 1}, {7, 2}, {257, 2}};
  // With one literal written, the fixed match of length 3 fills the four bytes from distance 1,
  // while distance 2 would begin before the data. 0xC6 is the fixed code of symbol 286, which the
  // format leaves without a meaning. Lengths 1, 1 and 2 claim 1/2 + 1/2 + 1/4 of the codes, more
  // than there are. A stored block that gives one row of the two ends early with that row shown if
  // it was marked as the last, but is an error of the stream if another block should follow.
  check(ORBA_IMAGEFORMAT_PNG,
        {{"no distance codes", file(dynamicBlock(lengths).code(0b010010, 6).bytes), ZOLERR_OK, {7, 7}},
         {"a match without them", file(dynamicBlock(lengths).code(0b011, 3).put(0, 16).bytes), ZOLERR_CORRUPT_DATA},
         {"a literal before a code that the incomplete code lacks, with more data behind",
          file(join({dynamicBlock({{0, 1}, {7, 2}}).code(0b010011, 6).bytes, Bytes(40)})), ZOLERR_CORRUPT_DATA},
         {"too many codes", file(dynamicBlock({{0, 1}, {1, 1}, {2, 2}}).put(0, 16).bytes), ZOLERR_CORRUPT_DATA},
         {"block type 3", file({7}), ZOLERR_CORRUPT_DATA},
         {"wrong complement", file({1, 4, 0, 0, 0, 0, 0, 0, 0}), ZOLERR_CORRUPT_DATA},
         {"match", file(fixed().code(1, 7).code(0, 5).bytes), ZOLERR_OK, {0, 0}},
         {"match before the start", file(fixed().code(1, 7).code(1, 5).bytes), ZOLERR_CORRUPT_DATA},
         {"distance code 30", file(fixed().code(1, 7).code(30, 5).bytes), ZOLERR_CORRUPT_DATA},
         {"length code 286", file(fixed().code(0xC6, 8).put(0, 8).bytes), ZOLERR_CORRUPT_DATA},
         {"too little in the last block", file({1, 2, 0, 0xFD, 0xFF, 0, 6, 0, 0}), ZOLERR_ENDED_EARLY, {6, 0}},
         {"end between blocks", file({0, 2, 0, 0xFD, 0xFF, 0, 6}), ZOLERR_END_OF_STREAM},
         {"negative chunk length", file({1, 4, 0, 0xFB, 0xFF}, big(4, {1u << 31, 0})), ZOLERR_CORRUPT_DATA}});
}

TEST(Png, DecodesTheLongestCodesOneAfterAnother) {
  // The end of the block takes 1 bit, the filter type 0 takes 2, and the samples 10 to 13 take 15 each: the
  // canonical codes 0, 10 and 110000000000000 on. In a row, the samples take the most bits a round of the decoder
  // can, and then its next code is one of the longest again.
  constexpr UTIL_SIZE kSize{61, 3};
  BitPacker bits;
  // 257 literal and length symbols, 1 distance symbol and all 19 lengths of the header code.
  bits.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(15, 4);
  // The code of the code lengths gives 4 bits to each length from 0 to 15, in the order the format sends them.
  for (const int length : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15})
    bits.put(length < 16 ? 4 : 0, 3);
  // Sixteen codes of 4 bits fill the header code, so the canonical code of each length is the
  // length itself and can be sent as it is. Symbol 257 of this loop is the distance symbol, with
  // length 0.
  for (int symbol = 0; symbol < 258; ++symbol) {
    bits.code(symbol == 256 ? 1 : symbol == 0 ? 2 : symbol >= 10 && symbol <= 13 ? 15 : 0, 4);
  }
  Picture gray{kSize.width, kSize.height, 1};
  for (int y = 0; y < kSize.height; ++y) {
    bits.code(0b10, 2);
    for (int x = 0; x < kSize.width; ++x) {
      // Neighbours always differ, so a sample lost or doubled shows: row 0 starts 10, 13, 12, 11.
      const int sample = (x * 7 + y) % 4;
      // The first code of 15 bits follows 10 of 2 bits: 0b11 moved up by 13 places is 0x6000.
      bits.code(0x6000 + sample, 15);
      gray.at(x, y) = static_cast<uint8_t>(10 + sample);
    }
  }
  bits.code(0, 1);
  const Bytes file = join({pngStart(kSize, 8, 0), pngChunk("IDAT", join({{0x78, 0x01}, bits.bytes, Bytes(8)}))});
  // 0 hands over the file as a whole. Pieces of 1 and 7 bytes make the input run out inside the
  // 15-bit codes, and the picture must not change with that.
  for (const size_t fed : {0, 1, 7}) {
    const Outcome outcome = decodeFile(ORBA_IMAGEFORMAT_PNG, file, fed);
    ASSERT_OK(outcome.result) << fed;
    EXPECT_EQ(outcome.picture.channel(1), gray) << fed;
  }
}

TEST(Png, UnfiltersARowThatWrapsAroundTheWindow) {
  Bytes window(ZOLPNG_WINDOW_SIZE), row(3);
  // The filtered row begins in the last byte of the window and goes on at its start. Filter 3 adds
  // the mean of left and above, rounded down: 200 + (0 + 20) / 2 = 210, 100 + (210 + 50) / 2 =
  // 230, 1 + (230 + 9) / 2 = 120.
  window.back() = 200, window[0] = 100, window[1] = 1;
  EXPECT_OK(pngInverseFilterRow(row.data(), 3, window.data(), ZOLPNG_WINDOW_SIZE - 1, Bytes{20, 50, 9}.data(), 3, 1));
  EXPECT_EQ(row, (Bytes{210, 230, 120}));
}

// The predictor as the format defines it, to make residuals that must come back as the chosen samples.
uint8_t paeth(int left, int above, int corner) {
  const int estimate = left + above - corner;
  const int offLeft = std::abs(estimate - left), offAbove = std::abs(estimate - above);
  const int offCorner = std::abs(estimate - corner);
  // The order of the comparisons settles ties: left wins over above, and above over the corner.
  // paeth(0, 3, 2) estimates 1, as near to 0 as to 2, and gives 0.
  if (offLeft <= offAbove && offLeft <= offCorner) return uint8_t(left);
  return uint8_t(offAbove <= offCorner ? above : corner);
}

TEST(Png, UndoesPaethForEverySizeOfPixel) {
  // Half the samples come from a few close values and the ends of the range, where the predictor's ties lie.
  std::mt19937 random(21);
  const auto sample = [&random] {
    const uint32_t draw = random();
    constexpr uint8_t kNear[] = {0, 1, 2, 3, 4, 6, 8, 127, 128, 129, 251, 253, 254, 255};
    return (draw & 1) != 0 ? uint8_t(draw >> 8) : kNear[(draw >> 8) % std::size(kNear)];
  };
  // A multiple of each distance below, so that rows consist of whole pixels. The residuals are
  // laid from the start of the window without wrapping, so the length must not exceed
  // ZOLPNG_WINDOW_SIZE either.
  constexpr uint32_t kLength = 24000;
  for (const uint32_t distance : {1u, 2u, 3u, 4u, 6u, 8u}) {
    Bytes above(kLength), wanted(kLength), window(ZOLPNG_WINDOW_SIZE), row(kLength);
    for (int rowIndex = 0; rowIndex < 40; ++rowIndex) {
      std::ranges::generate(above, sample);
      std::ranges::generate(wanted, sample);
      for (uint32_t i = 0; i < kLength; ++i) {
        // The first pixel has nothing to its left, and the format counts left and corner as 0
        // there.
        const bool first = i < distance;
        // The residual is the difference modulo 256, which the cast provides.
        window[i] =
            uint8_t(wanted[i] - paeth(first ? 0 : wanted[i - distance], above[i], first ? 0 : above[i - distance]));
      }
      // The callback may run more than once on the same residuals, and each run must restore the
      // same samples.
      forEachVectorCopy([&](bool) {
        ASSERT_OK(pngInverseFilterRow(row.data(), 4, window.data(), 0, above.data(), kLength, distance));
        ASSERT_EQ(row, wanted) << distance << " bytes a pixel";
      });
    }
  }
}

/// The samples of a PNG file as the decoder holds them, read from a buffer, or fed `chunk` bytes at a time.
struct Samples {
  ZOLERROR result;
  Bytes bytes;
  bool operator==(const Samples&) const = default;
};

// Goes below the codec interfaces, straight to the PNG decoder, so that the raw sample bytes can
// be compared before a conversion to colours.
Samples decodeSamples(const Bytes& file, size_t chunk = 0) {
  const Input whole(file);
  // Made even when the file is read whole, and then not used; the maximum keeps its piece size
  // above 0.
  ChunkedInput pieces(file, std::max<size_t>(chunk, 1));
  QXSTREAM* const stream = chunk == 0 ? whole.stream() : pieces.stream();
  const auto drive = [&](auto call) { return chunk == 0 ? call() : pieces.drive(call); };
  ZOLCRT* crt = nullptr;
  EXPECT_OK(zolcrt_create(&crt));
  ZOLPNG_DECODER* decoder = nullptr;
  Samples samples{drive([&] { return zolpng_createDecoder(crt, stream, &decoder); }), {}};
  // Without a decoder there is no image to copy, and the bytes stay empty.
  if (samples.result == ZOLERR_OK) {
    // The samples are copied whatever this returns, since a file that is cut is judged by the rows
    // it still gave.
    samples.result = drive([&] { return zolpng_decodeImage(crt, decoder); });
    const uint8_t* image = zolpng_getImage(decoder);
    // Copied here because the image belongs to the decoder, which is destroyed below.
    samples.bytes.assign(image,
                         image + size_t{zolpng_getScanlineWidth(decoder)} * zolpng_getImageDimension(decoder)->height);
  }
  zolpng_destroyDecoder(decoder);
  zolcrt_destroy(crt);
  return samples;
}

TEST(Png, UndoesPaethOnRowsThatComeInPairs) {
  struct Layout {
    uint8_t depth, colorType, pixelBytes, bitsPerPixel;
  };
  // Grey 1 and 8, grey and alpha 8 and 16, RGB 8 and 16, RGBA 8 and 16.
  constexpr Layout kLayouts[] = {{1, 0, 1, 1},  {8, 0, 1, 8},   {8, 4, 2, 16}, {16, 4, 4, 32},
                                 {8, 2, 3, 24}, {16, 2, 6, 48}, {8, 6, 4, 32}, {16, 6, 8, 64}};
  // About the stretch that the lower row of a pair keeps behind, and the vectors' reach at the end of a row.
  constexpr int kWidths[] = {1, 2, 3, 7, 63, 64, 65, 66, 129, 300};
  std::mt19937 random(7);
  const auto sample = [&random] {
    const uint32_t draw = random();
    // Half the draws are 0, 127 or 254, so that equal neighbours and ties of the predictor come up
    // often.
    return (draw & 1) != 0 ? uint8_t(draw >> 8) : uint8_t((draw >> 8) % 3 * 127);
  };
  for (const Layout& layout : kLayouts) {
    for (const int width : kWidths) {
      // Below 8 bits a pixel the row rounds up to bytes, and the filter's distance is still one
      // byte. Grey of 1 bit and width 3 takes one byte, whose five spare bits are random here and
      // must come back too.
      const size_t rowBytes = divideUp(size_t(width) * layout.bitsPerPixel, 8), d = layout.pixelBytes;
      // Pairs that start on odd and even rows, a lone last one, and one after a row of another filter.
      constexpr uint8_t kFilters[] = {4, 4, 4, 1, 4, 4, 4, 4, 4};
      constexpr int kHeight = std::size(kFilters);
      Bytes wanted(rowBytes * kHeight), data;
      std::ranges::generate(wanted, sample);
      // Filters the wanted samples the way an encoder does. The neighbours are taken from
      // `wanted`, not from the residuals, because the decoder predicts from samples it has already
      // restored.
      for (int y = 0; y < kHeight; ++y) {
        data.push_back(kFilters[y]);
        const uint8_t* row = &wanted[y * rowBytes];
        // Above the first row the format assumes zeros, which the null pointer stands for in the
        // lines below.
        const uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i) {
          const int left = i >= d ? row[i - d] : 0, up = above != nullptr ? above[i] : 0;
          const int corner = above != nullptr && i >= d ? above[i - d] : 0;
          // Filter 1 predicts from the left alone; the others here are 4, the Paeth predictor.
          data.push_back(uint8_t(row[i] - (kFilters[y] == 1 ? left : paeth(left, up, corner))));
        }
      }
      const Bytes file =
          join({pngStart({width, kHeight}, layout.depth, layout.colorType), idat(data), pngChunk("IEND", {})});
      const std::string what = std::to_string(layout.bitsPerPixel) + " bits a pixel, width " + std::to_string(width);
      forEachVectorCopy([&](bool) {
        // Read whole and in pieces of 5 bytes, the file must give the same samples, so stopping
        // inside a row may not disturb the pairing.
        EXPECT_EQ(decodeSamples(file), (Samples{ZOLERR_OK, wanted})) << what;
        EXPECT_EQ(decodeSamples(file, 5), (Samples{ZOLERR_OK, wanted})) << what << ", fed in pieces";
      });
      // Data that end inside the lower row of the first pair: the upper one is in the picture.
      const Bytes cut = join({pngStart({width, kHeight}, layout.depth, layout.colorType),
                              idat({data.begin(), data.begin() + (rowBytes + 1) + 1 + rowBytes / 2})});
      // The cut data hold the first row, then the filter byte and half of the second row. Nothing
      // of the half row may show, so the expected bytes after the first row are zeros.
      Bytes first(wanted.size());
      std::copy_n(wanted.begin(), rowBytes, first.begin());
      EXPECT_EQ(decodeSamples(cut), (Samples{ZOLERR_ENDED_EARLY, first})) << what << ", cut";
    }
  }
}

// Entries lie in the file as blue, green, red and a spare byte, so the reds of indices 0 to 3 are
// 1, 0x11, 0x22 and 0x33. Index 0 has red 1 so that a pixel of index 0 can be told from a black
// one, which has 0.
const Bytes kBmpPalette = little(4, {0x010000, 0x110000, 0x220000, 0x330000});

TEST(Bmp, Headers) {
  // Each row is one pixel of 3 bytes and one of padding. The row with red 1 is stored first and so
  // is the lower one, which gives the reds 2 and 1.
  const Bytes plain = BmpFile{{1, 2}, 24, {0, 0, 1, 0, 0, 0, 2, 0}}.bytes();
  // The pixel is 0x8400. A red mask of 0x7C00 takes 1 of 31 from it, which is 8 of 255; 0xF800
  // takes 16 of 31, which is 132.
  const auto masked = [](uint32_t red, uint32_t green, uint32_t blue = 0x1F) {
    return BmpFile{{1, 1}, 16, little(4, {0x8400}), 3, little(4, {red, green, blue})}.bytes();
  };
  // The patched offsets are 2 for the file size, 10 for the start of the pixels, 14 for the header
  // size, 22 for the height and 30 for the compression. The pixels of the plain file start at 54,
  // so 53 lies inside its header and 200 beyond its 62 bytes. Without its last 4 bytes the file
  // lacks the upper row, which turns black. The masks 0xFC00 and 0x7E0 share the bit 0x400, 0x1D
  // has a hole at bit 1, and 0x1F800 needs a 17th bit.
  check(ORBA_IMAGEFORMAT_BMP,
        {{"bottom up", plain, ZOLERR_OK, {2, 1}},
         {"top down", patched(plain, 22, little(4, {-2u})), ZOLERR_OK, {1, 2}},
         {"cut", shortened(plain, 4), ZOLERR_ENDED_EARLY, {0, 1}},
         {"file size 0", patched(plain, 2, {0}), ZOLERR_OK, {2, 1}},
         {"data beyond the file", patched(plain, 10, {200}), ZOLERR_CORRUPT_DATA},
         {"data inside the header", patched(plain, 10, {53}), ZOLERR_CORRUPT_DATA},
         {"header of 2 GB", patched(plain, 14, little(4, {1u << 31})), ZOLERR_UNSUPPORTED_FORMAT},
         {"header of 11", patched(plain, 14, {11}), ZOLERR_CORRUPT_DATA},
         {"most negative height", patched(plain, 22, little(4, {1u << 31})), ZOLERR_CORRUPT_DATA},
         {"RLE of 24 bits", patched(plain, 30, {1}), ZOLERR_CORRUPT_DATA},
         {"5-5-5", masked(0x7C00, 0x3E0), ZOLERR_OK, {8}},
         {"5-6-5", masked(0xF800, 0x7E0), ZOLERR_OK, {132}},
         {"masks that overlap", masked(0xFC00, 0x7E0), ZOLERR_UNSUPPORTED_FORMAT},
         {"a mask with a gap", masked(0xF800, 0x7E0, 0x1D), ZOLERR_UNSUPPORTED_FORMAT},
         {"an empty mask", masked(0xF800, 0), ZOLERR_UNSUPPORTED_FORMAT},
         {"a mask beyond the pixel", masked(0x1F800, 0x7E0), ZOLERR_UNSUPPORTED_FORMAT},
         {"index past the palette", BmpFile{{2, 1}, 8, {3, 250, 0, 0}, 0, kBmpPalette}.bytes(), ZOLERR_OK, {0x33, 0}}});
}

TEST(Bmp, Runs) {
  // Two rows high, with the lower one first in the data, so the expected reds list the second row
  // of the data before the first.
  const auto rle8 = [](int width, const Bytes& data) { return BmpFile{{width, 2}, 8, data, 1, kBmpPalette}.bytes(); };
  // A pair of count and index is a run. After a 0, another 0 ends the row, 1 ends the picture, 2
  // moves by the two bytes that follow, and 3 or more copies that many indices, padded to an even
  // number of bytes. Pixels passed over show index 0, hence the red of 1. The mark after a full
  // row of 8 must not skip a further row. In the 4-bit case {3, 0x12} alternates its two halves:
  // 1, 2, 1.
  check(ORBA_IMAGEFORMAT_BMP,
        {{"run and padded literals",
          rle8(3, {2, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}),
          ZOLERR_OK,
          {0x11, 0x22, 0x33, 0x11, 0x11, 1}},
         {"end of a full row", rle8(8, {8, 1, 0, 0, 8, 2, 0, 0, 0, 1}), ZOLERR_OK,
          join({Bytes(8, 0x22), Bytes(8, 0x11)})},
         {"empty row", rle8(1, {0, 0, 1, 2, 0, 1}), ZOLERR_OK, {0x22, 1}},
         {"delta", rle8(2, {0, 2, 1, 1, 1, 3, 0, 1}), ZOLERR_OK, {1, 0x33, 1, 1}},
         {"delta past the end", rle8(1, {1, 2, 0, 2, 255, 255, 1, 3}), ZOLERR_CORRUPT_DATA, {1, 0x22}},
         {"cut", rle8(1, {1, 2, 0, 0}), ZOLERR_ENDED_EARLY, {1, 0x22}},
         {"nibbles",
          BmpFile{{6, 1}, 4, {3, 0x12, 0, 3, 0x30, 0x10, 0, 1}, 2, kBmpPalette}.bytes(),
          ZOLERR_OK,
          {0x11, 0x22, 0x11, 0x33, 1, 0x11}}});
}

// Needs a parsed decoder, as find() asks it for the settings. The tests here call it before
// prepare(), so that the preparation already follows the setting.
void setPrefetch(const Decoding& decoding, int flag, ZOLERROR expected = ZOLERR_OK) {
  EXPECT_EQ(
      qxdecodersettingsprefetch_enable(decoding.find<QXDECODERSETTINGS_PREFETCH>(QXDECODERSETTINGS_PREFETCH_IID), flag),
      expected);
}

/// What a 24-bit file shows at every `scale`-th pixel from the top left, whichever way it stores its rows.
Picture reducedPicture(const BmpFile& bmp, int scale) {
  const int width = bmp.size.width, height = std::abs(bmp.size.height);
  // Rows are padded to 4 bytes: 7 pixels take 21 bytes and are stored in 24.
  const size_t rowBytes = roundUp(width * 3, 4);
  Picture picture{divideUp(width, scale), divideUp(height, scale)};
  for (int y = 0; y < picture.height; ++y) {
    // A negative height means that the top row is stored first. Otherwise the rows count from the
    // bottom: at height 9 and scale 2, row 1 of the result is row 9 - 1 - 2 = 6 of the file.
    const int row = bmp.size.height < 0 ? y * scale : height - 1 - y * scale;
    for (int x = 0; x < picture.width; ++x) {
      // The file stores blue, green, red, and channels 1 to 3 of the picture are red, green, blue.
      for (int c = 0; c < 3; ++c) picture.at(x, y, 3 - c) = bmp.pixels[row * rowBytes + x * scale * 3 + c];
      picture.at(x, y) = 255;
    }
  }
  return picture;
}

TEST(Bmp, StreamedAndPrefetchedPicturesAreThoseOfEveryScaledPixelAtAnyHeight) {
  Random random;
  // Negative heights are files stored from the top down. The range covers heights below, at and
  // above many of the scales, so that the last reduced row often stands for an incomplete group.
  for (int height = -9; height <= 40; ++height) {
    if (height == 0) continue;
    // Both widths need padding, 3 bytes for width 7 and 2 for width 2.
    const int width = height % 3 == 0 ? 7 : 2;
    const BmpFile bmp{{width, height}, 24, random.bytes(roundUp(width * 3, 4) * std::abs(height))};
    const Bytes file = bmp.bytes();
    // The same file cut inside a row, whose missing pixels are black either way.
    const Bytes cut = shortened(file, roundUp(width * 3, 4) + 2);
    // One file, two ways: the first decoder keeps the default setting, the second has prefetching
    // turned off and reads its rows as regions ask for them.
    Decoding prefetched(ORBA_IMAGEFORMAT_BMP, file), streamed(ORBA_IMAGEFORMAT_BMP, file);
    ASSERT_OK(prefetched.open());
    ASSERT_OK(streamed.parse());
    setPrefetch(streamed, 0);
    ASSERT_OK(streamed.prepare());
    for (int scale = 1; scale <= 128; scale *= 2) {
      // Computed straight from the stored pixels, so an error that both ways share shows as well.
      const Picture expected = reducedPicture(bmp, scale);
      EXPECT_EQ(prefetched.whole(scale), expected) << "height " << height << ", scale " << scale;
      EXPECT_EQ(streamed.whole(scale), expected) << "height " << height << ", scale " << scale;
      // The last reduced row alone, as a render of blocks asks for it.
      const UTIL_RECT last{0, expected.height - 1, expected.width, 1};
      EXPECT_EQ(streamed.region(last, scale), expected.crop(last)) << "height " << height << ", scale " << scale;
      EXPECT_EQ(streamed.region(last, scale, UTIL_COLORMODE_AYUV4444),
                prefetched.region(last, scale, UTIL_COLORMODE_AYUV4444))
          << "height " << height << ", scale " << scale;
    }
    // The cut takes a row and 2 bytes more. With a single row that would reach into the header,
    // and parsing would be tested instead.
    if (std::abs(height) < 2) continue;
    Decoding cutPrefetched(ORBA_IMAGEFORMAT_BMP, cut), cutStreamed(ORBA_IMAGEFORMAT_BMP, cut);
    ASSERT_OK(cutPrefetched.parse());
    // The missing rows are no failure of the preparation; decodeResult() reports them below.
    EXPECT_EQ(cutPrefetched.prepare(), ZOLERR_OK);
    ASSERT_OK(cutStreamed.parse());
    setPrefetch(cutStreamed, 0);
    ASSERT_OK(cutStreamed.prepare());
    for (int scale = 1; scale <= 128; scale *= 2) {
      EXPECT_EQ(cutStreamed.whole(scale), cutPrefetched.whole(scale))
          << "cut, height " << height << ", scale " << scale;
    }
    // Asked after the pictures are decoded, since the streamed decoder meets the end of the data
    // only when a region needs the rows there.
    EXPECT_EQ(cutStreamed.decodeResult(), ZOLERR_ENDED_EARLY) << height;
    EXPECT_EQ(cutPrefetched.decodeResult(), ZOLERR_ENDED_EARLY) << height;
    EXPECT_OK(streamed.decodeResult());
  }
  // An indexed file refuses to have prefetching turned off, and the call says so with
  // ZOLERR_WRONG_STATE.
  Decoding indexed(ORBA_IMAGEFORMAT_BMP, BmpFile{{1, 1}, 8, Bytes(4), 0, kBmpPalette}.bytes());
  ASSERT_OK(indexed.parse());
  setPrefetch(indexed, 0, ZOLERR_WRONG_STATE);
}

TEST(Bmp, StreamingClipsToThePictureAndSurvivesACut) {
  // Six rows are announced and four are there, with reds 1 to 4 from the bottom up. The two upper
  // rows are missing.
  Decoding decoding(ORBA_IMAGEFORMAT_BMP, BmpFile{{1, 6}, 24, little(4, {1 << 16, 2 << 16, 3 << 16, 4 << 16})}.bytes());
  ASSERT_OK(decoding.parse());
  setPrefetch(decoding, 0);
  ASSERT_OK(decoding.prepare());
  // Scale 2 shows rows 0, 2 and 4 from the top: a missing one in opaque black, then the reds 4 and
  // 2.
  EXPECT_EQ(decoding.whole(2).bytes, (Bytes{255, 0, 0, 0, 255, 4, 0, 0, 255, 2, 0, 0}));
  EXPECT_EQ(decoding.decodeResult(), ZOLERR_ENDED_EARLY);

  OwnedCrt crt;
  ASSERT_OK(zolcrt_create(crt.receive()));
  Bytes pixels(12, kUntouched);
  // Only column 0 and rows 0 and 1 of this rectangle lie in the picture, so two pixels are written
  // without a gap and the last 4 bytes stay untouched. This call counts its rows from the first
  // stored one, hence the reds 1 and 2, but it still writes the upper of them first.
  const UTIL_RECT partlyOutside{0, -1, 3, 3};
  EXPECT_OK(zolbmp_decodeRegionScaledClipped(crt.get(), decoding.find<ZOLBMP_DECODER>(BMP_DECODER_IID), &partlyOutside,
                                             1, pixels.data()));
  EXPECT_EQ(pixels, join({{255, 2, 0, 0, 255, 1, 0, 0}, Bytes(4, kUntouched)}));
}

TEST(Bmp, AStreamedRegionThatFailsLeavesNoMarkOnTheNext) {
  // Rows take 9 bytes and 3 of padding. The cut of 14 bytes below removes one row and the end of
  // the next.
  const BmpFile bmp{{3, 4}, 24, Random().bytes(12 * 4)};
  for (const bool cut : {false, true}) {
    const Bytes file = cut ? shortened(bmp.bytes(), 14) : bmp.bytes();
    Decoding prefetched(ORBA_IMAGEFORMAT_BMP, file);
    ASSERT_OK(prefetched.open());
    // Fails the first allocation of the region call, then the second, and so on. The loop ends
    // when the call finishes without reaching the nth one, so new allocations in the decoder are
    // covered without a change here.
    for (size_t nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << (cut ? "cut, " : "") << "allocation " << nth);
      // A new decoder for each round, since the earlier one has already been through a failure and
      // a full picture.
      Decoding streamed(ORBA_IMAGEFORMAT_BMP, file);
      ASSERT_OK(streamed.parse());
      setPrefetch(streamed, 0);
      ASSERT_OK(streamed.prepare());
      Picture picture{3, 4};
      QXBITMAP target = picture.view(UTIL_COLORMODE_ARGB8888);
      const UTIL_RECT all{0, 0, 3, 4};
      ZOLERROR failed = ZOLERR_OK;
      if (!withFailingAllocation(nth,
                                 [&] { failed = qxregiondec_decodeRegion(streamed.regions.get(), &all, 1, &target); }))
        break;
      // The lack of memory is the error of the call alone. It must not enter the decode result,
      // nor may the part of the file already read be missing from the next picture.
      EXPECT_EQ(failed, ZOLERR_NO_MEMORY);
      // What a render asks before its first region.
      EXPECT_OK(streamed.decodeResult());
      EXPECT_EQ(streamed.whole(), prefetched.whole());
      // The second region has read the file through, so a cut is known by now.
      EXPECT_EQ(streamed.decodeResult(), cut ? ZOLERR_ENDED_EARLY : ZOLERR_OK);
    }
  }
}

TEST(Wbmp, Headers) {
  // A side is a multi-byte integer of seven bits a byte, the highest first, each byte but the last with its top bit
  // set: 129 is 0x81 0x01, 16384 is 0x81 0x80 0x00, 20000 is 0x81 0x9C 0x20 and 65535 is 0x83 0xFF 0x7F.
  Bytes column(ZOLIMAGE_MAX_SIDE), levels(ZOLIMAGE_MAX_SIDE);
  // A column of one-pixel rows uses the top bit of each byte. 0x7F has that bit clear and the
  // spare ones set, so the level 0 shows that the spare bits are ignored.
  for (size_t y = 0; y < column.size(); ++y) {
    column[y] = y % 3 == 0 ? 0x80 : 0x7F;
    levels[y] = y % 3 == 0 ? 255 : 0;
  }
  // A leading 0x80 adds seven zero bits and is allowed: 0x80 0x81 1 is 129, whose last pixel lies
  // alone in a 17th byte. The files that are too large carry the data for their full size, so what
  // refuses them is the size and not an early end. In the cut file 0x40 gives the first row 0 and
  // 255, and the second row stays black.
  check(ORBA_IMAGEFORMAT_WBMP,
        {{"two-byte width", join({{0, 0, 0x81, 0, 1}, Bytes(16, 255)}), ZOLERR_OK, Bytes(128, 255)},
         {"three-byte width", join({{0, 0, 0x80, 0x81, 1, 1}, Bytes(16, 0), {0x80}}), ZOLERR_OK,
          join({Bytes(128, 0), {255}})},
         {"three-byte height of the largest image", join({{0, 0, 1, 0x81, 0x80, 0}, column}), ZOLERR_OK, levels},
         {"20000 x 3", join({{0, 0, 0x81, 0x9C, 0x20, 3}, Bytes(2500 * 3, 255)}), ZOLERR_BAD_SIZE},
         {"65535 x 1", join({{0, 0, 0x83, 0xFF, 0x7F, 1}, Bytes(8192, 255)}), ZOLERR_BAD_SIZE},
         {"1 x 16385", join({{0, 0, 1, 0x81, 0x80, 1}, Bytes(ZOLIMAGE_MAX_SIDE + 1, 255)}), ZOLERR_BAD_SIZE},
         {"more bytes than 32 bits need", {0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 1, 1, 0x80}, ZOLERR_CORRUPT_DATA},
         {"cut", {0, 0, 2, 2, 0x40}, ZOLERR_ENDED_EARLY, {0, 255, 0, 0}},
         {"extension", {0, 1, 1, 1, 0}, ZOLERR_UNSUPPORTED_FORMAT},
         {"no height", {0, 0, 1, 0}, ZOLERR_CORRUPT_DATA}});
}

TEST(Tiff, DirectoriesAndStrips) {
  enum : uint16_t {
    kWidth = 256,
    kHeight,
    kBits,
    kCompression,
    kPhotometric = 262,
    kOffsets = 273,
    kSamples = 277,
    kRowsPerStrip,
    kByteCounts,
    kPlanar = 284,
    kColorMap = 320,
    kTileWidth = 322,
    kExtraSamples = 338
  };
  using Tags = decltype(TiffFile::tags);
  const auto file = [](Tags tags, const Bytes& data = {1, 2, 3, 4}) {
    // merge() adds only tags that the case has not set, so the case's own values win. The defaults
    // describe 2 x 2 grey pixels of 8 bits, in one strip at offset 8.
    tags.merge(Tags{{kWidth, {2}}, {kHeight, {2}}, {kBits, {8}}, {kPhotometric, {1}}, {kOffsets, {8}}});
    // Has to follow the merge: until then the empty list keeps the default from coming in.
    std::erase_if(tags, [](const auto& tag) { return tag.second.empty(); });  // An empty list leaves a tag out.
    return TiffFile{tags, data}.bytes();
  };
  // 32773 is PackBits. The strip may hold up to 9 rows, more than the 2 of the picture, and its
  // byte count is the length of the data given.
  const auto packed = [&](const Bytes& data) {
    return file({{kCompression, {32773}}, {kRowsPerStrip, {9}}, {kByteCounts, {uint32_t(data.size())}}}, data);
  };
  // One pixel with red 1 and a fourth sample of 4. The argument is the ExtraSamples value: 2 makes
  // that sample a plain alpha, 1 an alpha already multiplied into the colours, and 0 nothing
  // known, so the pixel is opaque.
  const auto fourSamples = [&](uint32_t meaning) {
    return file({{kWidth, {1}},
                 {kHeight, {1}},
                 {kBits, {8, 8, 8, 8}},
                 {kSamples, {4}},
                 {kPhotometric, {2}},
                 {kRowsPerStrip, {1}},
                 {kByteCounts, {4}},
                 {kExtraSamples, {meaning}}});
  };
  // In PackBits a byte n below 128 copies n + 1 bytes, one above 128 repeats the next byte 257 - n
  // times, and 128 does nothing. So 0xF0 asks for 17 times 0xAA, of which the strip takes 3. After
  // {0xFF, 5}, the 1 wants two bytes where one is left, and that 6 is not shown. Where white is
  // zero, sample 1 becomes 254. The short palette has two entries, the second with red 0x45; the
  // indices 2 to 4 lie past it and give 0.
  check(
      ORBA_IMAGEFORMAT_TIFF,
      {{"no strip length, padded rows", file({{kBits, {1}}}, {0x80, 0x40}), ZOLERR_OK, {255, 0, 0, 255}},
       {"strips in any order",
        file({{kOffsets, {10, 8}}, {kByteCounts, {2, 99}}, {kRowsPerStrip, {1}}}),
        ZOLERR_OK,
        {3, 4, 1, 2}},
       // A strip holds its rows whatever its count says, as libtiff reads it.
       {"short count, white is zero",
        file({{kPhotometric, {0}}, {kByteCounts, {3}}, {kRowsPerStrip, {2}}}),
        ZOLERR_OK,
        {254, 253, 252, 251}},
       {"count beyond the strip's rows",
        file({{kOffsets, {8, 11}}, {kByteCounts, {3, 2}}, {kRowsPerStrip, {1}}}, {1, 2, 9, 3, 4}),
        ZOLERR_OK,
        {1, 2, 3, 4}},
       {"strip beyond the file",
        file({{kOffsets, {8, 5000}}, {kByteCounts, {2, 2}}, {kRowsPerStrip, {1}}}),
        ZOLERR_ENDED_EARLY,
        {1, 2, 0, 0}},
       {"short palette", file({{kPhotometric, {3}}, {kColorMap, {0, 0x4500, 0, 0, 0, 0}}}), ZOLERR_OK, {0x45, 0, 0, 0}},
       {"runs", packed({0x80, 0, 7, 0xF0, 0xAA}), ZOLERR_OK, {7, 0xAA, 0xAA, 0xAA}},
       {"run past its strip", packed({0xFF, 5, 1, 6}), ZOLERR_ENDED_EARLY, {5, 5, 0, 0}},
       {"alpha", fourSamples(2), ZOLERR_OK, {1}, {4}},
       {"alpha that the colours are multiplied with", fourSamples(1), ZOLERR_OK, {64}, {4}},  // 1 x 255 / 4 = 63.75
       {"other fourth sample", fourSamples(0), ZOLERR_OK, {1}, {255}},
       {"tiles", file({{kTileWidth, {16}}}), ZOLERR_UNSUPPORTED_FORMAT},
       {"planes", file({{kPlanar, {2}}}), ZOLERR_UNSUPPORTED_FORMAT},
       {"two widths", file({{kWidth, {2, 2}}}), ZOLERR_DOES_NOT_FIT},
       // Without RowsPerStrip a strip holds 2^32 - 1 rows, and without BitsPerSample a sample has 1 bit.
       {"byte counts without rows", file({{kByteCounts, {4}}}), ZOLERR_OK, {1, 2, 3, 4}},
       {"runs without rows",
        file({{kCompression, {32773}}, {kByteCounts, {4}}}, {0xFF, 7, 0xFF, 9}),
        ZOLERR_OK,
        {7, 7, 9, 9}},
       // So more strips than that make one, the first, as ImageMagick reads them: whole when the rows follow each
       // other, the rest black and a failure when the first strip's runs end early.
       {"strips without rows", file({{kOffsets, {8, 10}}, {kByteCounts, {2, 2}}}), ZOLERR_OK, {1, 2, 3, 4}},
       {"runs in strips without rows",
        file({{kCompression, {32773}}, {kOffsets, {8, 11}}, {kByteCounts, {3, 3}}}, {1, 1, 2, 1, 3, 4}),
        ZOLERR_ENDED_EARLY,
        {1, 2, 0, 0}},
       {"no bits",
        file({{kBits, {}}, {kByteCounts, {2}}, {kRowsPerStrip, {2}}}, {0x80, 0x40}),
        ZOLERR_OK,
        {255, 0, 0, 255}},
       {"no bits, three samples", file({{kBits, {}}, {kSamples, {3}}, {kPhotometric, {2}}, {kByteCounts, {2}}}),
        ZOLERR_UNSUPPORTED_FORMAT},
       {"explicit rows of 0", file({{kByteCounts, {4}}, {kRowsPerStrip, {0}}}), ZOLERR_CORRUPT_DATA},
       {"no palette", file({{kPhotometric, {3}}}), ZOLERR_CORRUPT_DATA},
       {"cut directory", shortened(file({}), 5), ZOLERR_CORRUPT_DATA}});
}

/// A file whose header gives `size`, with black pixels when `whole`, or else with a few bytes of them.
Bytes fileOfSize(ORBA_IMAGEFORMAT format, UTIL_SIZE size, bool whole) {
  // Only the amount of pixel data shrinks to one row; the headers below still take the height from
  // `size`. This keeps the file small when it claims 30000 x 30000.
  const uint32_t width = size.width, height = whole ? size.height : 1, pixels = width * height;
  switch (format) {
    case ORBA_IMAGEFORMAT_PNG: {
      Bytes rows;
      for (uint32_t y = 0; y < height; ++y) rows = join({rows, Bytes(1 + width, 0)});
      return join({pngStart(size, 8, 0), idat(rows)});
    }
    case ORBA_IMAGEFORMAT_BMP: return BmpFile{size, 24, Bytes(roundUp(width * 3, 4) * height)}.bytes();
    case ORBA_IMAGEFORMAT_TIFF:
      return TiffFile{{{256, {width}},
                       {257, {uint32_t(size.height)}},
                       {258, {8}},
                       {262, {1}},
                       {273, {8}},
                       {278, {uint32_t(size.height)}},
                       {279, {pixels}}},
                      Bytes(pixels)}
          .bytes();
    case ORBA_IMAGEFORMAT_WBMP: {
      // Puts the lowest seven bits last and sets the top bit on the bytes in front of it, so 16384
      // becomes 0x81 0x80 0x00.
      const auto side = [](uint32_t value) {
        Bytes bytes{uint8_t(value & 0x7F)};
        while ((value >>= 7) != 0) bytes.insert(bytes.begin(), uint8_t(0x80 | (value & 0x7F)));
        return bytes;
      };
      return join({{0, 0}, side(width), side(size.height), Bytes((width + 7) / 8 * height)});
    }
    // A GIF gets its size from the screen and holds a single pixel either way, so `whole` makes no
    // difference.
    default: return gifFile(size, {{{0, 0, 1, 1}, {1}}});
  }
}

TEST(StillFormats, PicturesBeyondTheImageLimitAreRefusedBeforeTheyAreAllocated) {
  // 1 MiB, far below what the 900 million pixels of the largest case would take.
  constexpr size_t kSmallPeak = 1 << 20;
  for (const ORBA_IMAGEFORMAT format : {ORBA_IMAGEFORMAT_PNG, ORBA_IMAGEFORMAT_BMP, ORBA_IMAGEFORMAT_TIFF,
                                        ORBA_IMAGEFORMAT_GIF, ORBA_IMAGEFORMAT_WBMP}) {
    // Each side is tried at the limit and one beyond it, on its own, so both directions need their
    // check.
    for (const UTIL_SIZE size :
         {UTIL_SIZE{ZOLIMAGE_MAX_SIDE, 1}, UTIL_SIZE{1, ZOLIMAGE_MAX_SIDE}, UTIL_SIZE{ZOLIMAGE_MAX_SIDE + 1, 1},
          UTIL_SIZE{1, ZOLIMAGE_MAX_SIDE + 1}, UTIL_SIZE{30000, 30000}}) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", " << size.width << " x " << size.height);
      const bool fits = std::max(size.width, size.height) <= ZOLIMAGE_MAX_SIDE;
      const Bytes file = fileOfSize(format, size, fits);
      // Reset after the file is built, so that its own bytes and earlier peaks do not count for
      // the decoder.
      heap.peakBytes = heap.liveBytes;
      const size_t before = heap.liveBytes;
      Decoding decoding(format, file);
      const ZOLERROR parsed = decoding.parse();
      if (fits) {
        EXPECT_OK(parsed);
        EXPECT_OK(decoding.prepare());
      } else {
        // The refusal has to come from parsing, before prepare() would ask for the picture's
        // memory.
        EXPECT_EQ(parsed, ZOLERR_BAD_SIZE);
        EXPECT_LT(heap.peakBytes - before, kSmallPeak);
      }
    }
  }
}

TEST(Gif, ScreensAndCodes) {
  // Codes keep the width of codeSize + 1 bits, so a case must stay below the point where a decoder
  // moves on to wider codes.
  const auto coded = [](uint8_t codeSize, std::initializer_list<uint32_t> codes) {
    BitPacker bits;
    for (const uint32_t code : codes) bits.put(code, codeSize + 1);
    return gifFile({4, 1},
                   {{.rect = {0, 0, 4, 1}, .data = join({{codeSize, uint8_t(bits.bytes.size())}, bits.bytes, {0}})}});
  };
  // The file ends in 7 bytes: the code size, a length, 3 bytes of codes, the end of the sub-blocks
  // and the trailer. Cutting 4 leaves the codes for one pixel, and cutting 7 leaves no code size,
  // so the background shows.
  const Bytes plain = gifFile({2, 1}, {{{0, 0, 2, 1}, {1, 2}}});
  // A frame that would take the screen beyond 1024 pixels moves to its edge, at its own size: the 50 x 4 frame at
  // left 1000 of a screen 120 wide covers its first 50 columns, and the background (index 7) the rest.
  Bytes farIndices, farReds;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (x < 50) farIndices.push_back(uint8_t((x + y) % 7));
      farReds.push_back(uint8_t(x < 50 ? 10 * ((x + y) % 7) : 70));
    }
  }
  // Puts an extension in front of the first frame. The sub-blocks must include their closing 0, or
  // the decoder would take the frame for more data.
  const auto extension = [&](uint8_t label, const Bytes& subBlocks) {
    const auto blocks = plain.begin() + 6 + 7 + 8 * 3;  // After the signature, the screen and the global colours.
    return join({Bytes(plain.begin(), blocks), {0x21, label}, subBlocks, Bytes(blocks, plain.end())});
  };
  // With code size 3, 8 clears, 9 ends and 10 is the first new string. In {2, 10, 1, 9} the 10 is
  // used while it is being made, so it is 2 followed by its own first index: 20, 20, 20, then 10.
  // Code 11 right after one index names a string that cannot exist yet. With code size 4 an index
  // can reach 15, and 13 is cut to its low three bits, 5, for the eight colours. A screen of 0
  // takes the size of its frame.
  check(ORBA_IMAGEFORMAT_GIF,
        {{"version 88a", patched(plain, 4, {'8'}), ZOLERR_UNSUPPORTED_FORMAT},
         {"no frame", gifFile({1, 1}, {}), ZOLERR_DOES_NOT_FIT},
         {"screen of 0", gifFile({0, 0}, {{{0, 0, 2, 1}, {1, 2}}}), ZOLERR_OK, {10, 20}},
         {"screen grows", gifFile({1, 1}, {{{2, 0, 1, 1}, {1}}}), ZOLERR_OK, {70, 70, 10}},
         {"frame moves", gifFile({2, 1}, {{{1022, 0, 2, 1}, {1, 2}}}), ZOLERR_OK, {10, 20}},
         {"narrower frame moves", gifFile({120, 4}, {{{1000, 0, 50, 4}, farIndices}}), ZOLERR_OK, farReds},
         {"lower frame moves", gifFile({1, 3}, {{{0, 1023, 1, 2}, {1, 2}}}), ZOLERR_OK, {10, 20, 70}},
         {"wider frame moves and widens the screen",
          gifFile({2, 1}, {{{1030, 0, 3, 1}, {1, 2, 3}}}),
          ZOLERR_OK,
          {10, 20, 30}},
         {"unknown extension", extension(0x99, {2, 'a', 'b', 1, 'c', 0}), ZOLERR_OK, {10, 20}},
         {"unknown extension without data", extension(0x00, {0}), ZOLERR_OK, {10, 20}},
         {"cut", shortened(plain, 4), ZOLERR_ENDED_EARLY, {10, 0}},
         {"cut before the code size", shortened(plain, 7), ZOLERR_ENDED_EARLY, {70, 70}},
         {"no clear code, and a string that is being made", coded(3, {2, 10, 1, 9}), ZOLERR_OK, {20, 20, 20, 10}},
         {"masked index, early end", coded(4, {16, 13, 17}), ZOLERR_ENDED_EARLY, {50, 0, 0, 0}},
         {"code from the future", coded(3, {8, 3, 11}), ZOLERR_DOES_NOT_FIT, {30, 0, 0, 0}},
         // Strings of one, two and three pixels: the last one reaches past the frame, which it fills.
         {"pixels to spare", coded(3, {8, 1, 10, 11, 9}), ZOLERR_OK, {10, 10, 10, 10}},
         {"code size 12", coded(12, {1, 1}), ZOLERR_DOES_NOT_FIT, {70, 70, 70, 70}}});
}

/// Index i is red 1 + i.
const Bytes kLocalPalette = little(3, {1, 2, 3, 4, 5, 6, 7, 8});

TEST(Gif, FramesAreComposed) {
  // The disposal values of the format: leave the frame, clear its rectangle to the background, or
  // bring back what was there before it.
  constexpr int kKeep = 1, kBackground = 2, kPrevious = 3;
  constexpr UTIL_RECT kAll{0, 0, 3, 1}, kMiddle{1, 0, 1, 1}, kLast{2, 0, 1, 1};
  const GifFrame first{kAll, {1, 2, 3}};
  // The last frame is asked for directly, so the frames between must be composed on the way.
  // Disposal acts when the next frame is drawn: in "background" the middle pixel is cleared before
  // the third frame, and 70 is left. A transparent index concerns its own frame alone, so the
  // older 10 of index 1 survives a frame that makes 1 transparent. Likewise a pixel keeps the
  // palette it was drawn with: index 1 of the local palette stays 2 under a frame with global
  // colours.
  const struct {
    const char* what;
    std::vector<GifFrame> frames;
    Bytes reds;  ///< After the last frame; 0 where it is transparent.
  } kCases[] = {
      {"holes", {first, {kAll, {4, 5, 4}, kKeep, 4}}, {10, 50, 30}},
      {"holes in indices", {{kAll, {1, 2, 4}, 5, 4}, {kAll, {4, 5, 4}, kKeep, 4}}, {10, 50, 0}},
      {"an older pixel of the transparent index", {first, {kMiddle, {5}, kKeep, 1}}, {10, 50, 30}},
      {"an older palette", {{kAll, {1, 2, 3}, kKeep, -1, kLocalPalette}, {kMiddle, {5}}}, {2, 50, 4}},
      {"background", {first, {kMiddle, {5}, kBackground}, {kLast, {6}}}, {10, 70, 60}},
      {"background in full colour",
       {first, {kMiddle, {5}, kBackground, -1, kLocalPalette}, {kLast, {6}}},
       {10, 70, 60}},
      {"transparent background", {first, {kMiddle, {5}, kBackground}, {kLast, {6}, kKeep, 0}}, {10, 0, 60}},
      {"previous", {first, {kAll, {4, 4, 4}, kPrevious}, {kLast, {6}}}, {10, 20, 60}},
      {"previous, of another palette",
       {first, {kAll, {4, 4, 4}, kPrevious, -1, kLocalPalette}, {kLast, {6}, kKeep, -1, kLocalPalette}},
       {10, 20, 7}},
  };
  for (const auto& [what, frames, reds] : kCases) {
    Decoding decoding(ORBA_IMAGEFORMAT_GIF, gifFile({3, 1}, frames));
    ASSERT_OK(decoding.open());
    // Taken before the animation moves on, to compare with frame 0 when the decoder has to go back
    // to it.
    const Picture start = decoding.whole();
    const Picture end = decoding.frame(static_cast<uint32_t>(frames.size() - 1));
    EXPECT_EQ(end.channel(1).bytes, reds) << what;
    // No visible pixel in these cases has red 0, so a 0 in the list can stand for transparent.
    for (int x = 0; x < end.width; ++x) EXPECT_EQ(end.at(x, 0), reds[x] != 0 ? 255 : 0) << what;
    EXPECT_EQ(decoding.frame(0), start) << what;
  }
}

TEST(Gif, DamageCountsUntilAFrameHidesIt) {
  // The first frame's codes end after its first pixel; the second covers only the last, the third all of them.
  Decoding decoding(ORBA_IMAGEFORMAT_GIF,
                    gifFile({3, 1}, {{{0, 0, 3, 1}, {1}}, {{2, 0, 1, 1}, {5}}, {{0, 0, 3, 1}, {4, 4, 4}}}));
  // Parsed only, because frame() prepares the region decoder for the frame it is given.
  ASSERT_OK(decoding.parse());
  // Frame 2 covers the gap and clears the error. Going back to frame 1 must bring both the gap and
  // the error back, so the result cannot simply be kept from the last frame.
  const struct {
    uint32_t frame;
    Bytes reds;
    ZOLERROR result;
  } kSteps[] = {{0, {10, 0, 0}, ZOLERR_ENDED_EARLY},
                {1, {10, 0, 50}, ZOLERR_ENDED_EARLY},
                {2, {40, 40, 40}, ZOLERR_OK},
                {1, {10, 0, 50}, ZOLERR_ENDED_EARLY}};
  for (const auto& [frame, reds, result] : kSteps) {
    EXPECT_EQ(decoding.frame(frame).channel(1).bytes, reds) << frame;
    EXPECT_EQ(decoding.decodeResult(), result) << frame;
  }
}

TEST(Gif, PlayingMayBeInterruptedAtAnyStep) {
  const Bytes file = gifFile({2, 1}, {{{0, 0, 2, 1}, {1, 2}}, {{0, 0, 1, 1}, {3}, 3}, {{1, 0, 1, 1}, {4}}});
  // Stops the way to frame 2 after 0 to 11 iterations. When it takes fewer, the loop below ends at
  // the first result that is not ZOLERR_OK, and the remaining rounds test the finished state.
  for (int steps = 0; steps < 12; ++steps) {
    for (const bool replaceRegionDecoder : {false, true}) {
      Decoding decoding(ORBA_IMAGEFORMAT_GIF, file);
      ASSERT_OK(decoding.parse());
      uint32_t delay = 0;
      ASSERT_OK(qxgif_setFrame(decoding.find<QXGIF>(GIF_DECODER_IID), 2, &delay));
      OwnedIterator iterator;
      ASSERT_OK(qxregiondec_prepare(decoding.regions.get(), iterator.receive()));
      for (int i = 0; i < steps && orba_doNextIteration(iterator.get()) == ZOLERR_OK;) ++i;
      if (replaceRegionDecoder) {
        // Replaces the region decoder while the iterator made by the old one still exists.
        ASSERT_OK(qxdecoder_getRegionDec(decoding.decoder.get(), decoding.regions.receive()));
      }
      // Frame 1 puts 30 over the left pixel and asks for the previous content afterwards. So frame
      // 2 shows 10 there again, beside its own 40, provided that the interrupted run left no
      // half-composed screen behind.
      EXPECT_EQ(decoding.frame(1).channel(1).bytes, (Bytes{30, 20}));
      EXPECT_EQ(decoding.frame(2).channel(1).bytes, (Bytes{10, 40}));
    }
  }
}

TEST(Gif, PropertiesFollowTheChosenFrame) {
  constexpr UTIL_RECT kAll{0, 0, 1, 5};
  const Bytes indices{0, 1, 2, 3, 4};
  // The second frame has no graphic control and so no delay. The third has a delay of 20, the
  // transparent index 7 and interlaced rows.
  Decoding decoding(
      ORBA_IMAGEFORMAT_GIF,
      gifFile({1, 5}, {{kAll, indices, 0, -1, {}, 10}, {kAll, indices}, {kAll, indices, 1, 7, {}, 20, true}}));
  ASSERT_OK(decoding.parse());
  auto* const animation = decoding.find<QXGIF>(GIF_DECODER_IID);
  const auto* property = decoding.find<QXIMAGEPROPERTY>(QXIMAGEPROPERTY_IID);
  uint32_t delay = 0, frames = 0;
  EXPECT_OK(qximageproperty_getAnimationProperties(property, &delay, &frames));
  // The delay is the sum over the frames, 10 + 0 + 20, and not that of the current one.
  EXPECT_EQ(std::pair(delay, frames), std::pair(30u, 3u));
  // Frames count from 0, so 3 is one past the last.
  EXPECT_EQ(qxgif_setFrame(animation, 3, &delay), ZOLERR_BAD_ARGUMENT);
  EXPECT_OK(qxgif_setFrame(animation, 2, &delay));
  EXPECT_EQ(delay, 20u);
  QXIMAGEPROPERTY_STANDARD standard;
  EXPECT_OK(qximageproperty_getStandardProperties(property, &standard));
  // Both hold for frame 2, which was just chosen; the other two have neither a transparent index
  // nor interlacing.
  EXPECT_TRUE(standard.hasAlpha && standard.interlaced);

  // Interlaced rows come in passes: every eighth row from 0, every eighth from 4, every fourth
  // from 2, then the odd ones. For five rows that is the order 0, 4, 2, 1, 3, so the stored
  // indices 0 to 4 end up from top to bottom as 0, 3, 2, 4, 1.
  EXPECT_EQ(decoding.frame(2).channel(1).bytes, (Bytes{0, 30, 20, 40, 10}));
  // The same order applied in place to one 32-bit word a row, with values that name the stored
  // row.
  Bytes words = little(4, {0, 1, 2, 3, 4});
  EXPECT_OK(zolgif_deinterlaceImage(decoding.find<ZOLGIF_DECODER>(GIF_ZOLDECODER_IID), 2, words.data()));
  EXPECT_EQ(words, little(4, {0, 3, 2, 4, 1}));
}

}  // namespace
}  // namespace fotoquel::test
