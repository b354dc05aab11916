// The weights of the fusion tables, and the context that orders three exposures.
#include <array>

#include "tests/hdr/hdr_rig.h"
#include "tests/hdr/label_model.h"

namespace fotoquel::test {
namespace {

constexpr int kSide = 64;

using Lumas = std::function<uint8_t(int, int)>;

/// Views over three frames of the given luma, and a map to write weights into.
struct Three {
  explicit Three(const std::array<Lumas, 3>& lumas, int width = kSide, int height = kSide) {
    const int area = width * height;
    for (int i = 0; i < 3; ++i) {
      frames[i] = std::make_unique<Frame>(width, height);
      frames[i]->fill(
          lumas[i], [](int, int) { return uint8_t{128}; }, [](int, int) { return uint8_t{128}; });
      const ZOLIMAGE& image = *frames[i]->image();
      uint8_t* planes[] = {image.buffer->data, image.buffer->data + area, image.buffer->data + area * 5 / 4};
      const auto half = static_cast<uint32_t>(width / 2);
      const uint32_t scanlines[] = {static_cast<uint32_t>(width), half, half};
      EXPECT_OK(qxbitmaputil_initFromDataPlanar(planes, scanlines, width, height, UTIL_COLORMODE_YUV420P, &views[i]));
    }
    EXPECT_OK(qxbitmap_create(width, height, UTIL_COLORMODE_GRAY8, map.receive()));
  }

  uint8_t at(int x, int y) const { return map->planes[0].data[y * map->planes[0].scanline + x]; }

  std::unique_ptr<Frame> frames[3];
  QXIMAGEMERGE_VIEW views[3]{};
  OwnedBitmap map;
};

Plane<const uint8_t> lumaOf(const QXIMAGEMERGE_VIEW& view) { return planeOf(view, 0); }

Lumas flat(uint8_t luma) {
  return [=](int, int) { return luma; };
}

class OwnedContext {
 public:
  OwnedContext() = default;
  OwnedContext(const OwnedContext&) = delete;
  ~OwnedContext() { hdr2_destroyContext(context_); }

  void** receive() { return &context_; }
  void* get() const { return context_; }

 private:
  void* context_ = nullptr;
};

TEST(Weights, LinearWellnessAndPairMask) {
  const Lumas ramp = [](int x, int y) { return static_cast<uint8_t>(x * 4 + y % 4); };
  Three three({ramp, ramp, flat(128)});
  ASSERT_OK(hdr2_linearWellness(nullptr, &three.views[0], 0, three.map.get()));
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(three.at(x, y), 129 - std::abs(ramp(x, y) - 128)) << x << "," << y;
  }
  ASSERT_OK(hdr2_linearWellness(nullptr, &three.views[2], 2, three.map.get()));
  EXPECT_EQ(three.at(5, 5), 129);
  // Equal weights share 127.5, truncated.
  ASSERT_OK(hdr2_linearPairMask(&three.views[0], &three.views[1], three.map.get()));
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) ASSERT_EQ(three.at(x, y), 127) << x << "," << y;
  }
}

TEST(Weights, HistogramMatchWalksToTheFirstLevelThatReaches) {
  uint32_t a[256]{};
  uint32_t b[256]{};
  a[100] = 10, a[240] = 10;
  b[50] = 5, b[60] = 5, b[200] = 10;
  EXPECT_EQ(hdr2_matchHistogramLevel(a, b, 230), 61);
  EXPECT_EQ(hdr2_matchHistogramLevel(a, b, 100), 0);
  EXPECT_EQ(hdr2_matchHistogramLevel(a, b, 256), 201);
}

// The unlinear tables, read through the weights of a middle exposure whose luma is a ramp over all levels.
TEST(Context, ThreeUsefulExposuresShareTheRange) {
  // The histograms sample every fourth column and row, which see 0, 16, ..., 240 of the ramp: medians 61, 113 and
  // 201. The middle one is closest to mid grey, 113 / 201 < 0.8 and 113 / 61 >= 1.2.
  const Lumas everyLevel = [](int x, int y) { return static_cast<uint8_t>(x * 4 + y % 4); };
  Three three({flat(60), everyLevel, flat(200)});
  OwnedContext context;
  ASSERT_OK(hdr2_createContext(context.receive(), three.views));
  const auto model = [](int index, int luma) {
    switch (index) {
      case 0: return luma >= 129 ? 2 * (luma - 129) : 0;
      case 1: return luma <= 126 ? 2 * luma : luma <= 128 ? 255 : 255 - 2 * (luma - 129);
      default: return luma <= 126 ? 255 - 2 * luma : 0;
    }
  };
  for (uint32_t index = 0; index < 3; ++index) {
    ASSERT_OK(hdr2_unlinearWellness(context.get(), nullptr, index, three.map.get()));
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) ASSERT_EQ(three.at(x, y), model(index, everyLevel(x, y))) << index << ":" << x;
    }
  }
}

TEST(Context, OrdersExposuresByMedian) {
  struct Case {
    uint8_t lumas[3];
    int weights[3];  ///< At the middle exposure's luma.
    const char* why;
  };
  const Case cases[] = {
      // Medians 100, 110, 120: the brightest is closest to 128, 110 / 120 >= 0.8: dark = Y, middle = 255 - Y.
      {{99, 109, 119}, {109, 146, 0}, "no bright exposure"},
      // Medians 90, 90, 200: the first of the two darkest is the dark one; bright = 255 - Y, middle = Y.
      {{89, 89, 199}, {0, 89, 166}, "equal darkest"},
      {{199, 89, 89}, {166, 0, 89}, "equal darkest, brightest first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Three three({flat(c.lumas[0]), flat(c.lumas[1]), flat(c.lumas[2])});
    OwnedContext context;
    ASSERT_OK(hdr2_createContext(context.receive(), three.views));
    for (uint32_t index = 0; index < 3; ++index) {
      ASSERT_OK(hdr2_unlinearWellness(context.get(), nullptr, index, three.map.get()));
      EXPECT_EQ(three.at(7, 9), c.weights[index]) << index;
    }
  }
}

TEST(Context, GhostMaskNamesOneExposurePerPixel) {
  // Medians 61, 129, 201: the middle frame is the best, and where it is under the bright frame's matched level
  // (129) and the bright one is not blown out, the bright one is chosen.
  Three three({flat(60), flat(128), flat(200)});
  OwnedContext context;
  ASSERT_OK(hdr2_createContext(context.receive(), three.views));
  for (uint32_t index = 0; index < 3; ++index) {
    ASSERT_OK(hdr2_ghostSelectionMask(context.get(), nullptr, index, three.map.get()));
    EXPECT_EQ(three.at(0, 0), index == 2 ? 255 : 0) << index;
    EXPECT_EQ(three.at(kSide - 1, kSide - 1), index == 2 ? 255 : 0) << index;
  }
  EXPECT_EQ(hdr2_ghostSelectionMask(context.get(), nullptr, 3, three.map.get()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(hdr2_unlinearWellness(context.get(), nullptr, 3, three.map.get()), ZOLERR_BAD_ARGUMENT);

  // The dark frame is closest to mid grey and reaches its matched level: it is chosen.
  Three blown({flat(100), flat(240), flat(250)});
  OwnedContext second;
  ASSERT_OK(hdr2_createContext(second.receive(), blown.views));
  ASSERT_OK(hdr2_ghostSelectionMask(second.get(), nullptr, 0, blown.map.get()));
  EXPECT_EQ(blown.at(3, 3), 255);
}

/// A luma drawn from a few ranges, each with its share in percent.
struct Mixture {
  struct Part {
    int percent, low, high;
  };
  std::vector<Part> parts;

  Lumas draw(uint64_t seed) const {
    return [this, seed](int x, int y) {
      Random random(seed * 1000003u + static_cast<uint64_t>(y) * 4099u + static_cast<uint64_t>(x));
      random.next();
      int pick = random.between(0, 99);
      for (const Part& part : parts) {
        if (pick < part.percent) return static_cast<uint8_t>(random.between(part.low, part.high));
        pick -= part.percent;
      }
      return static_cast<uint8_t>(parts.back().high);
    };
  }
};

TEST(Context, LabelsFollowTheRulesOfTheExposureClosestToMidGrey) {
  constexpr int kWidth = 70, kHeight = 36;  // Six columns past the blocks of 16.
  const struct {
    const char* why;
    std::array<Mixture, 3> exposures;  ///< In the order of adding.
    int bestRank;
    int rules;  ///< That can decide for this best exposure, besides the middle.
  } cases[] = {
      // The middle one has fewer samples below 231 than the brightest below 230, so that a blown-out middle can lie
      // under its matched level, and both its tests hold.
      {"middle best, brightest added first",
       {Mixture{{{70, 150, 229}, {30, 231, 255}}}, Mixture{{{60, 10, 90}, {40, 120, 255}}},
        Mixture{{{55, 80, 120}, {45, 231, 245}}}},
       1,
       4},
      {"brightest best",
       {Mixture{{{60, 10, 50}, {40, 100, 255}}}, Mixture{{{60, 40, 100}, {40, 180, 255}}},
        Mixture{{{60, 100, 140}, {40, 231, 255}}}},
       2,
       3},
      {"darkest best, added last",
       {Mixture{{{60, 150, 180}, {40, 200, 255}}}, Mixture{{{60, 200, 229}, {40, 231, 255}}},
        Mixture{{{60, 100, 130}, {40, 140, 255}}}},
       0,
       3},
  };
  for (const auto& [why, exposures, bestRank, rules] : cases) {
    SCOPED_TRACE(why);
    Three three({exposures[0].draw(1), exposures[1].draw(2), exposures[2].draw(3)}, kWidth, kHeight);
    const LabelModel model({lumaOf(three.views[0]), lumaOf(three.views[1]), lumaOf(three.views[2])});
    EXPECT_EQ(model.bestRank, bestRank);
    for (int rule = 0; rule <= rules; ++rule) EXPECT_GT(model.decided[rule], 0) << "rule " << rule;
    OwnedContext context;
    ASSERT_OK(hdr2_createContext(context.receive(), three.views));
    for (uint32_t index = 0; index < 3; ++index) {
      ASSERT_OK(hdr2_ghostSelectionMask(context.get(), nullptr, index, three.map.get()));
      const int wanted = model.rank[index] * 0x40;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const int expected = model.labels[static_cast<size_t>(y) * kWidth + x] == wanted ? 255 : 0;
          ASSERT_EQ(three.at(x, y), expected) << "source " << index << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Context, EqualMediansHaveNoOrder) {
  Three three({flat(90), flat(90), flat(90)});
  void* context = &three;
  EXPECT_EQ(hdr2_createContext(&context, three.views), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(context, nullptr);
  hdr2_destroyContext(nullptr);
}

}  // namespace
}  // namespace fotoquel::test
