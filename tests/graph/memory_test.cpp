/*
 * Checks the filters that read and write plain memory in many colour modes, along with the sink's
 * dithering, clipping, bounding box and pan cache. Tests render known bytes into a buffer filled
 * with one value and compare it with a result worked out pixel by pixel. Guard bytes around that
 * buffer reveal writes beyond either end. The pan tests share a window that renders once on
 * construction, so that a later pan has an earlier image to move.
 */
#include <set>

#include "tests/graph/graph_fixture.h"

namespace fotoquel::test {
namespace {

constexpr uint8_t kUntouched = 0xa5;

/// An image of any mode in tight rows, between guard bytes.
struct Canvas {
  static constexpr int kGuard = 256;
  int width, height;
  UTIL_COLORMODE mode;
  // The initializer reads width, height and mode, so this member must stay declared after them.
  // For 8 by 8 pixels of four bytes it takes 256 + 2 * 256 = 768 bytes.
  Bytes memory = Bytes(util_calcMinimumByteSize(width, height, mode) + 2 * kGuard, kUntouched);

  uint8_t* data() { return &memory[kGuard]; }
  // The sink's parameters name the stride before the data, the source's name it after. A stride of
  // 0 means tight rows in both.
  IPLSINKMEMORY_PARAMS asSink(const UTIL_RECT& area) { return {width, height, 0, data(), area, mode}; }
  IPLSINKMEMORY_PARAMS asSink() { return asSink({0, 0, width, height}); }
  IPLSRCMEMORY_PARAMS asSource() { return {width, height, data(), 0, mode}; }

  // A stray write shows only if it changes the byte: 0xa5 written into a guard goes unnoticed.
  bool guardsAreIntact() const {
    return std::count(memory.begin(), memory.begin() + kGuard, kUntouched) +
               std::count(memory.end() - kGuard, memory.end(), kUntouched) ==
           2 * kGuard;
  }
};

TEST(MemoryFilters, CarryAPictureThroughEachKindOfLayout) {
  // Grey in cells of two by two pixels loses nothing to sub-sampling, and up to a step of its levels to narrow
  // channels. GRAY4 has no level 128, which comes back as 144.
  const Picture picture =
      drawn(48, 20, [seed = noise(24, 10)](int x, int y, int c) { return c == 0 ? 255 : seed.at(x / 2, y / 2); });
  // The second value is the largest difference allowed in any byte. A five-bit channel may lose
  // its low three bits, hence 7.
  for (const auto& [mode, loss] : {std::pair{UTIL_COLORMODE_BGRA8888, 0},
                                   {UTIL_COLORMODE_RGB888, 0},
                                   {UTIL_COLORMODE_ABGR8888, 0},
                                   {UTIL_COLORMODE_A8R8G8B8, 0},
                                   {UTIL_COLORMODE_RGB565, 7},
                                   {UTIL_COLORMODE_GRAY8, 0},
                                   {UTIL_COLORMODE_GRAY4, 16},
                                   {UTIL_COLORMODE_YVU420SP, 0},
                                   {UTIL_COLORMODE_YUV420SP, 0},
                                   {UTIL_COLORMODE_YUV420P, 0},
                                   {UTIL_COLORMODE_YUV422P, 0},
                                   {UTIL_COLORMODE_YUV422_UY1VY2, 0}}) {
    Canvas canvas{48, 20, mode};
    Graph writing(picture);
    writing.add(IPLSinkMemory_Construct, canvas.asSink());
    mha_setRenderOptions(writing.stream, 4, 3, IPL_RENDER_NORMAL);
    // The stream already ends in the memory sink, so this takes the overload that adds no canvas.
    writing.render();
    Graph reading;
    reading.add(IPLSrcMemory_Construct, canvas.asSource());
    mha_setRenderOptions(reading.stream, 3, 2, IPL_RENDER_NORMAL);
    EXPECT_LE(maxDifference(reading.render(48, 20).bytes, picture.bytes), loss) << mode;
    EXPECT_TRUE(canvas.guardsAreIntact()) << mode;
  }
}

TEST(MemoryFilters, RefuseWhatTheyCannotHandle) {
  Canvas canvas{8, 8, UTIL_COLORMODE_RGB161616};
  Graph graph;
  MHA_FILTER* source = graph.add(IPLSrcMemory_Construct);
  // Stays outside the stream, as only its parameters are tried; the render below gets its sink
  // from addSink().
  MHA_FILTER* sink = graph.make(IPLSinkMemory_Construct);
  // Each entry breaks one rule: an odd width with chroma shared across columns, an odd height with
  // chroma shared across rows, a misaligned pointer, no data, rows of 15 bytes where four ARGB
  // pixels need 16, and a negative width.
  for (const IPLSRCMEMORY_PARAMS& bad : {IPLSRCMEMORY_PARAMS{7, 8, canvas.data(), 0, UTIL_COLORMODE_YUV422SP},
                                         {8, 7, canvas.data(), 0, UTIL_COLORMODE_YVU420SP},
                                         {4, 4, canvas.data() + 1, 0, kArgb},
                                         {4, 4, nullptr, 0, kArgb},
                                         {4, 4, canvas.data(), 15, kArgb},
                                         {-4, 4, canvas.data(), 0, kArgb}}) {
    EXPECT_EQ(setParams(source, bad), ZOLERR_BAD_ARGUMENT);
    EXPECT_EQ(setParams(sink, IPLSINKMEMORY_PARAMS{bad.width, bad.height, bad.stride, bad.data, {}, bad.colorMode}),
              ZOLERR_BAD_ARGUMENT);
  }
  // A side of 32768 is told apart from a zero or negative one by its error, be it a width here or
  // a height below.
  EXPECT_EQ(setParams(source, IPLSRCMEMORY_PARAMS{32768, 1, canvas.data(), 0, kArgb}), ZOLERR_UNSUPPORTED_FORMAT);
  MHA_FILTER* color = graph.make(IPLSrcColor_Construct);
  EXPECT_EQ(setParams(color, IPLSRCCOLOR_PARAMS{1, 32768}), ZOLERR_UNSUPPORTED_FORMAT);
  EXPECT_EQ(setParams(color, IPLSRCCOLOR_PARAMS{0, 100}), ZOLERR_BAD_ARGUMENT);

  // RGB161616 is accepted as a parameter and fails only in the render, with one error from the
  // source and another from the sink.
  ASSERT_OK(setParams(source, canvas.asSource()));
  graph.addSink(8, 8);
  EXPECT_EQ(mha_render(graph.stream), ZOLERR_FAILED);
  Graph writing(noise(8, 8));
  writing.add(IPLSinkMemory_Construct, canvas.asSink());
  EXPECT_EQ(mha_render(writing.stream), ZOLERR_BAD_COLORMODE);
}

TEST(MemorySource, ReadsSemiPlanar422WhereACropOrADecimationPutsIt) {
  // Luma rows of 40 bytes, then as many rows of 20 chroma pairs.
  constexpr int kWidth = 40, kHeight = 12;
  for (const auto& layout : {std::pair{UTIL_COLORMODE_YUV422SP, true}, {UTIL_COLORMODE_YVU422SP, false}}) {
    const UTIL_COLORMODE mode = layout.first;
    const bool uFirst = layout.second;
    Canvas canvas{kWidth, kHeight, mode};
    const Bytes samples = Random(mode).bytes(2 * kWidth * kHeight);
    std::ranges::copy(samples, canvas.data());
    const auto at = [&](int x, int y) {
      // Two neighbours share a pair, so x is rounded down to even. For x = 5, y = 1 the pair
      // starts at 480 + 40 + 4 = 524.
      const uint8_t* pair = &samples[kWidth * kHeight + y * kWidth + x / 2 * 2];
      return std::array<int, 4>{255, samples[y * kWidth + x], pair[uFirst ? 0 : 1], pair[uFirst ? 1 : 0]};
    };
    // The odd left edges 3 and 5 start a crop on the second pixel of a chroma pair. The last view
    // keeps the whole picture and halves it.
    for (const auto& view :
         {std::pair{UTIL_RECT{3, 1, 21, 5}, 1}, {UTIL_RECT{5, 0, 17, 7}, 1}, {UTIL_RECT{0, 0, kWidth, kHeight}, 2}}) {
      const UTIL_RECT crop = view.first;
      const int step = view.second;
      Graph graph;
      graph.add(IPLSrcMemory_Construct, canvas.asSource());
      graph.add(IPLFCrop_Construct, crop);
      if (step > 1) graph.add(IPLFAdjust_Construct, kStretch);
      // The sink's size sets the scale: 40 by 12 at step 2 gives 20 by 6, and the adjusting filter
      // stretches the picture to that.
      const int width = divideUp(crop.width, step), height = divideUp(crop.height, step);
      Canvas block{width, height, kAyuv};
      graph.add(IPLSinkMemory_Construct, block.asSink());
      ASSERT_OK(mha_render(graph.stream));
      // A halved picture takes the sample at (2x, 2y) as it is, with no averaging of neighbours,
      // although bilinear sampling is asked for.
      const Picture expected =
          drawn(width, height, [&](int x, int y, int c) { return at(crop.x + step * x, crop.y + step * y)[c]; });
      EXPECT_EQ(Bytes(block.data(), block.data() + expected.bytes.size()), expected.bytes)
          << mode << " at " << crop.x << ", step " << step;
    }
  }
}

TEST(MemorySink, DithersWhenTheModeAsksForIt) {
  std::set<Bytes> results;
  for (const UTIL_COLORMODE mode : {UTIL_COLORMODE_RGB565, UTIL_COLORMODE_RGB565_DITHERING, UTIL_COLORMODE_RGB565_FD,
                                    UTIL_COLORMODE_BGR565_DITHERING}) {
    Canvas canvas{16, 16, mode};
    Graph graph;
    // None of 35, 101 and 203 is a multiple of 4 or 8, so each falls between the levels of a five-
    // or six-bit channel and leaves an error to dither.
    graph.add(IPLSrcColor_Construct, IPLSRCCOLOR_PARAMS{16, 16, {0, 35, 101, 203}});
    graph.add(IPLSinkMemory_Construct, canvas.asSink());
    graph.render();
    // Compares the 512 bytes with themselves shifted by one two-byte pixel, which match only if
    // all 256 pixels are equal.
    const bool flat = std::equal(canvas.data(), canvas.data() + 2 * 255, canvas.data() + 2);
    EXPECT_EQ(flat, mode == UTIL_COLORMODE_RGB565);
    // insert() reports false for bytes already in the set, so the four modes must give four
    // different canvases.
    EXPECT_TRUE(results.insert(canvas.memory).second);
    graph.render();
    EXPECT_TRUE(results.contains(canvas.memory)) << "The last render's errors carry over";
  }
}

TEST(MemorySink, ClipsItsAreaToTheCanvas) {
  const Picture picture = noise(60, 60);
  // In turn: inside the canvas, over its top left, over its bottom right, wholly to its right, of
  // negative width, and at the ends of the integer range.
  for (const UTIL_RECT& area : {UTIL_RECT{5, 3, 10, 10},
                                {-7, -9, 30, 25},
                                {21, 11, 50, 50},
                                {40, 0, 5, 5},
                                {3, 3, -5, 4},
                                {INT32_MIN, INT32_MAX, 9, 9}}) {
    for (const UTIL_COLORMODE mode : {kAyuv, int{UTIL_COLORMODE_YVU420SP}, int{UTIL_COLORMODE_YUV422_Y1UY2V},
                                      int{UTIL_COLORMODE_RGB565_DITHERING}}) {
      Canvas canvas{32, 20, mode};
      Graph graph(picture, kAyuv);
      graph.add(IPLSinkMemory_Construct, canvas.asSink(area));
      mha_setRenderOptions(graph.stream, 3, 2, IPL_RENDER_NORMAL);
      graph.render();
      EXPECT_TRUE(canvas.guardsAreIntact());
      for (int i = 0; i < 32 * 20; ++i) {
        const int x = i % 32, y = i / 32;
        const bool inside = !isEmpty(intersection({x, y, 1, 1}, area));
        // The area's corner is the picture's origin: with the area at (-7, -9), canvas pixel (0,
        // 0) shows picture pixel (7, 9). The subtraction runs only for pixels inside, so INT32_MIN
        // never overflows it.
        const int luma = inside ? picture.at(x - area.x, y - area.y, 1) : kUntouched;
        // AYUV is checked at every pixel, with luma in the second of four bytes. The semi-planar
        // mode is checked in its luma plane and inside the area only; the other two modes rely on
        // the guards.
        if (mode == kAyuv || (inside && mode == UTIL_COLORMODE_YVU420SP)) {
          ASSERT_EQ(canvas.data()[mode == kAyuv ? 4 * i + 1 : i], luma) << area.x << " in mode " << mode;
        }
      }
    }
  }
}

TEST(MemorySink, LeavesThePixelsBesideItsAreaInPackedGray) {
  // Grey levels, whose forward luma is the level itself; a packed pixel takes its top bits.
  const Picture picture =
      drawn(40, 6, [seed = noise(40, 6)](int x, int y, int c) { return c == 0 ? 255 : seed.at(x, y); });
  for (const auto& [mode, bits] :
       {std::pair{UTIL_COLORMODE_GRAY1, 1}, {UTIL_COLORMODE_GRAY2, 2}, {UTIL_COLORMODE_GRAY4, 4}}) {
    // In each of the three depths, every area has an edge that falls within a byte, so the sink
    // must merge its pixels with bits already there.
    for (const UTIL_RECT& area : {UTIL_RECT{0, 0, 5, 6}, {3, 1, 10, 4}, {8, 0, 13, 6}}) {
      // The same pixels are limited in two ways: by the sink's area, which moves the picture's
      // origin, or by a bounding box on a full-size area, which leaves the origin in place.
      for (const bool boxed : {false, true}) {
        Canvas canvas{24, 6, mode};
        Graph graph(picture);
        IPLFilter* sink =
            mha_getIPLFilter(graph.add(IPLSinkMemory_Construct, canvas.asSink(boxed ? UTIL_RECT{0, 0, 24, 6} : area)));
        if (boxed) {
          ASSERT_OK(IPLSinkMemory_includeInRenderBoundingBox(sink, area.x, area.y, area.width, area.height));
        }
        mha_setRenderOptions(graph.stream, 7, 3, IPL_RENDER_NORMAL);
        graph.render();
        const int stride = (24 * bits + 7) / 8;
        for (int y = 0; y < 6; ++y) {
          for (int x = 0; x < 24; ++x) {
            // The leftmost pixel sits in the lowest bits. With two bits each, pixel 5 starts at
            // bit 10, so it is byte 1 shifted right by 2 and masked with 3.
            const int field = (canvas.data()[y * stride + x * bits / 8] >> (x * bits % 8)) & ((1 << bits) - 1);
            const bool inside = !isEmpty(intersection({x, y, 1, 1}, area));
            const int at = boxed ? x : x - area.x;
            // Inside, level 200 in two bits is 200 >> 6 = 3. Outside, the field must still hold
            // its part of 0xa5, which for pixel 5 is 1.
            const int expected = inside ? picture.at(at, boxed ? y : y - area.y, 1) >> (8 - bits)
                                        : (kUntouched >> (x * bits % 8)) & ((1 << bits) - 1);
            ASSERT_EQ(field, expected) << mode << " at (" << x << ", " << y << "), area at " << area.x << ", boxed "
                                       << boxed;
          }
        }
      }
    }
  }
}

TEST(MemorySink, DrawsOnlyItsBoundingBoxAndOnlyOnce) {
  const Picture picture = noise(40, 40);
  Graph graph(picture);
  IPLFilter* sink = graph.addSink(40, 40);
  ASSERT_OK(IPLSinkMemory_includeInRenderBoundingBox(sink, 5, 20, 3, 3));
  // Two boxes grow into the one that encloses both: x from 5 to 20 and y from 12 to 23, including
  // corners that neither covers.
  ASSERT_OK(IPLSinkMemory_includeInRenderBoundingBox(sink, 10, 12, 10, 2));
  EXPECT_EQ(graph.render(), drawn(40, 40, [&](int x, int y, int c) {
              return x >= 5 && x < 20 && y >= 12 && y < 23 ? picture.at(x, y, c) : 0;
            }));
  // The canvas is not cleared in between. The first render used up the box, so this one fills in
  // the rest.
  EXPECT_EQ(graph.render(), picture);

  // Swaps in a fresh canvas under the same sink, so the full picture below can't be left over from
  // the last render.
  graph.addSink(40, 40);
  ASSERT_OK(IPLSinkMemory_includeInRenderBoundingBox(sink, 5, 20, 3, 3));
  ASSERT_OK(IPLSinkMemory_invalidateRenderBoundingBox(sink));
  EXPECT_EQ(graph.render(), picture);
}

/// A window on a picture, which pans by moving a crop.
struct Window {
  // The body needs graph, canvas and rect, which are all initialized before it runs. Its render
  // gives the first pan an image to start from.
  explicit Window(UTIL_COLORMODE mode) : canvas{64, 48, mode} {
    crop = graph.add(IPLFCrop_Construct, rect);
    sink = mha_getIPLFilter(graph.add(IPLSinkMemory_Construct, canvas.asSink()));
    mha_setRenderOptions(graph.stream, 3, 3, IPL_RENDER_NORMAL);
    graph.render();
  }

  // The delta is how far the image moves, so the crop moves the other way: a delta of 10 takes
  // rect.x from 30 to 20 and uncovers ten columns on the left. Crop and sink must be told the same
  // distance, or the moved pixels won't fit the new ones.
  void pan(UTIL_POINT delta) {
    rect.x -= delta.x;
    rect.y -= delta.y;
    EXPECT_OK(setParams(crop, rect));
    EXPECT_OK(IPLSinkMemory_SetPanDelta(sink, delta.x, delta.y));
  }

  Graph graph{noise(120, 100), kAyuv};
  Canvas canvas;
  UTIL_RECT rect{30, 20, 64, 48};
  MHA_FILTER* crop;
  IPLFilter* sink;
};

TEST(PanCache, ShowsWhatAFullRenderShows) {
  for (const UTIL_COLORMODE mode :
       {UTIL_COLORMODE_AYUV4444, UTIL_COLORMODE_RGB888, UTIL_COLORMODE_RGB565, UTIL_COLORMODE_GRAY2,
        UTIL_COLORMODE_A8R8G8B8, UTIL_COLORMODE_YVU420SP, UTIL_COLORMODE_YUV422_UY1VY2}) {
    Window cached(mode), whole(mode);
    ASSERT_OK(IPLSinkMemory_enablePanCacheInPostRender(cached.sink));
    ASSERT_OK(IPLSinkMemory_SetPanCacheStatus(whole.sink, 0));
    // 70 exceeds the width of 64, and -64 equals it, so neither leaves anything to reuse; 47
    // leaves one row of 48. The crop also runs off the picture, to x = -35 and later y = -28.
    for (const UTIL_POINT delta :
         {UTIL_POINT{10, 0}, {0, -7}, {-13, 9}, {4, 5}, {-6, -6}, {70, 0}, {-64, 0}, {-2, 47}, {0, -40}}) {
      for (Window* window : {&cached, &whole}) {
        // A diagonal pan arrives as two deltas before a single render, and both must count.
        window->pan({delta.x, 0});
        window->pan({0, delta.y});
        window->graph.render();
      }
      ASSERT_EQ(cached.canvas.memory, whole.canvas.memory) << mode << " by " << delta.x << ", " << delta.y;
    }
    // The memory compared above includes the guards, so this covers both windows.
    EXPECT_TRUE(cached.canvas.guardsAreIntact());
  }
}

TEST(PanCache, DrawsOnlyTheUncoveredStrip) {
  Window window(kAyuv);
  // Wipes the finished image. Whatever the sink moves instead of drawing then shows up as zeros.
  std::fill_n(window.canvas.data(), 64 * 48 * 4, 0);
  window.pan({10, 0});
  window.graph.render();
  const Picture full = noise(120, 100).crop(window.rect);
  // The pan uncovers ten columns, and the sink draws one more beside them.
  const Picture expected = drawn(64, 48, [&](int x, int y, int c) { return x < 11 ? full.at(x, y, c) : 0; });
  EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), window.canvas.data()));
}

TEST(PanCache, IsInvalidAfterAnAbortedRender) {
  Window window(kAyuv);
  ASSERT_OK(IPLSinkMemory_enablePanCacheInPostRender(window.sink));
  window.pan({10, 5});
  ASSERT_OK(mha_renderBegin(window.graph.stream));
  // Six blocks leave the render unfinished, so the abort finds a canvas of old and new pixels
  // mixed.
  for (int step = 0; step < 6; ++step) ASSERT_EQ(mha_renderBlock(window.graph.stream), IPL_RENDER_MORE);
  ASSERT_OK(mha_renderAbort(window.graph.stream));
  int usable;
  ASSERT_OK(IPLSinkMemory_GetPanCacheStatus(window.sink, &usable));
  EXPECT_FALSE(usable);
  // A small pan would reuse most of that canvas if the cache still counted as valid. The crop is
  // now at (23, 15), and every pixel must be right.
  window.pan({-3, 0});
  window.graph.render();
  const Picture expected = noise(120, 100).crop(window.rect);
  EXPECT_TRUE(std::equal(expected.bytes.begin(), expected.bytes.end(), window.canvas.data()));
  // One completed render makes the cache usable again.
  ASSERT_OK(IPLSinkMemory_GetPanCacheStatus(window.sink, &usable));
  EXPECT_TRUE(usable);
}

}  // namespace
}  // namespace fotoquel::test
