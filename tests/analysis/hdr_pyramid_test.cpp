/*
 * Checks image pyramids, and the fusion of exposures built on them, against a model that works
 * sample by sample on grids. The model reduces and expands whole levels, weighs the bands of each
 * exposure into one sum per level and collapses the sums into a plane. Synthetic brackets then go
 * through the library on two roads, one accumulating exposure by exposure and one fusing them in a
 * single call over the first exposure's memory, and both must match the model exactly. Further
 * tests cover refused sizes, interleaved chroma, failed allocations and different processors.
 */
#include <deque>

#include "analysis/hdr_pyramid/fusion.h"
#include "tests/analysis/pyramid_model.h"
#include "tests/support/roads.h"

namespace fotoquel::test {
namespace {

using Line = std::vector<int>;
constexpr float c0 = 0.471041f, c1 = 0.235018f, c2 = 0.0286433f, c3 = 0.000817774f;

// Keeps the even places: 13 or 14 samples give 7, and of 14 the last is not read. Where taps fall
// off an end, a factor brings the remaining ones back to a sum of 1, such as 1 / (c0 + c1 + c2 +
// c3) = 1.35958. The line needs at least seven samples, or the second-last output reads before its
// start.
Line reduceLargeLine(const Line& s) {
  const int n = static_cast<int>(s.size() + 1) / 2;
  const int e = 2 * n - 2;
  std::vector<float> out(n);
  out[0] = (c0 * s[0] + c1 * s[1] + c2 * s[2] + c3 * s[3]) * 1.3595822f;
  out[1] = (c2 * s[0] + c1 * s[1] + c0 * s[2] + c1 * s[3] + c2 * s[4] + c3 * s[5]) * 1.0008193f;
  for (int i = 4; i <= e - 4; i += 2) {
    out[i / 2] =
        c3 * s[i - 3] + c2 * s[i - 2] + c1 * s[i - 1] + c0 * s[i] + c1 * s[i + 1] + c2 * s[i + 2] + c3 * s[i + 3];
  }
  out[n - 2] = (c2 * s[e] + c1 * s[e - 1] + c0 * s[e - 2] + c1 * s[e - 3] + c2 * s[e - 4] + c3 * s[e - 5]) * 1.0008193f;
  out[n - 1] = (c0 * s[e] + c1 * s[e - 1] + c2 * s[e - 2] + c3 * s[e - 3]) * 1.3595822f;
  Line rounded;
  for (const float value : out) rounded.push_back(static_cast<int>(value + 0.5));
  return rounded;
}

// Makes 2 * n samples from n, which must be at least 3, then cuts them to `size`, dropping the
// last for an odd side. The ends are computed in floating point, the middle in integers. The
// middle weights sum to 1022, not 1024, yet flat lines up to 256 survive: 255 gives (1022 * 255 +
// 512) >> 10 = 255.
Line expandLargeLine(const Line& s, int size, double rounding) {
  const int n = static_cast<int>(s.size());
  const auto byte = [=](float value) { return static_cast<int>(value + rounding); };
  Line out{byte((c0 * s[0] + c2 * s[1]) * 2.0012636f), byte((c1 * s[0] + c1 * s[1] + c3 * s[2]) * 2.1238017f)};
  for (int i = 1; i <= n - 3; ++i) {
    out.push_back((55 * s[i - 1] + 912 * s[i] + 55 * s[i + 1] + 512) >> 10);
    out.push_back((s[i - 1] + 510 * s[i] + 510 * s[i + 1] + s[i + 2] + 512) >> 10);
  }
  out.insert(out.end(), {byte((c0 * s[n - 2] + c2 * s[n - 1] + c2 * s[n - 3]) * 1.892765f),
                         byte((c1 * s[n - 1] + c1 * s[n - 2] + c3 * s[n - 3]) * 2.1238017f),
                         byte((c0 * s[n - 1] + c2 * s[n - 2]) * 2.0012636f), s[n - 1]});
  out.resize(size);
  return out;
}

// `large` counts levels from the top, not steps: of 7 levels with `large` at 4, the seven-tap
// kernel makes levels 4 to 6 and modelReduce() levels 1 to 3. Columns go before rows; each pass
// rounds, so swapping them could change samples.
Grids modelGaussian(const Grid& plane, int count, int large) {
  Grids levels{plane};
  for (int k = 0; k + 1 < count; ++k) {
    levels.push_back(k < count - large ? modelReduce(levels[k])
                                       : alongRows(alongColumns(levels[k], reduceLargeLine), reduceLargeLine));
  }
  return levels;
}

/// Level k of a fusion's pyramid, expanded to the size of level k - 1.
Grid expandLevel(const Grids& levels, int k) {
  const Grid& size = levels[k - 1];
  // The four coarsest levels take the large kernel, which is one step more than in the reduction:
  // of 7 levels, level 3 is made by modelReduce() but expanded by expandLargeLine(). There the
  // column pass truncates and the row pass rounds.
  if (k < static_cast<int>(levels.size()) - 4) return modelExpand(levels[k], size);
  const Grid tall = alongColumns(levels[k], [&](const Line& s) { return expandLargeLine(s, size.height, 0); });
  return alongRows(tall, [&](const Line& s) { return expandLargeLine(s, size.width, 0.5); });
}

struct Exposure {
  Grids yuv;
  Grid weight;
  Grid ghost;
};

struct Bracket {
  std::vector<Exposure> exposures;
  int textureLevels = -1;  ///< Negative for no ghost maps.
};

// The sums are in sixteenths, except those of level 0 when there are levels above it. The top is
// truncated and the levels between are rounded: a sum of 24 gives 1 at the top and 2 below it.
// Each level is clamped to a byte before it is expanded further.
Grid modelCollapse(const Grids& sums) {
  Grids work = sums;
  const int top = static_cast<int>(sums.size()) - 1;
  for (int& sample : work[top].samples) sample = clampToByte(sample / 16);
  for (int k = top - 1; k >= 0; --k) {
    const Grid expanded = expandLevel(work, k + 1);
    work[k] = tabulate(expanded, [&](int x, int y) {
      return clampToByte(expanded(x, y) + (k == 0 ? sums[k](x, y) : (sums[k](x, y) + 8) >> 4));
    });
  }
  return work[0];
}

Grid modelFusePlane(const Bracket& bracket, int plane) {
  // A chroma plane has half the sides of the weight map, so its level k goes with level k + 1 of
  // the weights.
  const int j = plane == 0 ? 0 : 1;
  const Grid& first = bracket.exposures[0].yuv[plane];
  const int count = hdrpyr_numLevelsFromSize(first.width, first.height);
  const int weightCount =
      hdrpyr_numLevelsFromSize(bracket.exposures[0].weight.width, bracket.exposures[0].weight.height);
  // Zero texture levels still give one ghost level, and too many are cut to the levels that the
  // map has.
  const int ghostLevels = bracket.textureLevels < 0 ? 0 : std::clamp(bracket.textureLevels, 1, weightCount);
  Grids sums = modelGaussian(flat({first.width, first.height}, 0), count, 0);
  Grids weightSums = sums;
  for (const Exposure& exposure : bracket.exposures) {
    Grids weights = modelGaussian(exposure.weight, weightCount, 0);
    std::copy_n(modelGaussian(exposure.ghost, weightCount, 0).begin(), ghostLevels, weights.begin());
    const Grids gaussian = modelGaussian(exposure.yuv[plane], count, 4);
    for (int k = 0; k < count; ++k) {
      const bool isTop = k == count - 1;
      const Grid band = isTop ? gaussian[k] : difference(gaussian[k], expandLevel(gaussian, k + 1));
      sums[k] = tabulate(band, [&](int x, int y) {
        const int w = weights[k + j](x, y);
        const int earlier = std::exchange(weightSums[k](x, y), weightSums[k](x, y) + w);
        const int p = 16 * w * band(x, y);
        // Below the top, level 0 is picked rather than averaged: an exposure with a weight of 128
        // or more adds its whole band, so two such exposures add two bands.
        if (!isTop && k == 0) return sums[k](x, y) + (w >= 128 ? band(x, y) : 0);
        // Adds w / 255 of the band in sixteenths, rounded: w = 255 and a band of 10 give p = 40800
        // and add (40800 + 159 + 128) >> 8 = 160. Nothing divides by the total weight later, so
        // the scale is right where the exposures' ghost weights total 255.
        if (!isTop && k + j < ghostLevels) return sums[k](x, y) + ((p + ((p + 128) >> 8) + 128) >> 8);
        // A running weighted mean, truncated at each exposure, so their order can matter. A band
        // of 10 at weight 100 gives 160; a band of 4 at weight 50 then gives (160 * 100 + 3200) /
        // 150 = 128, which stands for 8. The test for 0 avoids a division by zero where no
        // exposure has had any weight yet.
        return earlier + w == 0 ? 0 : (sums[k](x, y) * earlier + p) / (earlier + w);
      });
    }
  }
  return modelCollapse(sums);
}

// `result` lends its size and receives the picture. Unlike in fuse(), the first exposure is built
// again from the bracket.
ZOLERROR accumulate(const Bracket& bracket, Frame& result) {
  OwnedHdrPyramid sums;
  ZOL_TRY(zolhdrpyramid_create_clear(result.bitmap.width, result.bitmap.height, UTIL_COLORMODE_GRAY16,
                                     UTIL_COLORMODE_GRAY16, sums.receive()));
  for (const Exposure& exposure : bracket.exposures) {
    const Pixels ghost(exposure.ghost);
    const Pixels weight(exposure.weight);
    const Frame frame(exposure.yuv);
    ZOL_TRY(zolhdrpyramid_addLaplacianPyramid(&frame.bitmap, &weight.bitmap,
                                              bracket.textureLevels < 0 ? nullptr : &ghost.bitmap,
                                              bracket.textureLevels, sums.get()));
  }
  return zolhdrpyramid_collapse_multiScaled(sums.get(), &result.bitmap);
}

template <Grid Exposure::*Map>
void writeMapRow(const void* bracket, size_t exposure, int y, uint8_t* row) {
  const Grid& map = static_cast<const Bracket*>(bracket)->exposures[exposure].*Map;
  std::copy_n(map.samples.begin() + y * map.width, map.width, row);
}

/// Fuses in place: `result` holds the first exposure.
ZOLERROR fuse(const Bracket& bracket, Frame& result) {
  const auto planesOf = [](const Frame& frame) -> YuvPlanes<uint8_t> {
    return {planeOf(frame.planes[0].image), planeOf(frame.planes[1].image), planeOf(frame.planes[2].image)};
  };
  // The views point into the frames' pixels, and a Frame can be neither copied nor moved. A deque
  // grows at its end without relocating what it holds.
  std::deque<Frame> frames;
  std::vector<YuvPlanes<const uint8_t>> views;
  for (const Exposure& exposure : bracket.exposures) {
    const auto [y, u, v] = planesOf(views.empty() ? result : frames.emplace_back(exposure.yuv));
    views.push_back({y, u, v});
  }
  const FusionMaps maps{&bracket, writeMapRow<&Exposure::weight>,
                        bracket.textureLevels < 0 ? nullptr : writeMapRow<&Exposure::ghost>,
                        static_cast<uint32_t>(bracket.textureLevels)};
  return fuseExposures(views, maps, planesOf(result));
}

/// Three unrelated pictures, whose weights are all 0 in one corner.
Bracket bracketOf(UTIL_SIZE size, int textureLevels) {
  Bracket bracket{{}, textureLevels};
  for (int i = 0; i < 3; ++i) {
    Grids yuv = noisyFrame(size, i);
    yuv[0] = withNoise(gridOf(scene(size.width, size.height, i + 1), 2), 20, i);
    const Grid weight = noise(size, 10 + i, 0, 130 + 60 * i);
    // The ghost maps divide the picture into tiles of 11 x 7, each at 255 in exactly one exposure:
    // at (22, 7) the sum 2 + 1 is divisible by 3, so the tile belongs to exposure 0.
    bracket.exposures.push_back(
        {yuv, tabulate(size, [&](int x, int y) { return x + y < size.height / 2 ? 0 : weight(x, y); }),
         tabulate(size, [=](int x, int y) { return (x / 11 + y / 7) % 3 == i ? 255 : 0; })});
  }
  return bracket;
}

void expectFusion(const Bracket& bracket, const Grids& expected) {
  for (const auto road : {accumulate, fuse}) {
    Frame result(bracket.exposures[0].yuv);
    ASSERT_OK(road(bracket, result));
    EXPECT_EQ(result.grids(), expected) << (road == fuse ? "in one call" : "accumulated");
  }
}

// Sides are halved, rounding up, for as long as the shorter one reaches 8: 15 gives 8 and so two
// levels, while 768 comes down to 12 at the seventh. The largest sides stop at 16 levels.
TEST(BitmapPyramid, HasTheLevelsWhoseSidesReachEight) {
  for (const auto& [width, height, count] :
       {std::array{8, 8, 1}, {16, 16, 2}, {15, 100, 2}, {7, 1000, 0}, {1024, 768, 7}, {INT32_MAX, INT32_MAX, 16}}) {
    EXPECT_EQ(hdrpyr_numLevelsFromSize(width, height), static_cast<uint32_t>(count));
    EXPECT_EQ(panopyr_numLevelsFromSize(width, height), static_cast<uint32_t>(count));
  }
  OwnedBitmapPyramid pyramid;
  ASSERT_OK(qxbitmappyramid_create(50, 31, 10, UTIL_COLORMODE_GRAY16, 0, 0, pyramid.receive()));
  const Grids zeros{flat({50, 31}, 0), flat({25, 16}, 0), flat({13, 8}, 0)};
  EXPECT_EQ(gridsOf(*pyramid), zeros);
  planeOf<int16_t>(*pyramid->levels[2]).at(12, 7) = -1;
  ASSERT_OK(qxbitmappyramid_clear(pyramid.get()));
  EXPECT_EQ(gridsOf(*pyramid), zeros);
}

TEST(HdrPyramid, LevelsFollowTheKernelsAndCollapseExactly) {
  for (const UTIL_SIZE size : {UTIL_SIZE{1, 1}, {2, 5}, {3, 3}, {67, 32}, {130, 49}, {200, 26}}) {
    const Grid plane = noise(size, size.width);
    const Pixels source(plane);
    // A height of 26 is reduced to 13 and then 7, the shortest line that reduceLargeLine() can
    // take.
    const int large = size.height > 8 ? 3 : 0;
    OwnedBitmapPyramid pyramid;
    ASSERT_OK(hdrpyr_createGaussianPyramid(&source.plane, 4, large, pyramid.receive()));
    EXPECT_EQ(gridsOf(*pyramid), modelGaussian(plane, 4, large));

    Grids bands = modelGaussian(plane, 4, 0);
    // Must run from the finest level up: bands[k + 1] still has to be the Gaussian level when
    // bands[k] is taken against it.
    for (int k = 0; k < 3; ++k) bands[k] = difference(bands[k], modelExpand(bands[k + 1], bands[k]));
    ASSERT_OK(hdrpyr_createLaplacianPyramid(&source.plane, 4, pyramid.receive()));
    EXPECT_EQ(gridsOf(*pyramid), bands);
    const Pixels out(flat(size, 0));
    ASSERT_OK(hdrpyr_collapseLaplacian(pyramid.get(), &out.plane));
    EXPECT_EQ(out.grid(), plane);
  }
}

TEST(HdrPyramid, LargeKernelsKeepTheirRounding) {
  const Grid plane = noise({21, 14}, 1);
  const Pixels source(plane), reduced(flat({11, 7}, 0)), out(flat({16, 16}, 0));
  scaleDownGaussianLarge(&source.plane, &reduced.plane, Bytes(21).data());
  EXPECT_EQ(reduced.grid(), modelGaussian(plane, 2, 2)[1]);

  // A flat 15 comes out as 14 in three rows, unless multiplications and additions are fused.
  OwnedBitmapPyramid sums;
  ASSERT_OK(qxbitmappyramid_create(16, 16, 2, UTIL_COLORMODE_GRAY16, 0, 0, sums.receive()));
  sums->largeLevels = 1;
  std::fill_n(planeOf<int16_t>(*sums->levels[1]).data, 64, 16 * 15);
  // Added to 15, these extremes leave the range of a byte on either side, so they must come out as
  // 255 and 0.
  planeOf<int16_t>(*sums->levels[0]).at(0, 1) = INT16_MAX;
  planeOf<int16_t>(*sums->levels[0]).at(1, 1) = INT16_MIN;
  ASSERT_OK(hdrpyr_collapseScaledLaplacian(sums.get(), &out.plane));
  // These rows come from the floating-point end formulas of the column pass. It truncates, so a
  // product just below 15 becomes 14, and the rounding of the row pass cannot bring it back.
  Grid expected = tabulate(out.plane, [](int, int y) { return y == 0 || y == 12 || y == 14 ? 14 : 15; });
  expected(0, 1) = 255;
  expected(1, 1) = 0;
  EXPECT_EQ(out.grid(), expected);
}

TEST(HdrPyramid, RefusesWhatDoesNotFit) {
  const Pixels plane(flat({20, 12}, 0)), other(flat({20, 13}, 0));
  OwnedBitmapPyramid pyramid;
  EXPECT_EQ(hdrpyr_createGaussianPyramid(&plane.plane, 0, 0, pyramid.receive()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(hdrpyr_createLaplacianPyramid(&plane.plane, 17, pyramid.receive()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(hdrpyr_createGaussianPyramid(&plane.plane, 3, 3, pyramid.receive()), ZOLERR_BAD_ARGUMENT);
  ASSERT_OK(hdrpyr_createLaplacianPyramid(&plane.plane, 2, pyramid.receive()));
  EXPECT_EQ(hdrpyr_collapseLaplacian(pyramid.get(), &other.plane), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(hdrpyr_collapseScaledLaplacian(pyramid.get(), &plane.plane), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(hdrpyr_fillGaussianPyramid(&plane.plane, 1, pyramid.get()), ZOLERR_BAD_ARGUMENT);

  // A height of 14 leaves the chroma 7 rows, too few for even one level.
  const Bracket tiny = bracketOf({40, 14}, 5);
  Frame result(tiny.exposures[0].yuv);
  EXPECT_EQ(accumulate(tiny, result), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(fuse(tiny, result), ZOLERR_BAD_ARGUMENT);
}

TEST(Fusion, BothRoadsFollowTheModel) {
  for (const auto& [width, height, textureLevels] :
       {std::array{250, 230, 2}, {100, 58, -1}, {100, 58, 0}, {130, 66, 3}, {130, 66, 9}, {16, 28, 5}, {71, 29, 2}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height << ", " << textureLevels);
    const Bracket bracket = bracketOf({width, height}, textureLevels);
    expectFusion(bracket, {modelFusePlane(bracket, 0), modelFusePlane(bracket, 1), modelFusePlane(bracket, 2)});
  }
}

TEST(Fusion, OneExposureOfFullWeightComesBackExactly) {
  for (const UTIL_SIZE size : {UTIL_SIZE{18, 16}, {30, 30}, {630, 472}}) {
    const Grids yuv = noisyFrame(size, 1);
    // With a single exposure the running mean is 16 * w * band / w, which leaves no remainder, and
    // the collapse takes the 16 out again exactly.
    expectFusion({{{yuv, flat(size, 255), flat(size, 0)}}}, yuv);
  }
}

TEST(Fusion, ColourThatAllExposuresShareSurvivesAnyWeights) {
  constexpr UTIL_SIZE kSize{256, 256};
  const Grid u = tabulate(UTIL_SIZE{128, 128}, [](int x, int y) { return x / 32 == 1 && y / 32 == 2 ? 208 : 128; });
  for (const int weight : {21, 129}) {
    Bracket bracket{{}, 3};
    // One ghost map in three is 255, so the levels that use ghosts add the shared band once. Above
    // them, the running mean of equal values is that value at any weight: (16 * b * 21 + 16 * b *
    // 21) / 42 = 16 * b.
    for (const int ghost : {0, 255, 0}) {
      bracket.exposures.push_back({{flat(kSize, 99), u, u}, flat(kSize, weight), flat(kSize, ghost)});
    }
    expectFusion(bracket, bracket.exposures[0].yuv);
  }
}

TEST(Fusion, GivesTheSameBytesOnEveryProcessor) {
  const Bracket bracket = bracketOf({640, 480}, 5);
  Grids expected;
  // The model computes in floating point too, so it is held to what it gives on x86-64.
  expectSameOnEveryRoad("fusion-model", [&] {
    // The check below reads `expected`, so it must come after this callback has filled it. Storing
    // the samples as bytes loses nothing, as modelCollapse() ends by clamping them.
    expected = {modelFusePlane(bracket, 0), modelFusePlane(bracket, 1), modelFusePlane(bracket, 2)};
    Bytes bytes;
    for (const Grid& grid : expected) bytes.insert(bytes.end(), grid.samples.begin(), grid.samples.end());
    return bytes;
  });
  forEachVectorCopy([&](bool) { expectFusion(bracket, expected); });
}

/// Fuses over the first exposure as fuse() does, but with the chroma of every exposure and of the result interleaved,
/// V before U as the camera's frames have it; gives the planes back apart.
Grids fuseInterleaved(const Bracket& bracket) {
  const Grid& luma = bracket.exposures[0].yuv[0];
  const Grid& chroma = bracket.exposures[0].yuv[1];
  const ptrdiff_t pairRow = 2 * static_cast<ptrdiff_t>(chroma.width);
  std::vector<Bytes> lumas, pairs;
  for (const Exposure& exposure : bracket.exposures) {
    lumas.emplace_back(exposure.yuv[0].samples.begin(), exposure.yuv[0].samples.end());
    Bytes& vu = pairs.emplace_back();
    for (size_t i = 0; i < chroma.samples.size(); ++i) {
      vu.insert(vu.end(),
                {static_cast<uint8_t>(exposure.yuv[2].samples[i]), static_cast<uint8_t>(exposure.yuv[1].samples[i])});
    }
  }
  const auto planesOf = [&](size_t e) -> YuvPlanes<uint8_t> {
    return {Plane<uint8_t>{lumas[e].data(), luma.width, luma.height, luma.width},
            {pairs[e].data() + 1, chroma.width, chroma.height, pairRow, 2},
            {pairs[e].data(), chroma.width, chroma.height, pairRow, 2}};
  };
  std::vector<YuvPlanes<const uint8_t>> views;
  for (size_t e = 0; e < lumas.size(); ++e) {
    const YuvPlanes<uint8_t> planes = planesOf(e);
    views.push_back({planes[0], planes[1], planes[2]});
  }
  const FusionMaps maps{&bracket, writeMapRow<&Exposure::weight>,
                        bracket.textureLevels < 0 ? nullptr : writeMapRow<&Exposure::ghost>,
                        static_cast<uint32_t>(bracket.textureLevels)};
  EXPECT_OK(fuseExposures(views, maps, planesOf(0)));
  Grids fused{luma, chroma, chroma};
  std::ranges::copy(lumas[0], fused[0].samples.begin());
  for (size_t i = 0; i < chroma.samples.size(); ++i) {
    fused[2].samples[i] = pairs[0][2 * i];
    fused[1].samples[i] = pairs[0][2 * i + 1];
  }
  return fused;
}

// Chroma of few levels is reduced whole by the seven-tap kernel; of more, a few rows at a time.
TEST(Fusion, InterleavedChromaFusesAsPlanarChroma) {
  for (const auto& [width, height, textureLevels] :
       {std::array{300, 262, 5}, {301, 263, -1}, {258, 257, 9}, {40, 30, 2}, {71, 29, -1}, {16, 16, 1}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height << ", " << textureLevels);
    const Bracket bracket = bracketOf({width, height}, textureLevels);
    Frame planar(bracket.exposures[0].yuv);
    ASSERT_OK(fuse(bracket, planar));
    EXPECT_EQ(fuseInterleaved(bracket), planar.grids());
  }
}

TEST(Fusion, SurvivesEveryFailedAllocation) {
  const Bracket bracket = bracketOf({40, 32}, 2);
  failEachAllocation([&] {
    Frame result(bracket.exposures[0].yuv);
    const ZOLERROR outcome = fuse(bracket, result);
    // A failed fusion must leave the first exposure untouched, and a successful one must change
    // it, so both sides of the comparison have to agree.
    EXPECT_EQ(result.grids() == bracket.exposures[0].yuv, ZOL_FAILED(outcome));
    // Once the fusion succeeds, the accumulating road runs too, so that its allocations also get
    // their turn to fail.
    return ZOL_FAILED(outcome) ? outcome : accumulate(bracket, result);
  });
  failEachAllocation([&]() -> ZOLERROR {
    const Frame frame(bracket.exposures[0].yuv);
    const Pixels out(flat({20, 16}, 0));
    OwnedHdrPyramid started;
    ZOL_TRY(zolhdrpyramid_create_init(&frame.bitmap, &frame.planes[0].bitmap, started.receive()));
    ZOL_TRY(hdrpyr_collapseLaplacian(started->vSum, &out.plane));
    // Sums started from one exposure must collapse to its own plane, without the 40 x 32 luma that
    // serves as weights showing in it.
    EXPECT_EQ(out.grid(), bracket.exposures[0].yuv[2]);
    return ZOLERR_OK;
  });
}

}  // namespace
}  // namespace fotoquel::test
