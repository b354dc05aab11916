/*
 * Checks the noise reduction steps, and then whole processing paths, against plain models that
 * work sample by sample. modelFilter, modelDespike and modelDetail stand for the steps, and
 * modelDenoise chains the filter and the detail into the plane a path should give. Step tests hand
 * the library records that point into a Pixels' own memory and read the result from there. Path
 * tests go through denoise, which packs Y, U and V into a camera frame, runs one process on it and
 * unpacks it into the same grids. Those grids are overwritten, so a test that still needs its
 * input keeps a copy.
 */
#include <cmath>
#include <functional>

#include "fotoquel/analysis/noise_reduction_steps.h"
#include "tests/analysis/grid.h"

namespace fotoquel::test {
namespace {

using Line = std::vector<int>;
using Process = ZOLERROR (*)(const QXNOISEREDUCTION*, QXNOISEREDUCTION_IMAGE*);
using OwnedNrImage = Owned<QXNOISEREDUCTION_IMAGE, qxnoisereduction_destroyNRImage>;

// The record borrows the samples: `pixels` must outlive it, and a step that writes through it
// changes the Pixels, const or not.
QXNOISEREDUCTION_PLANE recordOf(const Pixels& pixels) {
  return {pixels.plane.data, pixels.plane.scanline, static_cast<uint32_t>(pixels.plane.width),
          static_cast<uint32_t>(pixels.plane.height)};
}

/// The least or the greatest of each whole window, which leaves a smaller grid.
Grid extremes(const Grid& grid, int radius, bool greatest) {
  // Output i covers inputs i to i + 2 * radius, so a line loses 2 * radius samples and its centre
  // shifts by `radius`. Rows and columns can be taken in turn because the extreme of a square is
  // the extreme of its rows' extremes.
  const auto rule = [=](const Line& line) {
    Line out;
    for (auto at = line.begin(); line.end() - at > 2 * radius; ++at) {
      out.push_back(greatest ? *std::max_element(at, at + 2 * radius + 1) : *std::min_element(at, at + 2 * radius + 1));
    }
    return out;
  };
  return alongColumns(alongRows(grid, rule), rule);
}

Grid modelFilter(const Grid& plane, int radius) {
  // Repeats the border 2 * radius deep on each side, which is what two passes of extremes take off
  // again: with a radius of 2, ten columns become 18, then 14, then 10, back in line with the
  // plane.
  const Grid padded = tabulate(UTIL_SIZE{plane.width + 4 * radius, plane.height + 4 * radius}, [&](int x, int y) {
    return plane(std::clamp(x - 2 * radius, 0, plane.width - 1), std::clamp(y - 2 * radius, 0, plane.height - 1));
  });
  // The opening removes bright details narrower than the window and the closing dark ones. A lone
  // 255 on 100 opens to 100 and closes to 255, so the rounded mean leaves (100 + 255 + 1) >> 1 =
  // 178 of it.
  const Grid opened = extremes(extremes(padded, radius, false), radius, true);
  const Grid closed = extremes(extremes(padded, radius, true), radius, false);
  return tabulate(plane, [&](int x, int y) { return (opened(x, y) + closed(x, y) + 1) >> 1; });
}

/// Spike removal as its rule reads, every sample judged on the input: one that stands out from all eight of its
/// neighbours by more than the margin takes the nearest of them.
Grid modelDespike(const Grid& input) {
  constexpr int kMargin = 32;
  Grid out = input;
  // Border samples lack some neighbours and stay as they are, so a grid with fewer than three rows
  // or columns comes back unchanged.
  for (int y = 1; y < input.height - 1; ++y) {
    for (int x = 1; x < input.width - 1; ++x) {
      int least = 255, most = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx == 0 && dy == 0) continue;
          least = std::min(least, input(x + dx, y + dy));
          most = std::max(most, input(x + dx, y + dy));
        }
      }
      // Both tests are strict: over neighbours of 100 a sample of 132 stays and 133 becomes 100.
      // They read `input` and write `out`, so a replaced sample does not influence the next one.
      if (input(x, y) > most + kMargin) out(x, y) = most;
      if (input(x, y) < least - kMargin) out(x, y) = least;
    }
  }
  return out;
}

Grid modelDetail(const Grid& a, const Grid& b, int low, int high) {
  // The ramp's gain in quarters, truncated. `high` must be greater than `low`, or this divides by
  // zero.
  const int k = 4 * high / (high - low);
  return tabulate(a, [&](int x, int y) {
    const int m = std::abs(a(x, y) - b(x, y));
    // Whole groups of 16 columns use the coarse gain and the remaining columns the exact quotient,
    // and the two can differ. For low 3 and high 10 the gain is 40 / 7 = 5, so a difference of 10
    // gives 12 - 3 = 9 in the groups and 7 * 10 / 7 = 10 in the rest.
    const int ramp = x < a.width / 16 * 16 ? m * k / 4 - low * k / 4 : (m - low) * high / (high - low);
    // Differences up to `low` vanish and those above `high` pass whole. Halving brings 255 down to
    // 127, within a signed byte; modelDenoise doubles the sum again.
    return (m <= low ? 0 : m <= high ? ramp : m) / 2 * (a(x, y) >= b(x, y) ? 1 : -1);
  });
}

Grid modelDenoise(const Grid& plane, int low, int high, bool still) {
  const Grid fine = modelFilter(plane, 2);
  // Without the second filter `coarse` equals `fine`, and the coarse detail is zero everywhere.
  const Grid coarse = still ? modelFilter(fine, 8) : fine;
  const Grid fineDetail = modelDetail(plane, fine, low, high), coarseDetail = modelDetail(fine, coarse, low, high);
  return tabulate(
      plane, [&](int x, int y) { return clampToByte(coarse(x, y) + 2 * (fineDetail(x, y) + coarseDetail(x, y))); });
}

/// Takes Y, U and V through a camera frame and back. A negative `level` leaves the handle's own.
ZOLERROR denoise(Grids& yuv, Process process, int64_t level) {
  // The frame is all of Y followed by V and U in turn, V first, hence the channel order 2, 1 both
  // here and when unpacking.
  Bytes frame(yuv[0].samples.begin(), yuv[0].samples.end());
  for (size_t i = 0; i < yuv[1].samples.size(); ++i) {
    for (const int c : {2, 1}) frame.push_back(static_cast<uint8_t>(yuv[c].samples[i]));
  }
  Owned<QXNOISEREDUCTION, qxnoisereduction_destroy> reduction;
  OwnedNrImage image;
  ZOL_TRY(qxnoisereduction_create(reduction.receive()));
  // The wider signed type leaves room for every 32-bit level, UINT32_MAX included, beside the
  // negative marker.
  if (level >= 0) ZOL_TRY(qxnoisereduction_setLevel(reduction.get(), static_cast<uint32_t>(level)));
  ZOL_TRY(qxnoisereduction_createNRImageFromYVU420SPBuffer(frame.data(), yuv[0].width, yuv[0].height, image.receive()));
  // A failure here does not return at once. The frame is written back and unpacked first, so a
  // caller can see whether a failed process touched the image.
  const ZOLERROR result = process(reduction.get(), image.get());
  ZOL_TRY(qxnoisereduction_setYVU420SPBufferFromNRImage(image.get(), frame.data()));

  auto next = frame.begin();
  for (int& sample : yuv[0].samples) sample = *next++;
  for (size_t i = 0; i < yuv[1].samples.size(); ++i) {
    for (const int c : {2, 1}) yuv[c].samples[i] = *next++;
  }
  return result;
}

Grids noisyScene(UTIL_SIZE size) {
  // Chroma has half the luma's size, rounded down, and stronger noise of its own.
  const Picture half = scene(size.width / 2, size.height / 2);
  return {withNoise(gridOf(scene(size.width, size.height), 2), 5, 1), withNoise(gridOf(half, 1), 9, 2),
          withNoise(gridOf(half, 3), 9, 3)};
}

TEST(NoiseSteps, FilterIsTheMeanOfAnOpeningAndAClosing) {
  // Three columns are far fewer than the 17 a window of radius 8 spans, so the repeated border
  // decides most of that result.
  for (const UTIL_SIZE size : {UTIL_SIZE{128, 128}, {250, 131}, {3, 97}}) {
    const Grid plane = withNoise(gridOf(scene(size.width, size.height), 1), 10, 1);
    const Pixels source(plane), dest(flat(size, 0));
    const QXNOISEREDUCTION_PLANE from = recordOf(source), to = recordOf(dest);
    for (const int radius : {2, 8}) {
      // The work buffer starts as random bytes, which shows that the filter does not count on it
      // being cleared.
      ASSERT_OK(filter(&from, &to, Random().bytes(QXNOISEREDUCTION_WORK_BYTES).data(), radius));
      EXPECT_EQ(dest.grid(), modelFilter(plane, radius)) << radius;
    }
  }
}

// Removed in place, a spike could hide its neighbour from the test or change what the neighbour becomes: the result
// must be that of judging every sample on the input, also where spikes crowd, of either sign, in every column.
TEST(NoiseSteps, SpikesAreJudgedOnTheInputAndTakeTheirNearestNeighbour) {
  // 18 x 3 has a single inner row and 40 x 2 none, so there nothing may change.
  for (const UTIL_SIZE size : {UTIL_SIZE{17, 5}, {18, 3}, {59, 20}, {40, 2}, {250, 9}}) {
    Random random(size.width);
    const Grid salted = tabulate(size, [&](int, int) {
      const int roll = random.between(0, 9);
      return roll < 2 ? 0 : roll < 4 ? 255 : random.between(90, 110);
    });
    // In the odd rows every inner sample is a spike beside spikes of the opposite sign. Each has
    // 100 above and below as its nearest neighbour value, so all of them must become 100.
    const Grid stripes = tabulate(size, [](int x, int y) { return y % 2 == 0 ? 100 : x % 2 == 0 ? 200 : 0; });
    for (const Grid& plane : {noise(size, 1, 0, 255), noise(size, 2, 200, 255), salted, stripes}) {
      const Pixels pixels(plane);
      const QXNOISEREDUCTION_PLANE record = recordOf(pixels);
      ASSERT_OK(preprocess(&record));
      EXPECT_EQ(pixels.grid(), modelDespike(plane)) << size.width << " x " << size.height;
    }
  }
}

TEST(NoiseSteps, SpikesGoAndLinesEdgesAndTextureStay) {
  const UTIL_SIZE size{40, 24};
  // Lines, edges and checks survive because each of their samples touches another of its own
  // value, if only diagonally. On the slope the spike takes its greatest neighbour, 4 * 10 + 10 =
  // 50, and not the 45 that the slope has there.
  const struct {
    const char* name;
    std::function<int(int, int)> sample;
    std::function<int(int, int)> expected;  // NULL: unchanged.
  } cases[] = {
      {"bright spike", [](int x, int y) { return x == 20 && y == 12 ? 255 : 100; }, [](int, int) { return 100; }},
      {"dark spike", [](int x, int y) { return x == 37 && y == 5 ? 0 : 100; }, [](int, int) { return 100; }},
      {"spike on a slope", [](int x, int y) { return x == 9 && y == 9 ? 250 : 4 * x + y; },
       [](int x, int y) { return x == 9 && y == 9 ? 4 * 10 + 10 : 4 * x + y; }},
      {"a spike just past the margin", [](int x, int y) { return x == 3 && y == 3 ? 133 : 100; },
       [](int, int) { return 100; }},
      {"a peak within it", [](int x, int y) { return x == 3 && y == 3 ? 132 : 100; }, nullptr},
      {"row", [](int, int y) { return y == 7 ? 160 : 100; }, nullptr},
      {"column", [](int x, int) { return x == 33 ? 40 : 100; }, nullptr},
      {"diagonal", [](int x, int y) { return x == y ? 160 : 100; }, nullptr},
      {"edge", [](int x, int y) { return x + y < 30 ? 20 : 230; }, nullptr},
      {"checks", [](int x, int y) { return (x + y) % 2 == 0 ? 30 : 220; }, nullptr},
      {"corner of a square", [](int x, int y) { return x >= 10 && y >= 10 ? 200 : 50; }, nullptr},
  };
  for (const auto& [name, sample, expected] : cases) {
    const Grid plane = tabulate(size, sample);
    const Pixels pixels(plane);
    const QXNOISEREDUCTION_PLANE record = recordOf(pixels);
    ASSERT_OK(preprocess(&record));
    EXPECT_EQ(pixels.grid(), expected ? tabulate(size, expected) : plane) << name;
  }
}

TEST(NoiseSteps, CoringHoldsForEveryDifferenceAndSaturates) {
  // Row y holds a difference of y - 255, so the 511 rows run through every value from -255 to 255.
  // The 51 columns reach both ramps, 48 in whole groups and 3 beyond.
  const Grid a = tabulate(UTIL_SIZE{51, 511}, [](int, int y) { return std::max(y - 255, 0); });
  const Grid b = tabulate(a, [](int, int y) { return std::max(255 - y, 0); });
  const Pixels first(a), second(b);
  const QXNOISEREDUCTION_PLANE sharp = recordOf(first), smooth = recordOf(second);
  for (const auto& [low, high] : {std::array{3, 10}, {11, 40}, {0, 1}, {254, 255}, {100, 255}}) {
    // The step adds to what the buffer holds, which the starting value of 5 brings out. The
    // largest difference gives 127 + 5 and must stop at 127, while the lowest sum is -122 and
    // needs no limit.
    std::vector<int8_t> detail(a.samples.size(), 5);
    ASSERT_OK(addDetailDelta(&sharp, &smooth, detail.data(), low, high));
    Line expected = modelDetail(a, b, low, high).samples;
    for (int& sample : expected) sample = std::min(sample + 5, 127);
    EXPECT_EQ(Line(detail.begin(), detail.end()), expected) << low << ", " << high;
  }
}

TEST(NoiseReduction, EveryPathFollowsTheModel) {
  // The pairs are the low and high thresholds that the level should turn into, as modelDetail
  // takes them.
  struct Case {
    Process process;
    int64_t level;
    bool still;
    std::array<int, 2> luma;  ///< Zeros when it is left alone.
    std::array<int, 2> chroma;
  };
  // 262 columns leave 6 beyond the last group of 16 and the chroma's 131 leave 3, so each plane
  // exercises both ramps.
  const Grids noisy = noisyScene({262, 256});
  for (const Case& c : {Case{qxnoisereduction_processImage, -1, true, {3, 10}, {8, 25}},
                        Case{qxnoisereduction_processImageChrominance, 5, true, {}, {7, 20}},
                        Case{qxnoisereduction_processViewfinderImage, UINT32_MAX, false, {4, 12}, {11, 40}},
                        Case{qxnoisereduction_processViewfinderImageChrominance, 0, false, {}, {3, 9}}}) {
    Grids yuv = noisy;
    ASSERT_OK(denoise(yuv, c.process, c.level));
    // Spike removal belongs to the still paths and to luma alone; chroma is compared with a model
    // that skips it.
    const Grid luma = c.still ? modelDespike(noisy[0]) : noisy[0];
    EXPECT_EQ(yuv[0], c.luma[1] == 0 ? noisy[0] : modelDenoise(luma, c.luma[0], c.luma[1], c.still)) << c.level;
    for (const int i : {1, 2}) EXPECT_EQ(yuv[i], modelDenoise(noisy[i], c.chroma[0], c.chroma[1], c.still)) << c.level;
  }
}

TEST(NoiseReduction, FlattensNoiseAndKeepsAStep) {
  // The step stands in V and the noise in U. An opening and a closing both leave a straight edge
  // where it is, so V must come back exactly.
  const Grid step = tabulate(UTIL_SIZE{128, 128}, [](int x, int) { return x < 50 ? 60 : 180; });
  Grids yuv{flat({256, 256}, 0), withNoise(flat({128, 128}, 128), 4, 1), step};
  ASSERT_OK(denoise(yuv, qxnoisereduction_processImageChrominance, 5));
  double squares = 0;
  for (const int sample : yuv[1].samples) squares += (sample - 128) * (sample - 128);
  EXPECT_LT(std::sqrt(squares / (128 * 128)), 1.0);
  EXPECT_EQ(yuv[2], step);
}

// Lines one sample wide, in every direction, are what the still road's luma keeps and a spike what it drops.
TEST(NoiseReduction, TheStillLumaKeepsLinesAndDropsALoneSpike) {
  const Grid ground = flat({256, 256}, 100);
  // A line of 160 filters to (100 + 160 + 1) >> 1 = 130, and the coarse filter takes that to 115.
  // The detail has to bring the rest back: with thresholds 3 and 10 that is 115 + 2 * (15 + 7) =
  // 159.
  const Grid lines = tabulate(ground, [](int x, int y) {
    return y == 40 || x == 200 || (x == y && x > 60 && x < 180) || (x + y == 300 && x < 150) ? 160 : 100;
  });
  Grid spiked = ground;
  spiked(120, 30) = 255;
  spiked(30, 200) = 0;
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    Grids yuv{lines, flat({128, 128}, 128), flat({128, 128}, 128)};
    ASSERT_OK(denoise(yuv, qxnoisereduction_processImage, level));
    int moved = 0;
    for (size_t i = 0; i < lines.samples.size(); ++i)
      moved = std::max(moved, std::abs(yuv[0].samples[i] - lines.samples[i]));
    EXPECT_LE(moved, 8);
    yuv = {spiked, flat({128, 128}, 128), flat({128, 128}, 128)};
    ASSERT_OK(denoise(yuv, qxnoisereduction_processImage, level));
    EXPECT_EQ(yuv[0], ground);
  }
}

TEST(NoiseReduction, ChangesNothingWhenItFails) {
  const Grids noisy = noisyScene({256, 256});
  failEachAllocation([&] {
    Grids yuv = noisy;
    const ZOLERROR result = denoise(yuv, qxnoisereduction_processImage, 5);
    // Unchanged exactly when it failed: a success that did nothing is as wrong as a failure that
    // left traces. Each run starts from a fresh copy.
    EXPECT_EQ(yuv == noisy, ZOL_FAILED(result));
    return result;
  });
  Grids yuv = noisy, low = noisyScene({256, 254}), odd = noisyScene({257, 256});
  // Equal thresholds of 4 and 4 leave a ramp of no width. The lambda captures nothing, which is
  // what lets it convert to a Process.
  const Process noRamp = [](const QXNOISEREDUCTION* reduction, QXNOISEREDUCTION_IMAGE* image) {
    return qxnoisereduction_processImage_internal(reduction, image, 4, 4, 1, 255, 1, 0, 0);
  };
  EXPECT_EQ(denoise(yuv, noRamp, 5), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(yuv, noisy);
  EXPECT_EQ(denoise(low, qxnoisereduction_processImage, 5), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(denoise(odd, qxnoisereduction_processImage, 5), ZOLERR_BAD_ARGUMENT);
}

TEST(NoiseReduction, BrightnessIsTheMeanOfASparseGrid) {
  Bytes frame(48 * 72);
  // The sample at column 46 of row 24 lies on the grid; the two 255s, at column 1 of that row and
  // at the start of row 1, lie off it. The mean runs over 48 samples, so 200 / 48 truncates to 4,
  // and counting the others would give 14.
  frame[24 * 48 + 46] = 200;
  frame[24 * 48 + 1] = frame[48] = 255;
  OwnedNrImage image;
  uint32_t brightness = 0;
  ASSERT_OK(qxnoisereduction_createNRImageFromYVU420SPBuffer(frame.data(), 48, 48, image.receive()));
  ASSERT_OK(qxnoisereduction_getBrightnessIndex(image.get(), &brightness));
  EXPECT_EQ(brightness, 200u / 48);
  ASSERT_OK(qxnoisereduction_createNRImageFromYVU420SPBuffer(frame.data(), 48, 22, image.receive()));
  EXPECT_EQ(qxnoisereduction_getBrightnessIndex(image.get(), &brightness), ZOLERR_BAD_ARGUMENT);
}

}  // namespace
}  // namespace fotoquel::test
