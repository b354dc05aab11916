#include "tests/jpeg/on_the_way_check.h"

namespace fotoquel::test {
namespace {

/// Noise above a photograph: several segments, with blocks both shorter and longer than a length byte can say.
Picture mixed(int width, int height) {
  Picture picture = scene(width, height);
  const Picture top = noise(width, height / 2);
  std::ranges::copy(top.bytes, picture.bytes.begin());
  return picture;
}

constexpr Walk kWalks[] = {{},
                           {.tileWidth = 64, .tileHeight = 8},
                           {.tileWidth = 200, .tileHeight = 32},
                           {.cacheMcus = 1},
                           {.tileWidth = 48, .cacheMcus = 3},
                           {.random = true}};

TEST(IndexOnTheWay, EqualsThePreparedIndexForEverySamplingAndWalk) {
  for (const ORBA_COLORSPACING spacing : kSpacings) {
    const Bytes file = encode(mixed(333, 181), spacing, 97);
    for (const bool prefetch : {false, true}) {
      for (const Walk& walk : kWalks) {
        SCOPED_TRACE(testing::Message() << std::hex << spacing << std::dec << ", prefetch " << prefetch << ", tiles "
                                        << walk.tileWidth << " x " << walk.tileHeight << ", cache " << walk.cacheMcus
                                        << (walk.random ? ", random" : ""));
        expectTheWayToGiveThePreparedIndex(file, prefetch, walk);
      }
    }
  }
}

TEST(IndexOnTheWay, ACutFileEndsAsItsPreparationDoes) {
  const Bytes whole = encode(mixed(150, 141), ORBA_COLORSPACING_YUV422);
  const uint32_t scanStart = Decoding(whole).header->firstMcuPosition;
  for (const size_t kept :
       {size_t{scanStart}, size_t{scanStart} + 700, size_t{scanStart} + 8193, whole.size() / 2, whole.size() - 3}) {
    for (const Walk& walk : kWalks) {
      SCOPED_TRACE(testing::Message() << kept << " bytes, tiles " << walk.tileWidth << " x " << walk.tileHeight
                                      << (walk.random ? ", random" : ""));
      expectTheWayToGiveThePreparedIndex(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(kept)),
                                         walk.cacheMcus == 1, walk);
    }
  }
}

// Damaged data meets patterns that are no code, whose reading depends on the bits behind them, and the bits behind
// a segment's end are not those of the scan.
TEST(IndexOnTheWay, DamagedFilesGiveWhatTheirPreparationGives) {
  Random random;
  for (const ORBA_COLORSPACING spacing : {ORBA_COLORSPACING_YUV420, ORBA_COLORSPACING_YUV444}) {
    const Bytes file = encode(mixed(120, 100), spacing);
    const uint32_t scanStart = Decoding(file).header->firstMcuPosition;
    for (int round = 0; round < 60; ++round) {
      Bytes damaged = file;
      for (int i = 0; i < 4; ++i) {
        damaged[random.between(scanStart, static_cast<int>(file.size()) - 3)] = static_cast<uint8_t>(random.next());
      }
      SCOPED_TRACE(testing::Message() << std::hex << spacing << std::dec << ", round " << round);
      expectTheWayToGiveThePreparedIndex(damaged, round % 2 == 0, kWalks[round % std::size(kWalks)]);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

/// A grey picture of 8 x 8 MCUs whose tables leave codes out: DC "0" is a difference of 0; AC "00" is a coefficient
/// of magnitude 1, "01" the end of a block. Eight blocks "0 01" fill three bytes, and ones follow, where each block
/// ends at once on a pattern that is no code. Behind the three bytes, where the segment ends, zeros read otherwise.
Bytes jpegThatEndsInNoCodes() {
  Bytes file{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  file.insert(file.end(), ZOLJPEG_BLOCK_SIZE, 1);
  file.insert(file.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x40, 0x00, 0x40, 0x01, 0x01, 0x11, 0x00});
  file.insert(file.end(), {0xFF, 0xC4, 0x00, 0x14, 0x00, 1});
  file.insert(file.end(), ZOLJPEG_MAX_CODE_LENGTH - 1, 0);
  file.insert(file.end(), {0x00, 0xFF, 0xC4, 0x00, 0x15, 0x10, 0, 2});
  file.insert(file.end(), ZOLJPEG_MAX_CODE_LENGTH - 2, 0);
  file.insert(file.end(), {0x01, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  // 001 001 001 001 001 001 001 001
  file.insert(file.end(), {0b00100100, 0b10010010, 0b01001001});
  for (int i = 0; i < 40; ++i) file.insert(file.end(), {0xFF, 0x00});
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

TEST(IndexOnTheWay, APatternThatIsNoCodeReadsAsItDoesInItsSegment) {
  const Bytes file = jpegThatEndsInNoCodes();
  const Decoding prepared(file);
  ASSERT_OK(voskel_prepareDecoder(prepared.get(), nullptr));
  // The blocks behind the three bytes show the coefficients of the zeros there.
  const Picture whole = prepared.whole();
  EXPECT_NE(whole.at(0, 8, 1), whole.at(7, 8, 1));
  for (const bool prefetch : {false, true}) {
    for (const Walk& walk : kWalks) expectTheWayToGiveThePreparedIndex(file, prefetch, walk);
  }
}

TEST(IndexOnTheWay, WaitsOnlyForTheDecodingPass) {
  const Bytes file = encode(scene(40, 24), ORBA_COLORSPACING_YUV420);
  const Decoding plain(file);
  EXPECT_TRUE(canIndexOnTheWay(plain.get(), nullptr));
  const Input tags(plain.tags());
  const Decoding tagged(file);
  EXPECT_FALSE(canIndexOnTheWay(tagged.get(), tags.stream()));
  EXPECT_FALSE(canIndexOnTheWay(plain.get(), nullptr)) << "prepared already";

  // A decoder that records on the way is prepared by its end, or by anyone who asks for the whole index.
  const Decoding onTheWay(file);
  ASSERT_OK(beginIndexingOnTheWay(onTheWay.get()));
  EXPECT_FALSE(voskel_isDecoderPrepared(onTheWay.get()));
  UTIL_BUFFER index{};
  ASSERT_OK(voskel_getFullIndex(onTheWay.get(), &index));
  oslmem_free(index.data);
  EXPECT_TRUE(voskel_isDecoderPrepared(onTheWay.get()));
  EXPECT_OK(finishIndexingOnTheWay(onTheWay.get()));
}

}  // namespace
}  // namespace fotoquel::test
