/*
 * Checks the sharpening, colour scaling and overlay filters against results computed pixel by
 * pixel, in ARGB and in AYUV. Pictures hold alpha in channel 0, and the expected values leave it
 * as it was. The last test feeds filters bad parameters and expects the render to fail, whether or
 * not setting them was refused.
 */
#include <cmath>

#include "tests/graph/graph_fixture.h"

namespace fotoquel::test {
namespace {

TEST(Sharpen, EqualsAConvolutionWithReplicatedEdges) {
  // The left half spans all levels and drives results into the clamp; the right half stays within
  // 100 to 131, where differences are small.
  const Picture picture = drawn(70, 21, [seed = noise(70, 21)](int x, int y, int c) {
    return x < 35 ? seed.at(x, y, c) : 100 + seed.at(x, y, c) / 8;
  });
  for (const UTIL_COLORMODE mode : {kArgb, kAyuv}) {
    // Pairs a level with the weight of the centre pixel. Level 0 returns the picture before its 0
    // is used.
    for (const auto& sharpening : {std::pair{0u, 0}, {1, 24}, {2, 16}, {3, 12}, {4, 10}}) {
      const unsigned level = sharpening.first;  // Variables, not bindings, which Clang 14 cannot capture.
      const int center = sharpening.second;
      Graph graph(picture, mode);
      graph.add(IPLFCustomSharp_Construct, level);
      mha_setRenderOptions(graph.stream, 5, 3, IPL_RENDER_NORMAL);
      EXPECT_EQ(graph.render(70, 21), drawn(70, 21,
                                            [&](int x, int y, int c) -> int {
                                              if (level == 0 || c == 0 || (mode == kAyuv && c != 1))
                                                return picture.at(x, y, c);
                                              // The loop subtracts all nine pixels, so the centre
                                              // starts with one weight extra. At level 4, a pixel
                                              // of 110 among neighbours of 100 gives (1100 - 800)
                                              // / 2 = 150, and a flat patch keeps its value.
                                              int sum = (center + 1) * picture.at(x, y, c);
                                              for (int i = 0; i < 9; ++i)
                                                sum -= picture.at(std::clamp(x + i % 3 - 1, 0, 69),
                                                                  std::clamp(y + i / 3 - 1, 0, 20), c);
                                              return std::clamp(sum / (center - 8), 0, 255);
                                            }))
          << level;
    }
  }
}

TEST(Sharpen, LeavesTheMarginsOfAFittedPictureBackground) {
  Graph alone(noise(30, 40)), framed(noise(30, 40));
  // A 30 by 40 picture centred in 70 by 40 has margins of 20 columns, hence the crop from x = -20.
  // Its border must be sharpened as if the picture ended there, with no background mixed in.
  framed.add(IPLFAdjust_Construct, IPLFADJUST_PARAMS{.fit = 1, .center = 1});
  for (Graph* graph : {&alone, &framed}) graph->add(IPLFCustomSharp_Construct);
  EXPECT_EQ(framed.render(70, 40), cutOut(alone.render(30, 40), {-20, 0, 70, 40}));
}

TEST(ColorModes, ScalesRedGreenAndBlueInBothWorkingModes) {
  const Picture picture{2, 1, 4, {7, 100, 90, 200, 255, 129, 0, 77}};
  // The 5 acts as roughly a doubling: red 100 becomes 199, and 129 stops at 255. The -0.5 halves
  // blue, so 77 becomes 38.
  const IPLFCOLORMODES_PARAMS params{5.0f, 0.0f, -0.5f};
  Graph graph(picture);
  MHA_FILTER* filter = graph.add(IPLFColorModes_Construct, params);
  const Bytes expected{7, 199, 90, 100, 255, 255, 0, 38};
  EXPECT_EQ(graph.render(2, 1).bytes, expected);

  // The way through AYUV4444 and back rounds four times, and the doubled red doubles the first two errors.
  mha_getIPLFilter(filter)->modeMask = kAyuv;
  EXPECT_LE(maxDifference(graph.render().bytes, expected), 3);
}

TEST(ColorModes, LeaveEveryPixelAloneWhereNoChannelChanges) {
  const Picture picture = noise(37, 11);
  for (const UTIL_COLORMODE mode : {kArgb, kAyuv}) {
    // A change of 0.003 is under one level even at 255 (0.765), so it must count as none. In AYUV
    // that also rules out a lossy detour through RGB.
    for (const IPLFCOLORMODES_PARAMS& params : {IPLFCOLORMODES_PARAMS{}, {0.003f, -0.003f, 0.0f}}) {
      Graph graph(picture, mode);
      graph.add(IPLFColorModes_Construct, params);
      EXPECT_EQ(graph.render(37, 11), picture) << mode;
    }
  }
}

TEST(ScreenOverlay, PaintsAMaskWithinItsBuffer) {
  const Picture picture = noise(40, 12);
  // Six rows of three bytes need 18, and the buffer has 17, so the last eight mask pixels are
  // missing and must not be painted.
  Bytes bits = Random(3).bytes(3 * 6 - 1);
  UTIL_BUFFER buffer{static_cast<uint32_t>(bits.size()), bits.data()};
  const uint8_t colors[2][4] = {{128, 250, 10, 60}, {255, 30, 200, 90}};
  // The overlay gets its colours by pointer, so these words must outlive the renders. The first is
  // used in ARGB, the second in AYUV.
  auto words = std::bit_cast<std::array<uint32_t, 2>>(colors);
  for (const UTIL_COLORMODE mode : {kArgb, kAyuv}) {
    Graph graph(picture, mode);
    MHA_FILTER* overlay = graph.add(IPLFScreenOverlay_Construct);
    IPLFSCREENOVERLAY_PARAMS params{{&buffer, 24, 6, 3, UTIL_COLORMODE_COLOR1, &words[0], &words[1]}, {-5, -2}};
    ASSERT_OK(setParams(overlay, params));
    mha_setRenderOptions(graph.stream, 4, 2, IPL_RENDER_NORMAL);
    const uint8_t* color = colors[mode == kAyuv];
    EXPECT_EQ(graph.render(40, 12), drawn(40, 12, [&](int x, int y, int c) -> int {
                // The negative offset puts the mask's corner at (5, 2), and bits count from the
                // lowest in each byte. Only the running index is bounded.
                const int bit = 24 * (y - 2) + x - 5, old = picture.at(x, y, c);
                const bool set = bit >= 0 && bit < 17 * 8 && (bits[bit / 8] >> bit % 8 & 1);
                // Alpha is a share of 256, and the result rounds down: 13 blended with 10 at 128
                // is 11.5, so 11.
                return set && c != 0 ? static_cast<int>(std::floor(old + (color[c] - old) * color[0] / 256.0)) : old;
              }));
    // Extreme values are accepted and paint nothing.
    params.image.scanline = UINT32_MAX;
    params.offset = {INT32_MIN, INT32_MAX};
    ASSERT_OK(setParams(overlay, params));
    EXPECT_EQ(graph.render(), picture);
  }
}

TEST(ScreenOverlay, PaintsTheVisiblePixelsOfAPicture) {
  // Bit 5 marks a visible pixel: it is clear in 0xffdf and set in 0xfa23.
  uint8_t samples[] = {0xdf, 0xff, 0x23, 0xfa};  // Invisible white; visible red 31, green 8 and blue 3.
  UTIL_BUFFER buffer{sizeof samples, samples};
  for (const UTIL_COLORMODE mode : {kArgb, kAyuv}) {
    Picture expected = noise(3, 1);
    // The graph copies the picture, so it must be built before the expected pixel is written
    // below.
    Graph graph(expected, mode);
    graph.add(IPLFScreenOverlay_Construct, IPLFSCREENOVERLAY_PARAMS{{&buffer, 2, 1, 4, UTIL_COLORMODE_RGB565G0}});
    std::ranges::copy(mode == kArgb ? Bytes{248, 64, 24} : Bytes{114, 77, 223}, &expected.at(1, 0, 1));
    EXPECT_EQ(graph.render(3, 1), expected);
  }
}

TEST(Filters, FailARenderWithParametersThatMakeNoSense) {
  const auto check = [](IPL_CONSTRUCT* construct, auto params, ZOLERROR whenSet) {
    Graph graph(noise(8, 8));
    EXPECT_EQ(setParams(graph.add(construct), params), whenSet);
    // Even refused parameters must make the render fail, so the filter can't carry on with
    // defaults.
    graph.addSink(7, 7);
    EXPECT_EQ(mha_render(graph.stream), ZOLERR_BAD_ARGUMENT);
  };
  uint8_t byte = 0;
  UTIL_BUFFER buffer{1, &byte};
  check(IPLFCustomSharp_Construct, IPLFCUSTOMSHARP_PARAMS{5}, ZOLERR_BAD_ARGUMENT);
  check(IPLFColorModes_Construct, IPLFCOLORMODES_PARAMS{0, NAN, 0}, ZOLERR_BAD_ARGUMENT);
  for (const ZOLIMAGE& image : {ZOLIMAGE{nullptr, 1, 1, 2, UTIL_COLORMODE_RGB565G0},
                                {&buffer, 1, 1, 1, UTIL_COLORMODE_COLOR1},
                                {&buffer, 1, 1, 1, UTIL_COLORMODE_GRAY8}}) {
    check(IPLFScreenOverlay_Construct, IPLFSCREENOVERLAY_PARAMS{image}, ZOLERR_BAD_ARGUMENT);
  }
  // These three accept the value when it is set and report it only in the render.
  check(IPLFFlip_Construct, uint8_t{4}, ZOLERR_OK);
  check(IPLFRotate90_Construct, uint8_t{4}, ZOLERR_OK);
  check(IPLFAdjust_Construct, IPLFADJUST_PARAMS{.sampling = 1}, ZOLERR_OK);
}

}  // namespace
}  // namespace fotoquel::test
