/*
 * Checks where pixels and points end up when a graph flips, turns, crops and scales a picture. The
 * expected pictures come from plain array operations or from formulas over the coordinates, so the
 * block by block result is held against a separate calculation of the whole. Planar scaling uses a
 * source whose planes are ramps, so that a sample's value tells which position it was read from.
 */
#include <cmath>

#include "graph/filter_class.h"
#include "graph/graph_parts.h"
#include "tests/graph/graph_fixture.h"

namespace fotoquel::test {
namespace {

// The axes are bits: 3 mirrors both ways and 0 returns the picture as it is.
Picture flipped(const Picture& p, int axes) {
  return drawn(p.width, p.height, [&](int x, int y, int c) {
    return p.at(axes & IPLFFLIP_HORIZONTAL ? p.width - 1 - x : x, axes & IPLFFLIP_VERTICAL ? p.height - 1 - y : y, c);
  });
}

Picture turned(Picture p, int turn) {
  // Indexed by the parameter of the filter: 0 is three clockwise quarters, 1 is one, 2 is two and
  // 3 leaves the picture alone.
  constexpr int kClockwiseQuarters[] = {3, 1, 2, 0};
  for (int i = 0; i < kClockwiseQuarters[turn]; ++i) {
    // The lambda reads p through a reference, which works because the new picture is complete
    // before it is assigned. After a quarter turn of 45 by 31 pixels, the top left pixel is the
    // old bottom left one, (0, 30).
    p = drawn(p.height, p.width, [&](int x, int y, int c) { return p.at(y, p.height - 1 - x, c); });
  }
  return p;
}

UTIL_POINT sourcePoint(Graph& graph, UTIL_POINT point) {
  EXPECT_OK(mha_transformCoordinate(graph.context, graph.sink, graph.source, &point, &point));
  return point;
}

TEST(Geometry, ChainsOfFlipsTurnsAndCropsEqualArrayOperations) {
  Random random;
  for (int chain = 0; chain < 60; ++chain) {
    Picture expected = noise(45, 31);
    Graph graph(expected, chain % 2 ? kArgb : kAyuv);
    for (int link = 0; link < 4; ++link) {
      const auto value = static_cast<uint8_t>(random.between(0, 3));
      // Crops occur only in odd chains, which run in kArgb. The even ones, in kAyuv, consist of
      // flips and turns.
      const int kind = random.between(0, 1 + chain % 2);
      if (kind == 0) {
        graph.add(IPLFFlip_Construct, value);
        expected = flipped(expected, value);
      } else if (kind == 1) {
        graph.add(IPLFRotate90_Construct, value);
        expected = turned(expected, value);
      } else {
        // The rectangle may begin before the picture or reach past it, so background enters the
        // chain and is moved by later links. Braces evaluate their elements from left to right,
        // which fixes the order of the random draws.
        const UTIL_RECT rect{random.between(-6, 9), random.between(-6, 9), random.between(15, 50),
                             random.between(15, 50)};
        graph.add(IPLFCrop_Construct, rect);
        expected = cutOut(expected, rect);
      }
    }
    // Blocks range from 2 by 2 to 128 by 32 pixels, so block borders fall in different places for
    // the same operations.
    mha_setRenderOptions(graph.stream, random.between(1, 7), random.between(1, 5), IPL_RENDER_NORMAL);
    ASSERT_EQ(graph.render(expected.width, expected.height), expected) << chain;
  }
}

TEST(Geometry, FlippingBothWaysEqualsAHalfTurnWhenDecimated) {
  const Picture picture = noise(101, 75);
  // Odd sizes round up to 51 by 38. Decimation takes every second pixel from the first of the
  // mirrored picture, so column 0 is source column 100 and column 50 is source column 0.
  const Picture half = drawn(51, 38, [&](int x, int y, int c) { return picture.at(100 - 2 * x, 74 - 2 * y, c); });
  for (const auto& [construct, value] :
       {std::pair{&IPLFFlip_Construct, uint8_t{3}}, {IPLFRotate90_Construct, IPLFROTATE90_HALF}}) {
    Graph graph(picture);
    graph.add(construct, value);
    IPLFilter* watcher = mha_getIPLFilter(graph.add(IPLFBridge_Construct));
    watcher->analyzeScale = ZOLFIXED_ONE / 2;
    // The lambda below has to convert to a plain function pointer and cannot capture, so the
    // expected picture travels through the parameter block.
    watcher->paramBlock = const_cast<Picture*>(&half);
    watcher->slots.OnAnalyze = [](IPLFilter* filter, IPL_PINRECORD* in) -> ZOLERROR {
      const Picture seen{in->rect.width, in->rect.height, 4, {in->data, in->data + pixelsOf(*in).size_bytes()}};
      // Taking the pointer out leaves a null behind, by which the test sees afterwards that the
      // analysis really ran. It can run for one block only, and 51 by 38 fits into the 128 by 128
      // set below.
      EXPECT_EQ(seen, *static_cast<Picture*>(std::exchange(filter->paramBlock, nullptr)));
      return ZOLERR_OK;
    };
    mha_setRenderOptions(graph.stream, 7, 7, IPL_RENDER_NORMAL);
    graph.render(101, 75);
    EXPECT_EQ(watcher->paramBlock, nullptr);
  }
}

TEST(Geometry, PointsMapBackToTheSource) {
  Graph graph(noise(64, 48));
  MHA_FILTER* crop = graph.add(IPLFCrop_Construct, UTIL_RECT{10, 4, 40, 30});
  graph.add(IPLFFlip_Construct, IPLFFLIP_PARAMS{IPLFFLIP_HORIZONTAL});
  graph.add(IPLFRotate90_Construct, IPLFROTATE90_PARAMS{IPLFROTATE90_CLOCKWISE});
  graph.add(IPLFAdjust_Construct, kStretch);
  // The crop of 40 by 30 is 30 by 40 after the turn, so this sink enlarges it by exactly 2.
  graph.addSink(60, 80);
  // Halved to (3, 10), turned back to (10, 27), mirrored to (30, 27) and moved by the crop.
  EXPECT_EQ(sourcePoint(graph, {6, 20}), (UTIL_POINT{40, 31}));
  UTIL_POINT point{};
  // Points map upstream only; from the crop down to the sink the call is refused.
  EXPECT_EQ(mha_transformCoordinate(graph.context, crop, graph.sink, &point, &point), ZOLERR_BAD_ARGUMENT);
}

TEST(Geometry, ExtremeCropsShowOnlyBackground) {
  const Picture background = cutOut({}, {0, 0, 20, 20});
  for (IPL_CONSTRUCT* construct : {IPLFCrop_Construct, IPLFCircularCrop_Construct}) {
    // These crops lie wholly outside the picture, two of them so far out that adding offsets and
    // sizes can leave the range of int.
    for (const UTIL_RECT& rect :
         {UTIL_RECT{65536, 0, 40, 40}, {INT32_MAX, INT32_MIN, 40, 40}, {INT32_MIN, INT32_MAX, 4000, 4000}}) {
      Graph graph(noise(40, 40));
      graph.add(construct, rect);
      graph.add(IPLFAdjust_Construct, kStretch);
      // Only the middle is compared, which lies inside the ellipse of the circular crop as well.
      EXPECT_EQ(graph.render(20, 20).crop({8, 8, 4, 4}), background.crop({8, 8, 4, 4}));
    }
    Graph graph(noise(40, 40));
    // Even at a decimation of 255 this crop is more than 8 million pixels a side, and a block of
    // the small canvas needs a large part of that at once. The render must report this as lack of
    // memory.
    graph.add(construct, UTIL_RECT{0, 0, INT32_MAX, INT32_MAX});
    graph.add(IPLFAdjust_Construct, kStretch);
    graph.addSink(20, 20);
    EXPECT_EQ(mha_render(graph.stream), ZOLERR_NO_MEMORY);
  }
}

TEST(CircularCrop, ClearsWhatLiesOutsideTheEllipse) {
  const Picture picture = noise(640, 90);
  for (const UTIL_RECT& rect : {UTIL_RECT{3, 5, 10, 10}, {20, 1, 61, 85}, {1, 30, 630, 40}}) {
    Graph graph(picture, kAyuv);
    graph.add(IPLFCircularCrop_Construct, rect);
    const Picture result = graph.render(rect.width, rect.height);
    // Integer halves put the centre of a 10 by 10 crop at (5, 5): pixel (0, 5) is at distance 1
    // and cleared, while (9, 5) is at 0.8 and kept.
    const int rx = rect.width / 2, ry = rect.height / 2;
    const Picture expected = drawn(rect.width, rect.height, [&](int x, int y, int c) {
      constexpr uint8_t kClear[] = {0, 0, 128, 128};
      const double distance = std::hypot(static_cast<double>(x - rx) / rx, static_cast<double>(y - ry) / ry);
      const bool cleared = std::ranges::equal(result.crop({x, y, 1, 1}).bytes, kClear);
      // From distance 1 on a pixel must be clear, and up to 0.965 it must be the picture's. In the
      // narrow ring between, either is accepted, but not a mixture.
      return distance >= 1 || (distance > 0.965 && cleared) ? kClear[c] : picture.at(rect.x + x, rect.y + y, c);
    });
    EXPECT_EQ(result, expected) << rect.width;
  }
}

TEST(Adjust, FitsAndCentres) {
  struct Case {
    UTIL_SIZE picture, frame;
    int zoom;
    UTIL_RECT viewport;
  };
  // The first case halves 640 by 480 to 320 by 240 and leaves 80 rows, 40 above. At zoom 125 it is
  // 400 by 300, so the width is cut to the frame and 10 rows stay free above. In the frame of 246
  // rows half the margin is 3, but the viewport starts at the even row 2. The last two cases
  // reduce by 256 and enlarge by 300.
  for (const Case& c : {Case{{640, 480}, {320, 320}, 0, {0, 40, 320, 240}},
                        {{480, 640}, {320, 320}, 0, {40, 0, 240, 320}},
                        {{640, 480}, {320, 320}, 125, {0, 10, 320, 300}},
                        {{640, 480}, {320, 246}, 0, {0, 2, 320, 240}},
                        {{4096, 4096}, {16, 16}, 0, {0, 0, 16, 16}},
                        {{1, 1}, {300, 300}, 0, {0, 0, 300, 300}}}) {
    Graph graph;
    // The first byte of the colour is 0, yet the rendered pixels are expected to be opaque.
    graph.add(IPLSrcColor_Construct, IPLSRCCOLOR_PARAMS{c.picture.width, c.picture.height, {0, 200, 100, 50}});
    MHA_FILTER* adjust =
        graph.add(IPLFAdjust_Construct, IPLFADJUST_PARAMS{1, 1, c.zoom, {}, IPLFADJUST_SAMPLE_FOUR_POINTS});
    const Picture& result = graph.render(c.frame.width, c.frame.height);
    UTIL_RECT viewport;
    mha_getViewport(adjust, &viewport);
    EXPECT_EQ(viewport, c.viewport) << c.picture.width << " into " << c.frame.height;
    // Every pixel of the viewport is the colour, edges included, and every other one is untouched.
    for (int y = 0; y < c.frame.height; ++y) {
      for (int x = 0; x < c.frame.width; ++x) {
        const bool inside =
            x >= viewport.x && x < viewport.x + viewport.width && y >= viewport.y && y < viewport.y + viewport.height;
        ASSERT_EQ(result.crop({x, y, 1, 1}).bytes, inside ? (Bytes{255, 200, 100, 50}) : (Bytes{0, 0, 0, 0}))
            << x << "," << y << " of " << c.picture.width << " into " << c.frame.width << "x" << c.frame.height;
      }
    }
  }
}

TEST(Adjust, DescribesEachPlaneOfAPlanarBlock) {
  uint8_t y[8 * 3], u[4 * 3], v[4 * 3];
  IPL_PINRECORD record{.rect = {10, 20, 5, 3}};
  record.planes[0] = {8, y};
  record.planes[1] = {4, u};
  record.planes[2] = {4, v};
  // The luma width of 5 is odd, so each chroma plane has 3 columns, rounded up. Chroma keeps all 3
  // rows, as only columns are shared in this format.
  const QXBITMAP expected[] = {
      {UTIL_COLORMODE_Y8, 5, 3, {{8, y}}}, {UTIL_COLORMODE_U8, 3, 3, {{4, u}}}, {UTIL_COLORMODE_V8, 3, 3, {{4, v}}}};
  for (int plane = 0; plane < 3; ++plane) {
    QXBITMAP image{};
    ASSERT_OK(iplfAdjustGetPlaneImage(&record, plane, &image));
    EXPECT_EQ(image.colorMode, expected[plane].colorMode);
    EXPECT_EQ(image.width, expected[plane].width);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.planes[0].data, expected[plane].planes[0].data);
    EXPECT_EQ(image.planes[0].scanline, expected[plane].planes[0].scanline);
    EXPECT_EQ(image.planes[1].data, nullptr);
  }
  QXBITMAP image{};
  // Planes are numbered 0 to 2; a number on either side of that range is refused.
  EXPECT_EQ(iplfAdjustGetPlaneImage(&record, 3, &image), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(iplfAdjustGetPlaneImage(&record, -1, &image), ZOLERR_BAD_ARGUMENT);
}

TEST(Adjust, StretchesFlatColoursAndRampsFaithfully) {
  // The second channel rises by 1 a column and the third by 2 a row, up to 249 and 238, so neither
  // wraps.
  const Picture picture = drawn(250, 120, [](int x, int y, int c) { return std::array{255, x, 2 * y, 128}[c]; });
  for (const int sampling : {IPLFADJUST_SAMPLE_FOUR_POINTS, IPLFADJUST_SAMPLE_BILINEAR}) {
    for (const auto& [width, height] : {UTIL_SIZE{250, 120}, {200, 100}, {77, 41}, {333, 190}, {300, 90}}) {
      Graph graph(picture, kAyuv);
      graph.add(IPLFAdjust_Construct, IPLFADJUST_PARAMS{.sampling = sampling});
      const Picture& result = graph.render(width, height);
      const Picture ideal = drawn(width, height, [w = width, h = height](int x, int y, int c) {
        return std::array{255, x * 250 / w, 2 * y * 120 / h, 128}[c];
      });
      const int decimation = decimationOf(*mha_getIPLFilter(graph.source)->outputRecord);
      for (const auto& [channel, slope] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}}) {
        // Flat channels and the unscaled size must be exact. Elsewhere the error may reach two
        // reduced source pixels plus 2 for rounding: at decimation 2 and slope 2 that is 2 + 2 * 2
        // * 2 = 10.
        const int allowed = slope == 0 || width == 250 ? 0 : 2 + 2 * decimation * slope;
        EXPECT_LE(maxDifference(result.channel(channel).bytes, ideal.channel(channel).bytes), allowed) << width;
      }
    }
  }
}

// Steps of 1/2 and 5/4 are exact in binary.
TEST(Adjust, WeighsNeighboursAsItsSamplingModeSays) {
  struct Case {
    int size, sampling;
    double step;
  };
  const Picture picture = noise(40, 40);
  for (const Case& c :
       {Case{80, 0, 0.5}, {32, IPLFADJUST_SAMPLE_BILINEAR, 1.25}, {32, IPLFADJUST_SAMPLE_FOUR_POINTS, 1.25}}) {
    Graph graph(picture);
    graph.add(IPLFAdjust_Construct, IPLFADJUST_PARAMS{.sampling = c.sampling});
    // Blocks of 16 by 8 make the sampling position carry on across many block borders.
    mha_setRenderOptions(graph.stream, 4, 3, IPL_RENDER_NORMAL);
    const Picture expected = drawn(c.size, c.size, [&](int x, int y, int channel) {
      const auto at = [&](double u, double v) {
        // Neighbours past the last row or column repeat pixel 39.
        return picture.at(std::min<int>(u, 39), std::min<int>(v, 39), channel);
      };
      const double u = x * c.step, v = y * c.step, half = c.step / 2;
      // The four samples are half a step apart and their mean is cut to an integer. At step 1.25,
      // column 1 reads positions 1.25 and 1.875, both pixel 1, while column 2 reads 2.5 and 3.125,
      // pixels 2 and 3.
      if (c.sampling == IPLFADJUST_SAMPLE_FOUR_POINTS)
        return (at(u, v) + at(u + half, v) + at(u, v + half) + at(u + half, v + half)) / 4;
      // Enlarging divides the weight by 256 and rounds down; reducing divides by 255 and rounds to
      // nearest. Halfway from 10 to 21 the weight is 128, which gives 15.5 and so 15 in the first
      // case, 15.52 and so 16 in the second.
      const auto blend = [&](int a, int b, double position) {
        const double weight = (position - std::floor(position)) * 256;
        return static_cast<int>(c.step < 1 ? std::floor(a + (b - a) * weight / 256)
                                           : std::round(a + (b - a) * weight / 255));
      };
      // Rows are blended and rounded first, then the column. The other order could differ by the
      // intermediate rounding.
      return blend(blend(at(u, v), at(u + 1, v), u), blend(at(u, v + 1), at(u + 1, v + 1), u), v);
    });
    EXPECT_EQ(graph.render(c.size, c.size), expected) << c.sampling;
  }
}

TEST(Adjust, StaysCentredAtHighZoomAndPansToTheEdges) {
  Graph graph;
  graph.source = graph.add(IPLSrcColor_Construct, IPLSRCCOLOR_PARAMS{4000, 3000});
  MHA_FILTER* adjust = graph.add(IPLFAdjust_Construct);
  graph.addSink(800, 600);
  for (const int zoom : {10000, 20000}) {
    ASSERT_OK(setParams(adjust, IPLFADJUST_PARAMS{1, 1, zoom}));
    const UTIL_POINT center = sourcePoint(graph, {400, 300});
    EXPECT_NEAR(center.x, 2000, 9);
    EXPECT_NEAR(center.y, 1500, 9);
  }
  // Pans far out of range stop at the edges of the picture: the largest x shows its left edge and
  // the smallest y its bottom.
  ASSERT_OK(setParams(adjust, IPLFADJUST_PARAMS{1, 1, 200, {INT32_MAX, INT32_MIN}}));
  const UTIL_POINT corner = sourcePoint(graph, {0, 600});
  EXPECT_NEAR(corner.x, 0, 5);
  EXPECT_NEAR(corner.y, 3000, 5);

  // The picture is 800 pixels too wide, so a pan unit is 800 / 195 / 1024 pixels.
  ASSERT_OK(setParams(adjust, IPLFADJUST_PARAMS{1, 1, 200}));
  // 2800 units are 11.2 pixels. The call moves by 12 and rewrites the pan to the units that these
  // 12 pixels stand for, 2995, so that the caller's value agrees with the movement.
  UTIL_POINT pan{2800, 0}, delta;
  ASSERT_OK(IPLFAdjust_GetPanDelta(mha_getIPLFilter(adjust), &pan, &delta, 1));
  EXPECT_EQ(delta, (UTIL_POINT{12, 0}));
  EXPECT_EQ(pan, (UTIL_POINT{12 * 195 * 1024 / 800, 0}));
  // Centring without fitting is not accepted.
  EXPECT_EQ(setParams(adjust, IPLFADJUST_PARAMS{.center = 1}), ZOLERR_BAD_ARGUMENT);
}

/// A YUV422P source in which Y counts columns, U counts rows and V counts pairs of columns.
IPLFilter* constructPlanarRamps() {
  const auto respond = [](IPLFilter*, IPL_PINRECORD* out, IPL_PINRECORD*) -> ZOLERROR {
    for (int i = 0; i < kYuvPlanes; ++i) {
      const Plane<uint8_t> plane = planeOfBlock(*out, i);
      for (int y = 0; y < plane.height; ++y) {
        // The block's position counts luma columns, so it is shifted for chroma: a block at column
        // 32 starts the V plane at 16.
        for (int x = 0; x < plane.width; ++x)
          plane.at(x, y) = i == 1 ? out->rect.y + y : (out->rect.x >> chromaShift(i)) + x;
      }
    }
    return ZOLERR_OK;
  };
  IPLFilter* filter =
      constructFilter<IPLFilter>({.kind = IPLFILTER_SOURCE,
                                  .modeMask = IPL_MODES_ALL,
                                  .slots = {.Destruct = destructFilter<IPLFilter>, .OnRenderResponse = respond}});
  // With 200 columns and 50 rows the ramps stay below 200 and fit into a byte.
  filter->viewport = {0, 0, 200, 50};
  return filter;
}

TEST(Adjust, ScalesPlanarBlocksPlaneByPlane) {
  // The strongest reduction is 1.25, too little for the source to be decimated, so its ramps still
  // count full-size pixels and the ideal value is a plain proportion.
  for (const auto& [width, height] : {UTIL_SIZE{200, 50}, {160, 40}, {400, 100}}) {
    Graph graph;
    const IPLFilter* source = mha_getIPLFilter(graph.add(constructPlanarRamps));
    graph.add(IPLFAdjust_Construct, kStretch);
    OwnedBitmap canvas;
    ASSERT_OK(qxbitmap_create(width, height, UTIL_COLORMODE_YUV422P, canvas.receive()));
    graph.add(IPLSinkBitmap_Construct, IPLSINKBITMAP_PARAMS{*canvas, {0, 0, width, height}});
    mha_setRenderOptions(graph.stream, 5, 3, IPL_RENDER_NORMAL);
    graph.render();
    EXPECT_EQ(source->workingMode, UTIL_COLORMODE_YUV422P);
    for (int i = 0; i < kYuvPlanes; ++i) {
      const Plane<uint8_t> plane = planeOf(*canvas, i);
      for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x)
          ASSERT_NEAR(plane.at(x, y), i == 1 ? y * 50.0 / height : x * 200.0 / width, 1) << i;
      }
    }
  }
}

// Strong changes of aspect reduce the input so far that the last requests of a block row or column can fall beyond
// it. They take its edges, as the blocks that reach over the edge do, and never the background, whose chroma lies
// beyond the ramps. Planar widths are even.
TEST(Adjust, StretchesPlanarBlocksToTheirLastPixelAtAnyAspect) {
  // The sizes cluster around powers of two, where a block is just filled, missed by a pixel or
  // exceeded by one.
  constexpr int kWidths[] = {2, 4, 6, 8, 16, 18, 32, 62, 126, 128, 130, 254, 256, 258, 510, 512, 514, 1024, 4096};
  constexpr int kHeights[] = {1, 2, 3, 5, 8, 16, 17, 31, 63, 127, 128, 129, 255, 256, 257, 511, 512, 513, 1024};
  for (const int width : kWidths) {
    for (const int height : kHeights) {
      Graph graph;
      const IPLFilter* source = mha_getIPLFilter(graph.add(constructPlanarRamps));
      graph.add(IPLFAdjust_Construct, kStretch);
      OwnedBitmap canvas;
      ASSERT_OK(qxbitmap_create(width, height, UTIL_COLORMODE_YUV422P, canvas.receive()));
      graph.add(IPLSinkBitmap_Construct, IPLSINKBITMAP_PARAMS{*canvas, {0, 0, width, height}});
      graph.render();
      // Read after the render, which is what settles how far the source is reduced. The ramps
      // count reduced pixels, so this size gives their largest values.
      const UTIL_RECT reduced = source->scaledViewport;
      for (int i = 0; i < kYuvPlanes; ++i) {
        const Plane<uint8_t> plane = planeOf(*canvas, i);
        // Undecimated, U ends at 49 and V at 99, so a background chroma of 128 would show up as
        // too large.
        const double last = i == 1 ? reduced.height - 1 : (reduced.width - 1) >> chromaShift(i);
        int beyond = 0;
        for (int y = 0; y < plane.height; ++y) {
          for (int x = 0; x < plane.width; ++x) beyond += plane.at(x, y) > last;
        }
        EXPECT_EQ(beyond, 0) << width << "x" << height << " plane " << i;
      }
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
