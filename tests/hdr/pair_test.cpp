// Two exposures blended through one mask, in each blend mode.
#include "tests/hdr/hdr_rig.h"

namespace fotoquel::test {
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kEdge = 128;

/// Two frames with one vertical edge at kEdge, so that registration finds them in place.
struct Pair {
  Pair(uint8_t leftDark, uint8_t rightDark, uint8_t leftBright, uint8_t rightBright,
       const std::function<uint8_t(int, int)>& second = nullptr)
      : first(kWidth, kHeight), other(kWidth, kHeight) {
    const auto cb = [](int, int) { return uint8_t{128}; };
    first.fill([=](int x, int) { return x < kEdge ? leftDark : rightDark; }, cb, cb);
    other.fill(
        second ? second : [=](int x, int) { return x < kEdge ? leftBright : rightBright; }, cb, cb);
    EXPECT_OK(qxhdr2_create(hdr.receive()));
    EXPECT_OK(qxhdr2_addLDRImage(hdr.get(), first.image()));
    EXPECT_OK(qxhdr2_addLDRImage(hdr.get(), other.image()));
  }

  /// The full render, which must cover both frames whole.
  std::unique_ptr<Frame> fuse() {
    UTIL_SIZE size{};
    EXPECT_OK(qxhdr2_getRenderSize(hdr.get(), &size));
    EXPECT_EQ(size.width, kWidth);
    EXPECT_EQ(size.height, kHeight);
    auto out = std::make_unique<Frame>(kWidth, kHeight);
    EXPECT_OK(qxhdr2_renderToImage(hdr.get(), out->image()));
    return out;
  }

  Frame first;
  Frame other;
  OwnedHdr hdr;
};

/// a under a share of 0, b under 255, rounded.
int mix(int a, int b, int share) { return ((255 - share) * a + share * b + 127) / 255; }

TEST(Pair, PixelBlendThroughTheThresholdMask) {
  // The mask is strength * 255 / 100 where the first exposure reaches the threshold, 0 elsewhere.
  struct Case {
    uint32_t strength;
    int left;
  };
  for (const Case& c : {Case{100, 50}, Case{50, mix(220, 50, 127)}, Case{0, 220}}) {
    SCOPED_TRACE(c.strength);
    Pair pair(220, 100, 50, 30);
    ASSERT_OK(qxhdr2_setOptions(pair.hdr.get(), 2, 0, c.strength, 0, 200));
    const std::unique_ptr<Frame> out = pair.fuse();
    for (int y = 0; y < kHeight; y += 7) {
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(out->y(x, y), x < kEdge ? c.left : 100) << x << "," << y;
    }
  }
}

// Between two flat frames every band of the mask is flat, and the band blend meets the pixel blend.
TEST(Pair, FlatFramesBlendByTheirShare) {
  struct Case {
    uint32_t blendMode, strength, threshold;
    uint8_t first, second;
    double expected;
  };
  const Case cases[] = {
      // Linear weights 61 and 57 give the share 255 * 57 / 118 = 123.
      {0, 0, 0, 60, 200, (132 * 60 + 123 * 200) / 255.0},    {1, 100, 200, 220, 50, 50},
      {1, 50, 200, 220, 50, (128 * 220 + 127 * 50) / 255.0}, {1, 100, 230, 220, 50, 220},
      {2, 50, 200, 220, 50, (128 * 220 + 127 * 50) / 255.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.blendMode << " strength " << c.strength);
    Pair pair(c.first, c.first, c.second, c.second);
    ASSERT_OK(qxhdr2_setOptions(pair.hdr.get(), c.blendMode, 0, c.strength, 0, c.threshold));
    const std::unique_ptr<Frame> out = pair.fuse();
    for (int y = 0; y < kHeight; y += 3) {
      for (int x = 0; x < kWidth; x += 3) ASSERT_NEAR(out->y(x, y), c.expected, 1) << x << "," << y;
    }
  }
}

TEST(Pair, BlurSoftensTheThresholdMask) {
  // A radius of 16 turns the step at the edge into a ramp; far from it the mask stays whole.
  Pair pair(220, 100, 50, 30);
  ASSERT_OK(qxhdr2_setOptions(pair.hdr.get(), 2, 0, 100, 16, 200));
  const std::unique_ptr<Frame> out = pair.fuse();
  // The share of the second frame, from what each side blends.
  const auto share = [&](int x) { return x < kEdge ? (220 - out->y(x, 90)) / 170.0 : (100 - out->y(x, 90)) / 70.0; };
  EXPECT_EQ(share(0), 1.0);
  EXPECT_EQ(share(kWidth - 1), 0.0);
  for (const int x : {kEdge - 2, kEdge + 1}) {
    EXPECT_GT(share(x), 0.05) << x;
    EXPECT_LT(share(x), 0.95) << x;
  }
  for (int x = 1; x < kWidth; ++x) ASSERT_LE(share(x), share(x - 1) + 0.02) << x;
}

TEST(Pair, MatchedThresholdFollowsTheSecondExposuresHistogram) {
  // Half of the first frame reaches 200; in the second, the brightest half is at 45 and above, so only the
  // left quarter passes both thresholds. Without matching, the second threshold is 0 and the whole left half passes.
  const auto second = [](int x, int) { return x < 64 ? uint8_t{50} : x < kEdge ? uint8_t{30} : uint8_t{45}; };
  for (const uint32_t matched : {0u, 1u}) {
    SCOPED_TRACE(matched);
    Pair pair(220, 100, 0, 0, second);
    ASSERT_OK(qxhdr2_setOptions(pair.hdr.get(), 2, matched, 100, 0, 200));
    const std::unique_ptr<Frame> out = pair.fuse();
    for (int x = 0; x < kWidth; ++x) {
      const int expected = x < 64 ? 50 : x < kEdge ? (matched == 1 ? 220 : 30) : 100;
      ASSERT_EQ(out->y(x, 90), expected) << x;
    }
  }
}

ZOLERROR failingPairMask(const QXIMAGEMERGE_VIEW*, const QXIMAGEMERGE_VIEW*, QXBITMAP*) { return ZOLERR_CORRUPT_DATA; }
ZOLERROR noWeight(void*, const QXIMAGEMERGE_VIEW*, uint32_t, QXBITMAP* weight) {
  QXBITMAP_PLANE plane;
  qxbitmap_getPlane(&plane, weight, 0);
  for (int y = 0; y < plane.height; ++y) std::fill_n(plane.data + y * plane.scanline, plane.width, 0);
  return ZOLERR_OK;
}
ZOLERROR someContext(void** context, const QXIMAGEMERGE_VIEW*) {
  *context = nullptr;
  return ZOLERR_OK;
}
void noContext(void*) {}

TEST(Pair, TablesOfTheCaller) {
  struct Case {
    const char* what;
    QXIMAGEMERGE_WELLNESSIF table;
    ZOLERROR result;
  };
  const Case cases[] = {
      {"the pair mask's failure is the merge's",
       {hdr2_linearWellness, nullptr, failingPairMask, nullptr, nullptr},
       ZOLERR_CORRUPT_DATA},
      {"a context serves three sources",
       {hdr2_linearWellness, nullptr, nullptr, someContext, noContext},
       ZOLERR_NOT_SUPPORTED},
      {"no weight at all keeps the first", {noWeight, nullptr, nullptr, nullptr, nullptr}, ZOLERR_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame first(64, 48);
    Frame second(64, 48);
    const auto u = [](int, int) { return uint8_t{100}; };
    const auto v = [](int, int) { return uint8_t{150}; };
    first.fill([](int x, int y) { return static_cast<uint8_t>(x * 3 + y); }, u, v);
    second.fill([](int x, int y) { return static_cast<uint8_t>(40 + x * 3 + y); }, v, u);
    OwnedMerge merge;
    ASSERT_OK(qximagemerge_create(merge.receive(), &c.table));
    ASSERT_OK(qximagemerge_addImage(merge.get(), first.image()));
    ASSERT_OK(qximagemerge_addImage(merge.get(), second.image()));
    Frame out(64, 48);
    ASSERT_EQ(qximagemerge_renderToImage(merge.get(), out.image()), c.result);
    if (c.result == ZOLERR_OK) {
      EXPECT_EQ(out.bytes(), first.bytes());
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
