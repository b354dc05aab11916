#include <functional>

#include "fotoquel/graph/scratch.h"
#include "tests/graph/graph_fixture.h"

namespace fotoquel::test {
namespace {

constexpr int kWidth = 61, kHeight = 47;

/// One filter class, set up in a graph over the noise picture, and the size of the canvas that shows all of it.
struct ClassCase {
  const char* name;
  std::function<void(Graph&)> add;
  UTIL_SIZE canvas{kWidth, kHeight};
  bool resamples = false;  ///< Its results may follow the block grid.
};

/// Renders with blocks of 2^x by 2^y pixels. After the first few blocks, scratch memory grows only when a block
/// larger than all before it comes up, which happens now and then when the input of a block follows a resampling.
Picture renderInBlocks(const ClassCase& setup, UTIL_COLORMODE mode, UTIL_POINT shifts) {
  constexpr int kWarmUpSteps = 8;
  constexpr size_t kGrowthsOfResampledInput = IPL_MEMORY_SLOTS / 2;
  Graph graph(noise(kWidth, kHeight, 7), mode);
  setup.add(graph);
  graph.addSink(setup.canvas.width, setup.canvas.height);
  mha_setRenderOptions(graph.stream, shifts.x, shifts.y, IPL_RENDER_NORMAL);
  EXPECT_OK(mha_renderBegin(graph.stream));
  ZOLERROR result = IPL_RENDER_MORE;
  for (int step = 0; step < kWarmUpSteps && result == IPL_RENDER_MORE; ++step) result = mha_renderBlock(graph.stream);
  const size_t allocations = heap.allocations;
  while (result == IPL_RENDER_MORE) result = mha_renderBlock(graph.stream);
  EXPECT_OK(result);
  EXPECT_LE(heap.allocations - allocations, setup.resamples ? kGrowthsOfResampledInput : 0)
      << setup.name << " at shifts " << shifts.x << ", " << shifts.y;
  return graph.canvas;
}

TEST(Engine, EveryClassGivesOnePictureWhateverTheBlocksAndAllocatesOnlyAtFirst) {
  static uint8_t mask[kWidth * kHeight / 8 + 1];
  std::ranges::copy(Random(5).bytes(sizeof mask), mask);
  static UTIL_BUFFER maskBuffer{sizeof mask, mask};
  static const uint8_t colors[2][4] = {{160, 250, 10, 60}, {255, 30, 200, 90}};
  static const auto words = std::bit_cast<std::array<uint32_t, 2>>(colors);
  const auto with = [](IPL_CONSTRUCT* construct, auto params) {
    return [=](Graph& graph) { graph.add(construct, params); };
  };
  const ClassCase setups[] = {
      {"bridge", with(IPLFBridge_Construct, 0)},
      {"flip", with(IPLFFlip_Construct, IPLFFLIP_PARAMS{IPLFFLIP_VERTICAL | IPLFFLIP_HORIZONTAL})},
      {"quarter turn", with(IPLFRotate90_Construct, IPLFROTATE90_PARAMS{IPLFROTATE90_CLOCKWISE}), {kHeight, kWidth}},
      {"other quarter turn",
       with(IPLFRotate90_Construct, IPLFROTATE90_PARAMS{IPLFROTATE90_COUNTERCLOCKWISE}),
       {kHeight, kWidth}},
      {"half turn", with(IPLFRotate90_Construct, IPLFROTATE90_PARAMS{IPLFROTATE90_HALF})},
      {"crop", with(IPLFCrop_Construct, IPLFCROP_PARAMS{-3, 5, 50, 45}), {50, 45}},
      {"elliptic crop", with(IPLFCircularCrop_Construct, IPLFCROP_PARAMS{4, 2, 51, 40}), {51, 40}},
      {"sharpen", with(IPLFCustomSharp_Construct, IPLFCUSTOMSHARP_PARAMS{3})},
      {"colour scaling", with(IPLFColorModes_Construct, IPLFCOLORMODES_PARAMS{0.4f, -0.3f, 0.1f})},
      {"overlay", with(IPLFScreenOverlay_Construct,
                       IPLFSCREENOVERLAY_PARAMS{{&maskBuffer, kWidth, kHeight, (kWidth + 7) / 8, UTIL_COLORMODE_COLOR1,
                                                 const_cast<uint32_t*>(&words[0]), const_cast<uint32_t*>(&words[1])}})},
      {"adjust at its own size", with(IPLFAdjust_Construct, IPLFADJUST_PARAMS{.fit = 1, .center = 1})},
      {"enlarging adjust", with(IPLFAdjust_Construct, kStretch), {150, 99}, true},
      {"reducing adjust", with(IPLFAdjust_Construct, IPLFADJUST_PARAMS{.fit = 1, .center = 1}), {23, 40}, true},
  };
  for (const ClassCase& setup : setups) {
    for (const UTIL_COLORMODE mode : {kArgb, kAyuv}) {
      const Picture expected = renderInBlocks(setup, mode, {7, 4});
      for (const UTIL_POINT shifts : {UTIL_POINT{2, 2}, {3, 3}, {1, 5}, {10, 10}}) {
        const Picture picture = renderInBlocks(setup, mode, shifts);
        if (!setup.resamples) {
          EXPECT_EQ(picture, expected) << setup.name << " at " << shifts.x << ", " << shifts.y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
