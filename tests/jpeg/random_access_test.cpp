/*
 * Encodes generated pictures in memory, decodes them in pieces and compares the result with the
 * whole picture, with a model kept in the test or with a second decoder. A decoder is prepared by
 * walking the scan, by a stream of tags, or by a compressed or full index, and then serves regions
 * and MCU blocks through a cache. The tests pin that order of calls, the errors for steps out of
 * turn, and how closely the ways of preparing agree. Damaged data and failing allocations go
 * through the same calls.
 */
#include <cstring>

#include "foundation/cpp_helpers/bytes.h"
#include "pixel/color_forms.h"
#include "tests/jpeg/voskel_support.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

// Fills a target before a call, so that the comparison also covers the bytes the decoder must
// leave alone.
constexpr uint8_t kUntouched = 0xEE;

/// Noise above a photograph: several segments, with blocks both shorter and longer than a length byte can say.
Picture mixed(int width, int height) {
  // Both pictures have the same width, so the copy replaces whole rows: of 149 rows the first 74
  // become noise and the rest stay photograph.
  Picture picture = scene(width, height);
  const Picture top = noise(width, height / 2);
  std::ranges::copy(top.bytes, picture.bytes.begin());
  return picture;
}

/// 35 x 33 MCUs, which take two steps.
const Bytes& largeFile() {
  // Encoded once, at the first call, and shared by reference. 280 columns make 35 MCUs of 8, but
  // 260 rows make 32.5, so the lowest row of MCUs lies half outside the picture.
  static const Bytes kFile = encode(scene(280, 260), ORBA_COLORSPACING_YUV444);
  return kFile;
}

TEST(McuCache, ReplacesInTurnAndKeysByScale) {
  for (const auto& [entries, buckets] : {std::pair{1u, 1}, std::pair{5u, 2}, std::pair{40u, 16}}) {
    Owned<VOSKEL_CACHE, voskel_destroyCache> cache;
    ASSERT_OK(voskel_createCache(entries, buckets, 2, 1, cache.receive()));
    std::vector<std::pair<uint8_t, uint8_t>> claims;
    Random random;
    for (int round = 0; round < 2000; ++round) {
      const std::pair<uint8_t, uint8_t> key(random.between(0, 30), random.between(1, 2));
      // The model is first in, first out: the keys held are those of the last `entries` misses. A
      // hit adds nothing to claims, so it does not lengthen a key's stay. With one entry, the keys
      // A, B, A miss three times. The min keeps the iterator in range while there are fewer claims
      // than entries.
      const bool held = std::count(claims.end() - std::min<size_t>(claims.size(), entries), claims.end(), key) != 0;
      uint8_t* data = nullptr;
      ASSERT_EQ(voskel_getCachedMcu(cache.get(), key.first, key.second, &data), held);
      // On a miss the cache hands out a slot that the caller has to fill. The key itself is
      // written there, so a later hit that returns another key's slot fails the comparison below.
      if (!held) std::tie(data[0], data[1]) = claims.emplace_back(key);
      ASSERT_EQ(std::pair(data[0], data[1]), key);
    }
  }
}

TEST(McuCache, HoldsItsLargestCount) {
  Owned<VOSKEL_CACHE, voskel_destroyCache> cache;
  ASSERT_OK(voskel_createCache(UINT16_MAX, 16384, 1, 1, cache.receive()));
  uint8_t* data = nullptr;
  // This claims 65536 MCUs for 65535 entries, so the last claim pushes out MCU 0 and leaves MCU 1
  // as the oldest. The counter has 32 bits because a 16-bit one would wrap and never end the loop.
  for (uint32_t mcu = 0; mcu <= UINT16_MAX; ++mcu) voskelCache_getFreeMcu(cache.get(), mcu, 1, &data);
  EXPECT_FALSE(voskelCache_getMcu(cache.get(), 0, 1, &data));
  EXPECT_TRUE(voskelCache_getMcu(cache.get(), 1, 1, &data));
}

TEST(RandomAccess, RegionsAreCropsOfTheWhole) {
  for (const ORBA_COLORSPACING spacing : kSpacings) {
    SCOPED_TRACE(spacing);
    // Neither 211 nor 149 is a multiple of 8, so the MCUs at the right and bottom edges reach past
    // the picture.
    expectRegionsAreCrops(encode(mixed(211, 149), spacing, 98));
  }
}

TEST(RandomAccess, ClipsToTheScaledPictureAndTouchesNothingElse) {
  const Decoding decoding(encode(scene(70, 50), ORBA_COLORSPACING_YUV420));
  for (const int scale : {1, 4, 16}) {
    const Picture whole = decoding.whole(scale);
    // The rectangle starts 3 columns left of the picture and 2 rows above it, and ends 17 columns
    // and 18 rows behind it. The target is one column wider than the rectangle, so a write past
    // the end of a row shows as well.
    const UTIL_RECT rect{-3, -2, whole.width + 20, whole.height + 20};
    Picture expected{rect.width + 1, rect.height};
    std::ranges::fill(expected.bytes, kUntouched);
    Picture picture = expected;
    const QXBITMAP target = picture.view(UTIL_COLORMODE_AYUV4444);
    // The first rectangle starts exactly at the right edge, and the second has an x + width beyond
    // INT32_MAX. Both calls succeed and write nothing.
    for (const UTIL_RECT& outside : {UTIL_RECT{whole.width, 0, 9, 9}, UTIL_RECT{INT32_MAX, INT32_MIN, 9, 9}}) {
      EXPECT_OK(voskel_getRegionScaledClipped(decoding.get(), &outside, scale, &target));
    }
    EXPECT_EQ(picture, expected);
    for (int y = 0; y < whole.height; ++y) {
      // Pixel (0, 0) of the picture belongs at (3, 2) of the target, because the rectangle starts
      // at (-3, -2).
      std::copy_n(&whole.bytes[y * whole.scanline()], whole.scanline(), &expected.at(3, y + 2));
    }
    EXPECT_OK(voskel_getRegionScaledClipped(decoding.get(), &rect, scale, &target));
    EXPECT_EQ(picture, expected);
  }
}

TEST(RandomAccess, EveryTargetShowsTheSameColours) {
  const std::pair<UTIL_COLORMODE, std::array<int, 4>> kOrders[] = {{UTIL_COLORMODE_ARGB8888, {0, 1, 2, 3}},
                                                                   {UTIL_COLORMODE_BGRA8888, {3, 2, 1, 0}},
                                                                   {UTIL_COLORMODE_RGBA8888, {1, 2, 3, 0}}};
  for (const ORBA_COLORSPACING spacing : kSpacings) {
    const Decoding decoding(encode(scene(64, 32), spacing));
    ASSERT_OK(voskel_setCacheSize(decoding.get(), 100, 1));
    const Picture yuv = decoding.whole();
    // One decoder serves the modes in turn, so blocks converted for one mode must not be handed
    // out for the next.
    for (const auto& [mode, order] : kOrders) {
      Picture expected = yuv;
      for (size_t i = 0; i < yuv.bytes.size(); ++i) {
        // Goes back to the first byte of the pixel that byte i lies in: for i = 6 that is byte 4,
        // and order[2] names the byte of the converted value that is expected there.
        const uint8_t* pixel = &yuv.bytes[i / 4 * 4];
        expected.bytes[i] =
            std::bit_cast<std::array<uint8_t, 4>>(toArgb({255, pixel[1], pixel[2], pixel[3]}))[order[i % 4]];
      }
      Picture picture = decoding.whole(1, mode);
      // The converters of the common samplings keep seven fractional bits.
      const bool generic = spacing == ORBA_COLORSPACING_YUV440 || spacing == kYuv411;
      EXPECT_LE(maxDifference(picture.bytes, expected.bytes), generic ? 0 : 1) << std::hex << spacing;

      // The calls without a bitmap go on in this mode.
      const UTIL_RECT rect{32, 16, static_cast<int32_t>(voskel_getDecoderMcuWidth(decoding.get())),
                           static_cast<int32_t>(voskel_getDecoderMcuHeight(decoding.get()))};
      Picture region{rect.width, rect.height};
      Picture block = region;
      EXPECT_OK(voskel_getRegionScaled(decoding.get(), region.bytes.data(), &rect, 1));
      // Blocks are numbered row by row. For the place (32, 16), MCUs of 8 x 8 give 2 * 8 + 4 = 20
      // and MCUs of 16 x 16 give 1 * 4 + 2 = 6. The place has to be the corner of an MCU, or block
      // and region would differ.
      EXPECT_OK(voskel_getMcuBlockScaled(decoding.get(), block.bytes.data(), block.scanline(),
                                         16 / rect.height * (64 / rect.width) + 32 / rect.width, 1));
      EXPECT_EQ(region, picture.crop(rect));
      EXPECT_EQ(block, region);
    }
  }
}

// Compares each plane with the interleaved picture `whole` of the same scale, where plane c is
// channel c + 1. The target is 4 columns wider than the rectangle, and these columns must keep the
// filler.
void expectPlanarRegion(const Decoding& decoding, const UTIL_RECT& rect, int scale, const Picture& whole) {
  OwnedBitmap target;
  ASSERT_OK(qxbitmap_create(rect.width + 4, rect.height, UTIL_COLORMODE_YUV422P, target.receive()));
  std::memset(target->ownedData, kUntouched, qxbitmaputil_getByteSize(target.get()));
  ASSERT_OK(voskel_getRegionScaledClipped(decoding.get(), &rect, scale, target.get()));
  for (int c = 0; c < 3; ++c) {
    const Plane<uint8_t> plane = planeOf(*target, c);
    const int span = c == 0 ? 1 : 2;
    for (int i = 0; i < plane.width * plane.height; ++i) {
      const int x = rect.x + i % plane.width * span;
      const int y = rect.y + i / plane.width;
      // A chroma sample spans two columns and is written when either lies in the picture. With
      // rect.x = -1 the first one covers columns -1 and 0: -1 + 2 > 0, so it is shown, with the
      // value at column 0. The luma sample at -1 is not, since -1 + 1 is 0.
      const bool shown = x + span > 0 && x < std::min(rect.x + rect.width, whole.width) && y >= 0 && y < whole.height;
      ASSERT_EQ(plane.at(i % plane.width, i / plane.width), shown ? whole.at(std::max(x, 0), y, c + 1) : kUntouched)
          << "plane " << c << " at " << x << ", " << y;
    }
  }
}

TEST(RandomAccess, PlanarRegionsHoldTheInterleavedSamples) {
  for (const ORBA_COLORSPACING spacing : {ORBA_COLORSPACING_YUV420, ORBA_COLORSPACING_YUV422}) {
    const Decoding decoding(encode(noise(150, 90), spacing));
    for (const int scale : {1, 2, 8, 16}) {
      const Picture whole = decoding.whole(scale);
      // At scale 8 the 150 columns shrink to fewer than 27, so the second rectangle is clipped on
      // the right there. The third is clipped at the left and top for every scale.
      for (const UTIL_RECT& rect : {decoding.bounds(scale), UTIL_RECT{5, 3, 27, 40}, UTIL_RECT{-1, -3, 51, 40}}) {
        expectPlanarRegion(decoding, rect, scale, whole);
      }
    }
  }
}

TEST(RandomAccess, FullChromaIsThatOfTheNextLargerScale) {
  const Decoding decoding(encode(noise(160, 96), ORBA_COLORSPACING_YUV420));
  ASSERT_OK(voskel_setCacheSize(decoding.get(), 100, 1));
  for (const int scale : {2, 4, 8}) {
    // Each round ends in the best mode, so the fast one has to be set again before the reference
    // pictures are taken.
    ASSERT_OK(voskel_setSubsamplingMode(decoding.get(), VOSKEL_SUBSAMPLING_FAST));
    const Picture larger = decoding.whole(scale / 2);
    const Picture bgra = decoding.whole(scale, UTIL_COLORMODE_BGRA8888);
    Picture expected = decoding.whole(scale);
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        // In 4:2:0, one chroma sample serves 2 x 2 pixels. One scale larger, pixel (2x, 2y)
        // therefore shows chroma sample (x, y), which gives each pixel here a sample of its own.
        // Luma stays that of the fast mode.
        for (const int c : {2, 3}) expected.at(x, y, c) = larger.at(2 * x, 2 * y, c);
      }
    }
    ASSERT_OK(voskel_setSubsamplingMode(decoding.get(), VOSKEL_SUBSAMPLING_BEST));
    EXPECT_EQ(decoding.whole(scale), expected);
    // This target has no full chroma, so it must not be served the blocks that were just cached.
    EXPECT_EQ(decoding.whole(scale, UTIL_COLORMODE_BGRA8888), bgra);
  }
}

TEST(RandomAccess, CoarseScalesSampleTheBlockMeans) {
  // Sample x of a component shows its block x at 1/8 and its block x * step at 1/(8 * step).
  for (const ORBA_COLORSPACING spacing :
       {0x221111, 0x211111, 0x121111, 0x111111, 0x110000, 0x411111, 0x421111, 0x141111, 0x241111}) {
    SCOPED_TRACE(spacing);
    const Decoding decoding(encode(noise(291, 173), spacing));
    const Picture means = decoding.whole(8);
    // The top two hex digits are the luma factors, which tell how many pixels across and down
    // share a chroma sample: 0x421111 gives 4 x 2.
    const UTIL_SIZE chroma{static_cast<int32_t>(spacing >> 20), static_cast<int32_t>(spacing >> 16 & 15)};
    for (const int step : {2, 4, 6, 16}) {
      const Picture picture = decoding.whole(8 * step);
      for (int i = 0; i < picture.width * picture.height; ++i) {
        const UTIL_POINT at{i % picture.width, i / picture.width};
        ASSERT_EQ(picture.at(at.x, at.y, 1), means.at(at.x * step, at.y * step, 1)) << step << " at " << i;
        // Pixels that share a chroma sample show the one of the first among them, so x is rounded
        // down before it is scaled. With a width of 2 and a step of 4, columns 4 and 5 both show
        // column 16 of the means.
        const UTIL_POINT place{roundDown(at.x, chroma.width) * step, roundDown(at.y, chroma.height) * step};
        ASSERT_EQ(picture.at(at.x, at.y, 3), means.at(place.x, place.y, 3)) << step << " at " << i;
      }
    }
  }
}

TEST(RandomAccess, FasterModesDropTheLastCoefficients) {
  // Block k holds the coefficient at zigzag position k + 1, behind one at position k that has the decoder stop there.
  const auto fileOf = [](int kept) {
    Encoding encoding(8 * 63, 8, ORBA_COLORSPACING_YUV400, 50);
    EXPECT_OK(voskel_beginEncoding(nullptr, encoding.get()));
    for (int k = 0; k < 63; ++k) {
      int32_t block[64]{};
      block[k] = 1;
      // With kept = 64 every block has its second coefficient. A smaller count leaves it out from
      // position kept on, which gives the file that a faster mode has to match.
      block[k + 1] = k + 1 < kept ? 3 : 0;
      voskel_huffmanEncodeDataUnitNonZigZag(encoding.get(), voskel_getCodingState(encoding.get(), 0), block);
    }
    EXPECT_OK(voskel_endEncoding(nullptr, encoding.get()));
    return encoding.output.bytes();
  };
  for (const auto& [mode, scale, kept] : {std::tuple{1, 1, 36}, {2, 1, 21}, {1, 2, 14}, {2, 2, 10}}) {
    const Decoding decoding(fileOf(64));
    voskel_setDecodeMode(decoding.get(), mode);
    // There is no mode 3 to switch to: the call must leave the mode set just before in force, or
    // the comparison fails.
    voskel_setDecodeMode(decoding.get(), 3);
    // The last block in the rectangle is kept - 1, the first to lose its second coefficient.
    // Blocks behind it would lose the first one too, which fileOf(kept) still holds, so the two
    // pictures could not agree there.
    const UTIL_RECT rect{0, 0, 8 * kept / scale, 8 / scale};
    EXPECT_EQ(decoding.region(rect, scale), Decoding(fileOf(kept)).region(rect, scale)) << kept;
  }
}

TEST(RandomAccess, RefusesBadRequests) {
  const Decoding decoding(encode(scene(40, 40), ORBA_COLORSPACING_YUV444));
  Picture picture{40, 40};
  const auto request = [&](UTIL_RECT rect, uint32_t scale, UTIL_COLORMODE mode = UTIL_COLORMODE_ARGB8888) {
    const QXBITMAP target = picture.view(mode);
    return voskel_getRegionScaledClipped(decoding.get(), &rect, scale, &target);
  };
  const UTIL_RECT all = decoding.bounds();
  // A region needs a prepared decoder; this request and the one after the preparation differ in
  // nothing but that.
  EXPECT_EQ(request(all, 1), ZOLERR_WRONG_STATE);
  ASSERT_OK(voskel_prepareDecoder(decoding.get(), nullptr));
  // 24 is refused although 48 works in CoarseScalesSampleTheBlockMeans. The scales above 8 that
  // these tests see accepted are multiples of 16, as is 0xFFFFFFF0 further down.
  for (const uint32_t scale : {0, 3, 12, 24}) EXPECT_EQ(request(all, scale), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(request({0, 0, 41, 40}, 1), ZOLERR_BAD_ARGUMENT);
  for (const UTIL_COLORMODE mode : {UTIL_COLORMODE_RGB565, UTIL_COLORMODE_RGB565, UTIL_COLORMODE_YUV422P}) {
    EXPECT_EQ(request(all, 1, mode), ZOLERR_STEP_COLORMODE);
  }
  // At scale 2 the picture is 20 x 20. This call does not clip, so a rectangle of 40 x 40 is an
  // error here, not a partly filled target.
  EXPECT_EQ(voskel_getRegionScaled(decoding.get(), picture.bytes.data(), &all, 2), ZOLERR_BAD_ARGUMENT);
  // 40 x 40 pixels are 5 x 5 MCUs, numbered 0 to 24, so 25 is the first number behind the end.
  EXPECT_EQ(voskel_getMcuBlockScaled(decoding.get(), picture.bytes.data(), 160, 25, 1), ZOLERR_CORRUPT_DATA);
  EXPECT_OK(request(all, 0xFFFFFFF0));

  heap.failAt = heap.allocations + 1;
  EXPECT_EQ(voskel_setCacheSizeInPixels(decoding.get(), 640, 1), ZOLERR_NO_MEMORY);
  heap.failAt = 0;
  // Memory is available again, yet the decoder goes on refusing regions with the error of the
  // failed resize.
  EXPECT_EQ(request(all, 1), ZOLERR_NO_MEMORY);
}

TEST(RandomAccess, AFailedBlockIsNotCached) {
  Decoding decoding(largeFile());
  ASSERT_OK(voskel_prepareDecoder(decoding.get(), nullptr));
  Picture block{8, 8};
  heap.failAt = heap.allocations + 1;
  EXPECT_EQ(voskel_getMcuBlockScaled(decoding.get(), block.bytes.data(), 32, 1, 1), ZOLERR_NO_MEMORY);
  heap.failAt = 0;
  // Block 1 covers columns 8 to 15 of the top row, just this region. Had the failed attempt left
  // it in the cache as done, its unfinished samples would show here.
  EXPECT_EQ(decoding.region({8, 0, 8, 8}), Decoding(largeFile()).region({8, 0, 8, 8}));
}

TEST(RandomAccess, APrefetchingDecoderLeavesTheStreamAlone) {
  for (const bool prefetch : {false, true}) {
    Decoding decoding(largeFile(), prefetch);
    ASSERT_OK(voskel_startPrepareDecoder(decoding.get()));
    // Changing the flag after the start must have no effect: the result below follows the value
    // given at creation.
    voskel_setPrefetchFlag(decoding.get(), !prefetch);
    ASSERT_OK(voskel_prepareDecoder(decoding.get(), nullptr));
    // Wipes the memory behind the input stream. A prefetching decoder must still show the right
    // picture, and the other one must not, which shows that it does read from the stream.
    std::fill_n(decoding.input.buffer()->data, decoding.input.buffer()->size, 0);
    EXPECT_EQ(decoding.whole() == Decoding(largeFile()).whole(), prefetch);
  }
}

TEST(RandomAccess, ReadsAFileThroughAnotherDecodersHeader) {
  const Decoding owner(largeFile());
  const TempFile file(largeFile());
  for (int round = 0; round < 2; ++round) {
    OwnedStream stream;
    ASSERT_OK(qxstream_createFileStreamEx(file.path(), OSLFILE_READ, 1000, stream.receive()));
    Owned<VOSKEL_DECODER, voskel_destroyDecoder> decoder;
    // The decoder gets its header from `owner` and a stream still at its beginning, so it has to
    // find the scan without parsing the headers. The round number doubles as the prefetch flag.
    ASSERT_OK(voskel_createDecoder(stream.get(), owner.header, round, decoder.receive()));
    ASSERT_OK(voskel_prepareDecoder(decoder.get(), nullptr));
    const UTIL_RECT all = owner.bounds();
    Picture picture{all.width, all.height};
    ASSERT_OK(voskel_getRegionScaled(decoder.get(), picture.bytes.data(), &all, 1));
    EXPECT_EQ(picture, owner.whole());
  }
}

TEST(Preparation, GoesInStepsAndEndsForGood) {
  const Decoding stepped(largeFile());
  EXPECT_EQ(voskel_getPrepareDecoderIterCount(stepped.get()), 2u);
  EXPECT_EQ(voskel_iterPrepareDecoder(stepped.get(), nullptr), ZOLERR_WRONG_STATE);
  ASSERT_OK(voskel_startPrepareDecoder(stepped.get()));
  EXPECT_OK(voskel_iterPrepareDecoder(stepped.get(), nullptr));
  EXPECT_FALSE(voskel_isDecoderPrepared(stepped.get()));
  // Moves the stream between two steps: a step must return to its own place and not rely on where
  // the last one stopped.
  qxstream_seek(stepped.input.stream(), 7);
  // The last step reports ZOLERR_FINISHED instead of ZOLERR_OK, so a loop over the steps has to
  // take that code as success.
  EXPECT_EQ(voskel_iterPrepareDecoder(stepped.get(), nullptr), ZOLERR_FINISHED);
  EXPECT_EQ(stepped.whole(), Decoding(largeFile()).whole());

  const Decoding aborted(largeFile());
  ASSERT_OK(voskel_startPrepareDecoder(aborted.get()));
  // Nine bytes hold four and a half tags, so the step runs out of them. After a failed step no
  // other is accepted, and even the abort does not allow a new preparation; it does leave the
  // stream at position 0.
  EXPECT_EQ(voskel_iterPrepareDecoder(aborted.get(), Input(Bytes(9)).stream()), ZOLERR_END_OF_STREAM);
  EXPECT_EQ(voskel_iterPrepareDecoder(aborted.get(), nullptr), ZOLERR_WRONG_STATE);
  voskel_abortPrepareDecoder(aborted.get());
  // Starts at 1, so that the 0 expected below has to come from the call.
  uint32_t position = 1;
  EXPECT_OK(qxstream_tell(aborted.input.stream(), &position));
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(voskel_prepareDecoder(aborted.get(), nullptr), ZOLERR_WRONG_STATE);
}

TEST(Preparation, RefusesFourCommentsOnlyInStepsAndLargeMcusAlways) {
  Encoding encoding(8, 8, ORBA_COLORSPACING_YUV420);
  for (int i = 0; i < 4; ++i) ASSERT_OK(voskel_addComment(encoding.get(), "c", 1));
  ASSERT_OK(encodeTiles(encoding.get(), scene(8, 8)));
  Bytes file = encoding.output.bytes();
  const Decoding decoding(file);
  EXPECT_EQ(voskel_startPrepareDecoder(decoding.get()), ZOLERR_UNSUPPORTED_FORMAT);
  EXPECT_OK(voskel_prepareDecoder(decoding.get(), nullptr));

  // In the frame header these bytes are the count of components, the id of the first and its
  // sampling factors. Turning 2 x 2 into 4 x 4 makes MCUs of 16 luma and 2 chroma blocks, above
  // the ten that JPEG allows.
  const Bytes segment{3, 1, 0x22};
  std::search(file.begin(), file.end(), segment.begin(), segment.end())[2] = 0x44;
  EXPECT_EQ(voskel_prepareDecoder(Decoding(file).get(), nullptr), ZOLERR_CORRUPT_DATA);
}

TEST(Preparation, ACutFileKeepsItsFirstMcusAndIsGreyAfterThem) {
  const Picture intact = Decoding(largeFile()).whole();
  const Bytes tags = Decoding(largeFile()).tags();
  const uint32_t scanStart = Decoding(largeFile()).header->firstMcuPosition;
  // The cuts run from no scan at all to a file that lacks only its end marker and the byte before
  // it.
  for (const uint32_t scanBytes : {0u, 700u, 8192u, 8193u, static_cast<uint32_t>(largeFile().size()) - scanStart - 3}) {
    const Decoding decoding(Bytes(largeFile().begin(), largeFile().begin() + scanStart + scanBytes));
    EXPECT_EQ(voskel_prepareDecoder(decoding.get(), nullptr), ZOLERR_ENDED_EARLY);
    Picture expected = intact;
    uint32_t end = 0;
    for (size_t block = 0; block < tags.size() / 2; ++block) {
      // Tags are block lengths in bits, so `end` is where the block stops in the scan. It never
      // falls, so once a block passes the cut all later ones do too.
      end += loadLittle<uint16_t>(&tags[2 * block]);
      // One cut block turns its whole MCU grey, in all three channels. Block 107 lies in MCU 107 /
      // 3 = 35, the first of the second row, and so greys the 8 x 8 pixels from (0, 8). The test
      // of y skips the rows of the last MCUs that lie below the picture.
      for (int i = 0; end > 8 * scanBytes && i < 64 * 3; ++i) {
        const int y = block / 3 / 35 * 8 + i / 24;
        if (y < expected.height) expected.at(block / 3 % 35 * 8 + i / 3 % 8, y, 1 + i % 3) = 127;
      }
    }
    EXPECT_EQ(decoding.whole(), expected) << scanBytes;
    EXPECT_EQ(decoding.whole(8).bytes.back(), 127);
    UTIL_BUFFER index;
    EXPECT_EQ(voskel_getFullIndex(decoding.get(), &index), ZOLERR_ENDED_EARLY);
  }
}

TEST(Preparation, SeekingByLengthEqualsDecoding) {
  const Decoding decoding(largeFile());
  const Bytes tags = decoding.tags();
  ASSERT_OK(voskel_seekToMcu(decoding.get(), 600));
  const ZOLJPEG_COMPONENT* luma = voskel_getDecoderComponent(decoding.get(), 0);
  const auto start = static_cast<int32_t>(inputStreamGetBitOffset(luma->reader));
  const int32_t length = loadLittle<uint16_t>(&tags[600 * 6]);
  // A length of 0 means unknown, and the block is then decoded to find its end. Both ways must
  // give the same offset, and the second pass has to go back to `start` first.
  for (const int32_t told : {length, 0}) {
    EXPECT_EQ(voskel_seekToNextDataUnit(luma, start, told), start + length);
    // Reads on from where the seek left the reader, so this fails if the offset returned was right
    // but the reader did not move there.
    EXPECT_EQ(voskel_skipDataUnit(luma->reader, voskel_getDecoderComponent(decoding.get(), 1)),
              loadLittle<uint16_t>(&tags[600 * 6 + 2]));
  }
}

TEST(IndexSources, TagsAndCompressedIndexesGiveTheDecodedIndex) {
  for (const ORBA_COLORSPACING spacing : kSpacings) {
    const Bytes file = encode(mixed(290, 270), spacing);
    const Decoding decoded(file);
    const Bytes tags = decoded.tags();
    const Picture expected = decoded.whole();

    const Decoding tagged(file);
    ASSERT_OK(voskel_prepareDecoder(tagged.get(), Input(tags).stream()));
    EXPECT_TRUE(tagged.tags() == tags);
    EXPECT_EQ(tagged.whole(), expected);

    size_t previousSize = SIZE_MAX;
    for (const uint32_t threshold : {0, 120, 100000}) {
      CompressedIndex index(file, tags, threshold);
      ASSERT_OK(index.result);
      // A higher threshold leaves more lengths to be found by decoding, so each index must be
      // smaller than the one before; SIZE_MAX lets the first one pass.
      EXPECT_LT(index.bytes.size(), std::exchange(previousSize, index.bytes.size()));
      const Decoding decoding(file, threshold == 0);
      ASSERT_OK(index.prepare(decoding));
      EXPECT_TRUE(decoding.tags() == tags);
      ASSERT_OK(voskelRebuildIndex(decoding.get()));
      EXPECT_EQ(decoding.whole(), expected) << std::hex << spacing << std::dec << ", threshold " << threshold;
    }
  }
}

TEST(IndexSources, TheCompressedIndexHasItsFormat) {
  Bytes file = encode(scene(17, 17), ORBA_COLORSPACING_YUV400);
  // The index carries a checksum of the 1024 bytes from the start of the scan, more than this
  // small picture may fill.
  file.resize(file.size() + 1024);
  const Bytes tags{3, 0, 20, 0, 21, 0, 19, 0, 4, 0, 4, 0, 5, 0, 20, 0, 20, 0};
  const CompressedIndex index(file, tags, 10);
  ASSERT_OK(index.result);
  // In the codes of the luminance DC table: a decoded run of 1 (-1), a coded one of 4 (2) with the differences 17, 1,
  // -2 and -15, a decoded run of 2 (1), and a coded one of 2 (1) with 15 and 0.
  const std::string bits =
      "0100"
      "01110"
      "11010001"
      "0101"
      "01101"
      "1010000"
      "0101"
      "0101"
      "1011111"
      "00";
  // The 50 bits need 7 bytes, filled from the highest bit down, and the index has 50 / 8 + 4 = 10,
  // so it ends in three bytes of zeros.
  Bytes expected(bits.size() / 8 + 4);
  for (size_t i = 0; i < bits.size(); ++i) expected[i / 8] |= (bits[i] - '0') << (7 - i % 8);
  EXPECT_EQ(index.bytes, expected);
  EXPECT_EQ(index.checkValue, 5u << 16 | 20);
  EXPECT_EQ(index.size.width, 17);
  EXPECT_EQ(index.adler, zolmath_updateAdler32(1, &file[Decoding(file).header->firstMcuPosition], 1024));
}

TEST(IndexSources, TheCompressedIndexGrowsWithThePicture) {
  Encoding encoding(1600, 1600, ORBA_COLORSPACING_YUV400);
  ASSERT_OK(voskel_beginEncoding(nullptr, encoding.get()));
  Bytes headers = encoding.output.bytes();
  // The lengths come from the tags, so headers without a scan are enough; the added bytes are
  // there for the checksum.
  headers.resize(headers.size() + 1024);
  // Lengths of 1024 and 0 in turn: each difference takes 20 bits, and each of the ten pairs of runs about 22.
  Bytes tags(2 * 200 * 200);
  // Sets the high byte of every second length: 4 << 8 is 1024. The size expected below is 100000 +
  // 27 + 4 = 100031 bytes.
  for (size_t i = 1; i < tags.size(); i += 4) tags[i] = 4;
  EXPECT_NEAR(CompressedIndex(headers, tags, 0).bytes.size(), 200 * 200 * 20 / 8 + 10 * 22 / 8 + 4, 1);
}

TEST(IndexSources, UnfitTagsAndIndexesAreRefused) {
  const Bytes file = encode(noise(48, 48), ORBA_COLORSPACING_YUV420);
  Bytes tags = Decoding(file).tags();
  EXPECT_EQ(CompressedIndex(file, Bytes(tags.begin(), tags.end() - 1), 0).result, ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(CompressedIndex(file, Bytes(tags.size(), 8), 0).result, ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(CompressedIndex(encode(noise(32, 48), 0x221111), tags, 0).result, ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(CompressedIndex(encode(noise(48, 48), 0x212111), Bytes(999), 0).result, ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(voskel_prepareDecoder(Decoding(file).get(), Input(Bytes(tags.size(), 0xFF)).stream()), ZOLERR_CORRUPT_DATA);

  CompressedIndex index(file, tags, 0);
  index.checkValue = 1;
  EXPECT_EQ(index.prepare(Decoding(file)), ZOLERR_DOES_NOT_FIT);
  // The check value is still the wrong one. Data that ends early or cannot be read is reported
  // before that value is compared, so the error differs from the one above.
  index.bytes.resize(12);
  EXPECT_EQ(index.prepare(Decoding(file)), ZOLERR_ENDED_EARLY);
  index.bytes = {0b011'00'000, 0, 0, 0};  // A first run of five luma blocks, in MCUs of four.
  EXPECT_EQ(index.prepare(Decoding(file)), ZOLERR_CORRUPT_DATA);
  // No JPEG code consists of ones alone, so not even the first run can be read.
  index.bytes = Bytes(8, 0xFF);
  EXPECT_EQ(index.prepare(Decoding(file)), ZOLERR_CORRUPT_DATA);
}

Bytes fullIndexOf(const Bytes& file) {
  UTIL_BUFFER index{};
  // The decoder is a temporary that ends with this statement, so the index must not point into it.
  EXPECT_OK(voskel_getFullIndex(Decoding(file).get(), &index));
  return takeBytes(index);
}

ZOLERROR install(const Decoding& decoding, Bytes index) {
  // `index` is a copy that ends with this call while the tests go on using the decoder, so the
  // decoder must not keep a pointer to it.
  const UTIL_BUFFER buffer = bufferOf(index);
  return voskel_setFullIndex(decoding.get(), &buffer);
}

TEST(FullIndex, RoundTripKeepsSamplesWithinOne) {
  const Bytes index = fullIndexOf(largeFile());
  const size_t segments = loadLittle<uint16_t>(index.data());
  EXPECT_GT(segments, 2u);
  // Four bytes in front, 24 for each segment and 8 for each MCU: two, and two more for each of the
  // three components. The 1155 MCUs take 9240 bytes.
  EXPECT_EQ(index.size(), 4 + 24 * segments + 35 * 33 * (2 + 2 * 3));
  for (const bool prefetch : {false, true}) {
    const Decoding decoding(largeFile(), prefetch);
    ASSERT_OK(install(decoding, index));
    EXPECT_EQ(install(decoding, index), ZOLERR_WRONG_STATE);
    EXPECT_LE(maxDifference(decoding.whole().bytes, Decoding(largeFile()).whole().bytes), 1);
    UTIL_BUFFER again{};
    ASSERT_OK(voskel_getFullIndex(decoding.get(), &again));
    EXPECT_TRUE(takeBytes(again) == index);
  }
}

// What the export gives, the import takes; what the import would refuse, the export does not give. Its reach ends
// the first segment at 9000 bytes from the start of the file, which a long comment in the headers passes.
TEST(FullIndex, IsGivenOnlyWhereItCanBeTakenBack) {
  const Bytes& file = largeFile();
  const uint32_t headers = Decoding(file).header->firstMcuPosition;
  for (const uint32_t longer : {8990u - headers, 9000u - headers, 9001u - headers, 20000u - headers}) {
    SCOPED_TRACE(headers + longer);
    Bytes commented(file.begin(), file.begin() + 2);
    // The length field counts its own two bytes but not the marker. For 100 more bytes it says 98,
    // and 96 letters follow the four bytes of marker and length.
    const uint32_t length = longer - 2;
    commented.insert(commented.end(), {0xFF, 0xFE, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    commented.resize(commented.size() + length - 2, 'c');
    commented.insert(commented.end(), file.begin() + 2, file.end());
    ASSERT_EQ(Decoding(commented).header->firstMcuPosition, headers + longer);
    UTIL_BUFFER index{};
    const ZOLERROR exported = voskel_getFullIndex(Decoding(commented).get(), &index);
    if (exported == ZOLERR_OK) {
      const Decoding decoding(commented);
      EXPECT_OK(install(decoding, takeBytes(index)));
      EXPECT_LE(maxDifference(decoding.whole().bytes, Decoding(commented).whole().bytes), 1);
    } else {
      EXPECT_EQ(exported, ZOLERR_DOES_NOT_FIT);
      EXPECT_EQ(index.data, nullptr);
    }
    EXPECT_EQ(exported == ZOLERR_OK, headers + longer <= 9000);
  }
}

TEST(FullIndex, IsCheckedBeforeItIsTrusted) {
  const Bytes index = fullIndexOf(largeFile());
  const size_t end = 4 + 24 * loadLittle<uint16_t>(index.data());
  const Decoding decoding(largeFile());
  // The count; the first segment's offset, base bit, first MCU and length; the second's offset; the last MCU.
  const std::pair<size_t, uint32_t> kDamage[] = {{0, 0},     {0, 60000}, {4, 9001}, {8, 8},           {12, 1},
                                                 {24, 9001}, {24, 100},  {28, 0},   {end - 12, 9999}, {end - 12, 1153}};
  // Each value breaks one rule by itself. For example, a base bit has to be below 8, and the last
  // segment has to end at MCU 35 * 33 - 1 = 1154, so 1153 is as wrong as 9999.
  for (const auto& [offset, value] : kDamage) {
    Bytes damaged = index;
    storeLittle(&damaged[offset], value);
    EXPECT_EQ(install(decoding, damaged), ZOLERR_CORRUPT_DATA) << offset;
  }
  EXPECT_EQ(install(decoding, Bytes(index.begin(), index.end() - 1)), ZOLERR_CORRUPT_DATA);
  // The refused indexes must leave no trace: the same decoder can still prepare itself from the
  // file.
  EXPECT_EQ(decoding.whole(), Decoding(largeFile()).whole());

  // Installing an index does not check that the scan is complete, so the missing bytes are noticed
  // only when the last MCU is sought.
  const Decoding shortened(Bytes(largeFile().begin(), largeFile().end() - 10));
  ASSERT_OK(install(shortened, index));
  EXPECT_EQ(voskel_seekToMcu(shortened.get(), 35 * 33 - 1), ZOLERR_END_OF_STREAM);
}

TEST(RandomAccess, MutatedFilesTagsAndIndexesDoNoHarm) {
  const Bytes file = encode(mixed(70, 60), ORBA_COLORSPACING_YUV420);
  const Bytes tags = Decoding(file).tags();
  const CompressedIndex compressed(file, tags, 100);
  const Bytes full = fullIndexOf(file);
  Random random;
  const auto mutated = [&](Bytes bytes) {
    for (int i = 0; i < 3; ++i) bytes[random.next() % bytes.size()] = static_cast<uint8_t>(random.next());
    return bytes;
  };
  int prepared = 0;
  for (int round = 0; round < 400; ++round) {
    // The remainder by 4 picks what is damaged, and the one by 8 the prefetch flag, so each kind
    // of damage is tried with and without prefetching.
    const Decoding decoding(round % 4 == 0 ? mutated(file) : file, round % 8 < 4);
    // A damaged header can claim a huge picture, so those above 2^20 pixels are skipped. The
    // product is taken in 64 bits because it may not fit 32.
    if (ZOL_FAILED(decoding.created) || decoding.header->width * int64_t{decoding.header->height} > 1 << 20) continue;
    CompressedIndex index = compressed;
    index.bytes = mutated(index.bytes);
    // The results are dropped on purpose: damaged input may be refused or accepted, and what
    // counts is whether the decoder ends up prepared.
    if (round % 4 == 0) voskel_prepareDecoder(decoding.get(), nullptr);
    if (round % 4 == 1) voskel_prepareDecoder(decoding.get(), Input(mutated(tags)).stream());
    if (round % 4 == 2) index.prepare(decoding);
    if (round % 4 == 3) install(decoding, mutated(full));
    if (!voskel_isDecoderPrepared(decoding.get())) continue;
    ++prepared;
    Picture picture{70, 60};
    const QXBITMAP target = picture.view(UTIL_COLORMODE_ARGB8888);
    const UTIL_RECT rect{0, 0, 70, 60};
    const ZOLERROR result = voskel_getRegionScaledClipped(decoding.get(), &rect, 1 << random.between(0, 4), &target);
    EXPECT_TRUE(result == ZOLERR_OK || result == ZOLERR_CORRUPT_DATA || result == ZOLERR_END_OF_STREAM) << result;
  }
  // Without this the test would also pass if every round were refused before it decoded anything.
  EXPECT_GT(prepared, 100);
}

TEST(RandomAccess, SurvivesEveryFailedAllocation) {
  const Bytes file = encode(noise(120, 100), ORBA_COLORSPACING_YUV420);
  Bytes tags = Decoding(file).tags();
  Input input(file);
  for (const bool prefetch : {false, true}) {
    failEachAllocation([&]() -> ZOLERROR {
      // The stream outlives the runs, and a run that failed leaves it wherever it stopped, so each
      // run rewinds it first.
      qxstream_seek(input.stream(), 0);
      Owned<VOSKEL_DECODER, voskel_destroyDecoder> decoder;
      ZOL_TRY(voskel_createDecoder(input.stream(), nullptr, prefetch, decoder.receive()));
      UTIL_BUFFER index{};
      ZOL_TRY(voskel_getFullIndex(decoder.get(), &index));
      // The vector takes over the index, so an early return from a later ZOL_TRY does not leak it.
      // It must stay alive as long as `index` refers to it.
      Bytes full = takeBytes(index);
      index = bufferOf(full);
      qxstream_seek(input.stream(), 0);
      // A full index is accepted only by a decoder that is not prepared yet, and the export has
      // prepared the first one, so a new one takes its place.
      ZOL_TRY(voskel_createDecoder(input.stream(), nullptr, prefetch, decoder.receive()));
      ZOL_TRY(voskel_setFullIndex(decoder.get(), &index));
      ZOL_TRY(voskel_seekToMcu(decoder.get(), 50));

      qxstream_seek(input.stream(), 0);
      const UTIL_BUFFER tagBuffer = bufferOf(tags);
      uint32_t word;
      UTIL_SIZE size;
      // Both 32-bit results go to the same variable, as the run looks at nothing but the error
      // code.
      ZOL_TRY(voskel_compressKorvexIndex(input.stream(), &tagBuffer, 0, &index, &word, &size, &word));
      oslmem_free(index.data);
      return ZOLERR_OK;
    });
  }
}

}  // namespace
}  // namespace fotoquel::test
