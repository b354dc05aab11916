// Three exposures fused into one picture, at full size and as a preview.
#include <algorithm>

#include "tests/hdr/hdr_rig.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;

struct Bracket {
  explicit Bracket(int width = kWidth, int height = kHeight, UTIL_COLORMODE mode = UTIL_COLORMODE_YVU420SP)
      : dark(width, height, mode), middle(width, height, mode), bright(width, height, mode) {}

  /// A fusion object over the three frames, in the order dark, middle, bright.
  OwnedHdr fusion() {
    OwnedHdr hdr;
    EXPECT_OK(qxhdr2_create(hdr.receive()));
    for (Frame* frame : {&dark, &middle, &bright}) EXPECT_OK(qxhdr2_addLDRImage(hdr.get(), frame->image()));
    return hdr;
  }

  Frame dark;
  Frame middle;
  Frame bright;
};

/// The full render of a bracket, at render size.
struct Fused {
  explicit Fused(QXHDR2* hdr, UTIL_COLORMODE mode = UTIL_COLORMODE_YUV420P) {
    EXPECT_OK(qxhdr2_getRenderSize(hdr, &size));
    frame = std::make_unique<Frame>(size.width, size.height, mode);
    result = qxhdr2_renderToImage(hdr, frame->image());
  }

  UTIL_SIZE size{};
  std::unique_ptr<Frame> frame;
  ZOLERROR result = ZOLERR_FAILED;
};

TEST(Fusion, FlatExposuresGiveTheirWeightedMean) {
  // Weights 61, 129 and 57 give 127.8, which the fixed-point sums truncate. The ghost mask chooses the brightest
  // frame in the five finest levels, and the picture is large enough for a coarser one, which blends by weight.
  constexpr int kWide = 512;
  constexpr int kHigh = 384;
  Bracket bracket(kWide, kHigh);
  bracket.dark.fillFlat(60);
  bracket.middle.fillFlat(128);
  bracket.bright.fillFlat(200);
  OwnedHdr hdr = bracket.fusion();
  Fused fused(hdr.get());
  ASSERT_OK(fused.result);
  EXPECT_EQ(fused.size.width, kWide);
  EXPECT_EQ(fused.size.height, kHigh);
  Frame& out = *fused.frame;
  for (int y = 0; y < kHigh; ++y) {
    for (int x = 0; x < kWide; ++x) ASSERT_EQ(out.y(x, y), 127) << x << "," << y;
  }
  for (int y = 0; y < kHigh / 2; ++y) {
    for (int x = 0; x < kWide / 2; ++x) {
      ASSERT_EQ(out.u(x, y), 128) << x << "," << y;
      ASSERT_EQ(out.v(x, y), 128) << x << "," << y;
    }
  }
}

TEST(Fusion, NearlyEqualExposuresKeepTheirTexture) {
  const Picture scene = test::scene(kWidth, kHeight, 3);
  Bracket bracket;
  for (Frame* frame : {&bracket.dark, &bracket.middle, &bracket.bright}) fillFromPicture(*frame, scene);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t luma = std::clamp<uint8_t>(bracket.middle.y(x, y), 1, 254);
      bracket.dark.y(x, y) = luma - 1;
      bracket.middle.y(x, y) = luma;
      bracket.bright.y(x, y) = luma + 1;
    }
  }
  OwnedHdr hdr = bracket.fusion();
  Fused fused(hdr.get());
  ASSERT_OK(fused.result);
  ASSERT_EQ(fused.size.width, kWidth);
  EXPECT_LE(maxDifference(fused.frame->luma(), bracket.middle.luma()), 2);
}

// The exposures differ in luma, as a bracket does, and agree in colour: the colour comes back as it was, also in
// the coarse levels that blend all three.
TEST(Fusion, ColourThatAllExposuresShareComesBackExactly) {
  constexpr int kWide = 512;
  constexpr int kHigh = 384;
  const auto inPatch = [](int x, int y) { return x >= 40 && x < 200 && y >= 20 && y < 120; };
  const auto patchU = [&](int x, int y) { return inPatch(x, y) ? uint8_t{90} : uint8_t{128}; };
  const auto patchV = [&](int x, int y) { return inPatch(x, y) ? uint8_t{170} : uint8_t{128}; };
  for (const int base : {40, 128}) {
    SCOPED_TRACE(base);
    Bracket bracket(kWide, kHigh);
    const int offsets[] = {-30, 0, 60};
    Frame* frames[] = {&bracket.dark, &bracket.middle, &bracket.bright};
    for (int i = 0; i < 3; ++i) {
      const int luma = base + offsets[i];
      frames[i]->fill([=](int x, int y) { return static_cast<uint8_t>(luma + (x / 8 + y / 8) % 3); }, patchU, patchV);
    }
    OwnedHdr hdr = bracket.fusion();
    Fused fused(hdr.get());
    ASSERT_OK(fused.result);
    for (int y = 0; y < kHigh / 2; ++y) {
      for (int x = 0; x < kWide / 2; ++x) {
        ASSERT_EQ(fused.frame->u(x, y), patchU(x, y)) << x << "," << y;
        ASSERT_EQ(fused.frame->v(x, y), patchV(x, y)) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace fotoquel::test

namespace fotoquel::test {
namespace {

// The camera may hand one of the exposures back as the output: every source is read before the result is written.
TEST(Fusion, RendersIntoOneOfItsExposures) {
  const Picture scene = test::scene(kWidth, kHeight, 4);
  Bracket separate;
  Bracket inPlace;
  for (Bracket* bracket : {&separate, &inPlace}) {
    const int factors[] = {120, 256, 500};
    Frame* frames[] = {&bracket->dark, &bracket->middle, &bracket->bright};
    for (int i = 0; i < 3; ++i) {
      fillFromPicture(*frames[i], scene);
      expose(*frames[i], factors[i]);
    }
  }
  OwnedHdr a = separate.fusion();
  Fused expected(a.get(), UTIL_COLORMODE_YVU420SP);
  ASSERT_OK(expected.result);
  ASSERT_EQ(expected.size.width, kWidth);
  OwnedHdr b = inPlace.fusion();
  ASSERT_OK(qxhdr2_renderToImage(b.get(), inPlace.middle.image()));
  EXPECT_EQ(inPlace.middle.bytes(), expected.frame->bytes());
}

}  // namespace
}  // namespace fotoquel::test
