/*
 * Tests functions that blend, measure, equalise and rearrange pixels, and those that describe an
 * image's channels. Most sources are built from grids or plain bytes whose right results are easy
 * to work out, in several colour modes; the results are read back and compared exactly. Blending
 * and equalisation write over their own input, so these tests read the source object again
 * afterwards.
 */
#include <map>

#include "foundation/cpp_helpers/handles.h"
#include "tests/analysis/grid.h"

namespace fotoquel::test {
namespace {

TEST(ImageMath, BlendRunsFromOneImageToTheOther) {
  // Row y has the mask y, so the 256 rows run through every share that a byte can hold. `out` is
  // the first source as well as the destination, so no pixel may depend on one already
  // overwritten.
  const Grid a = noise({71, 256}, 1), b = noise({71, 256}, 2), mask = tabulate(a, [](int, int y) { return y; });
  Pixels out(a);
  const Pixels second(b), shares(mask);
  zolimagemath_blendImages(&out.image, &second.image, &shares.image, &out.image);
  const Grid result = out.grid();
  EXPECT_EQ(result, tabulate(a, [&](int x, int y) { return modelBlend(a(x, y), b(x, y), y); }));
  EXPECT_EQ(result(70, 0), a(70, 0));
  EXPECT_EQ(result(3, 255), b(3, 255));
}

TEST(ImageMath, HistogramCountsTheLumaInsideTheRectangle) {
  using Counts = std::map<int, uint32_t>;
  const UTIL_RECT rect{1, 1, 5, 2};
  const Grid other = flat({8, 4}, 77);
  // The rectangle starts at (1, 1) and is 5 wide and 2 high: ten pixels, two of them 0 and eight
  // 255. A 9 from outside it or a 77 from another channel would show up as a stray count.
  const Grid luma = tabulate(other, [](int x, int y) { return x == 0 || x > 5 || y % 3 == 0 ? 9 : x == 5 ? 0 : 255; });
  Pixels gray(luma), planar({luma}, UTIL_COLORMODE_YUV420P, 0), packed({luma, other}, UTIL_COLORMODE_YUV422_Y1UY2V),
      ayuv({other, luma, other, other}, UTIL_COLORMODE_AYUV4444),
      argb({other, luma, luma, luma}, UTIL_COLORMODE_ARGB8888), camera({luma}, UTIL_COLORMODE_YVU420SP, 0);
  // In this mode the scanline takes in the chroma: 8 bytes of luma and 4 of chroma make 12, though
  // the luma rows lie 8 bytes apart.
  planar.image.scanline = 12;
  const Counts ofLuma{{0, 2}, {255, 8}};
  for (const auto& [source, expected] : {std::pair{&gray, ofLuma},
                                         {&planar, ofLuma},
                                         {&packed, ofLuma},
                                         {&ayuv, ofLuma},
                                         {&argb, {{0, 2}, {254, 8}}},
                                         {&camera, {}}}) {
    // The bins start at 1, so counts come out right only if the call clears them first.
    std::vector<uint32_t> histogram(256, 1);
    zolimagemath_intensityHistogram(&source->image, &rect, histogram.data());
    Counts counts;
    for (int level = 0; level < 256; ++level) {
      if (histogram[level] != 0) counts[level] = histogram[level];
    }
    EXPECT_EQ(counts, expected) << source->image.colorMode;
  }
}

TEST(ImageMath, PercentileLiesOnePastItsBin) {
  uint32_t histogram[256]{};
  histogram[100] = histogram[200] = 10;
  // The rank is truncated: 0.54 * 20 = 10.8 counts as 10, which bin 100 can fill, and gives 101;
  // 0.56 comes to 11 and needs bin 200. Fractions outside the range end at 0 and 255.
  for (const auto& [fraction, expected] :
       {std::pair{0.0f, 0u}, {0.04f, 0u}, {-1.0f, 0u}, {0.54f, 101u}, {0.56f, 201u}, {1e30f, 255u}}) {
    uint32_t level = 7;
    zolimagemath_percentil(histogram, 20, fraction, &level);
    EXPECT_EQ(level, expected) << fraction;
  }
}

TEST(ImageMath, EqualisationRanksLumaAndScalesColourWithIt) {
  // Half the pixels at 32 and half at 64 rank at 128 and 256: both grow fourfold.
  const auto pair = [](int first, int second) { return Grid{2, 1, {first, second}}; };
  // Chroma grows about 128, not 0: 130 lies 2 above and lands 8 above, at 136, while 120 goes to
  // 96. What leaves the range stops at 0 or 255, and the first channel stays as it is.
  Pixels ayuv({pair(1, 2), pair(32, 64), pair(130, 200), pair(120, 20)}, UTIL_COLORMODE_AYUV4444);
  ASSERT_OK(zolimagemath_histogramEqualization(&ayuv.image));
  EXPECT_EQ((Grids{ayuv.grid(0), ayuv.grid(1), ayuv.grid(2), ayuv.grid(3)}),
            (Grids{pair(1, 2), pair(128, 255), pair(136, 255), pair(96, 0)}));

  Pixels argb({pair(1, 2), pair(16, 100), pair(32, 60), pair(49, 33)}, UTIL_COLORMODE_ARGB8888);
  ASSERT_OK(zolimagemath_histogramEqualization(&argb.image));
  EXPECT_EQ((Grids{argb.grid(0), argb.grid(1), argb.grid(2), argb.grid(3)}),
            (Grids{pair(1, 2), pair(64, 255), pair(128, 240), pair(196, 132)}));

  // The block's mean luma, 48, ranks at 128 too.
  Pixels planar({Grid{2, 3, {32, 64, 64, 32, 131, 122}}}, UTIL_COLORMODE_YUV420P, 0);
  // The third row of `planar` holds the one U and one V of this 2 x 2 picture. The factor is 128 /
  // 48, so 131, which is 3 above 128, comes to 136, and 122, which is 6 below, to 112.
  ZOLIMAGE frame{planar.image.buffer, 2, 2, 3, UTIL_COLORMODE_YUV420P};
  ASSERT_OK(zolimagemath_histogramEqualization(&frame));
  EXPECT_EQ(planar.grid(), (Grid{2, 3, {128, 255, 255, 128, 136, 112}}));

  Pixels gray(pair(32, 64));
  ASSERT_OK(zolimagemath_histogramEqualization(&gray.image));
  EXPECT_EQ(gray.grid(), pair(32, 64));
}

TEST(ImageMath, ChromaSplitsAndMergesInEitherOrder) {
  constexpr uint32_t kPairs = 83;
  const Bytes pairs = Random().bytes(2 * kPairs);
  Bytes even, odd;
  for (size_t i = 0; i < pairs.size(); ++i) (i % 2 == 0 ? even : odd).push_back(pairs[i]);
  // The first byte of each pair lands in `even`, so V comes from there when it leads. Merging must
  // then restore the pairs exactly.
  for (const bool vFirst : {true, false}) {
    Bytes u(kPairs), v(kPairs), merged(pairs.size());
    (vFirst ? zolimagemath_splitInterleavedVUChroma : zolimagemath_splitInterleavedUVChroma)(pairs.data(), kPairs,
                                                                                             u.data(), v.data());
    EXPECT_EQ(u, vFirst ? odd : even);
    (vFirst ? zolimagemath_mergeInterleavedVUChroma : zolimagemath_mergeInterleavedUVChroma)(u.data(), v.data(), kPairs,
                                                                                             merged.data());
    EXPECT_EQ(merged, pairs);
  }
}

TEST(ImageChannels, WrapOnlyRecordsThatMatchTheLayout) {
  using Records = std::array<QXIMAGECHANNELS_CHANNEL, 3>;
  // The pixels are not needed, only three distinct addresses, by which a channel can be recognised
  // later.
  uint8_t data[3];
  const Records good{{{UTIL_COLORMODE_Y8, 101, 75, 104, data},
                      {UTIL_COLORMODE_U8, 51, 38, 52, data + 1},
                      {UTIL_COLORMODE_V8, 51, 38, 56, data + 2}}};
  OwnedBitmap channels;
  const auto wrap = [&](const Records& records, UTIL_COLORMODE mode = UTIL_COLORMODE_YUV420P) {
    return qximagechannels_createFromImages(101, 75, mode, records.data(), channels.receive());
  };
  // Each change breaks one rule. A row of 51 bytes would hold the 51 samples but is no multiple of
  // four, as the accepted rows are; 48 is one, but too short. The height of 75 halves to 38,
  // rounded up, so 37 is refused, as are a null pointer and U and V in the wrong order.
  for (const auto spoil : {+[](Records& r) { r[1].scanline = 51; }, +[](Records& r) { r[2].scanline = 48; },
                           +[](Records& r) { r[2].height = 37; }, +[](Records& r) { r[0].data = nullptr; },
                           +[](Records& r) { std::swap(r[1], r[2]); }}) {
    Records records = good;
    spoil(records);
    EXPECT_EQ(wrap(records), ZOLERR_BAD_ARGUMENT);
  }
  EXPECT_EQ(wrap({{{UTIL_COLORMODE_GRAY8, 101, 75, 104, data}}}, UTIL_COLORMODE_GRAY8), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(wrap({{{UTIL_COLORMODE_RGBA8888, 101, 75, 400, data}}}, UTIL_COLORMODE_RGBA8888), ZOLERR_BAD_ARGUMENT);
  EXPECT_OK(wrap({{{UTIL_COLORMODE_RGBA8888, 101, 75, 404, data}}}, UTIL_COLORMODE_RGBA8888));

  ASSERT_OK(wrap(good));
  EXPECT_EQ(qximagechannels_getNumChannels(channels.get()), 3u);
  QXIMAGECHANNELS_CHANNEL channel;
  ASSERT_OK(qximagechannels_getChannel(channels.get(), 2, &channel));
  EXPECT_EQ(std::tie(channel.colorMode, channel.width, channel.height, channel.scanline, channel.data),
            std::tuple(UTIL_COLORMODE_V8, 51, 38, 56u, data + 2));
}

TEST(ImageChannels, OwnedOnesDescribeThemselves) {
  Owned<QXIMAGECHANNELS, qximagechannels_destroy> channels;
  ASSERT_OK(qximagechannels_create(5, 3, UTIL_COLORMODE_AYUV4444, channels.receive()));
  UTIL_SIZE size{};
  UTIL_COLORMODE mode{};
  ASSERT_OK(qximagechannels_getDims(channels.get(), &size));
  ASSERT_OK(qximagechannels_getColorMode(channels.get(), &mode));
  EXPECT_EQ(std::tie(size.width, size.height, mode), std::tuple(5, 3, UTIL_COLORMODE_AYUV4444));
  // The width starts at 1, so the 0 must come from the call. This mode packs its four channels
  // into one plane: index 1 succeeds but describes an empty channel, while 4 is out of range.
  QXIMAGECHANNELS_CHANNEL channel{.width = 1};
  ASSERT_OK(qximagechannels_getChannel(channels.get(), 1, &channel));
  EXPECT_EQ(channel.width, 0);
  EXPECT_EQ(qximagechannels_getChannel(channels.get(), 4, &channel), ZOLERR_BAD_ARGUMENT);
}

}  // namespace
}  // namespace fotoquel::test
