// Band buffers and scan processors.
#include "fotoquel/pixel/scan_processor.h"
#include "tests/pixel/model.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

using OwnedBand = Owned<ZOLSCANLINE, zolscanline_destroy>;
using OwnedProcessor = Owned<ZOLSCANPROC, zolscanproc_destroy>;

constexpr ORBA_COLORSPACING k400 = ORBA_COLORSPACING_YUV400;
constexpr ORBA_COLORSPACING k420 = ORBA_COLORSPACING_YUV420;
constexpr ORBA_COLORSPACING k422 = ORBA_COLORSPACING_YUV422;
constexpr ORBA_COLORSPACING k440 = ORBA_COLORSPACING_YUV440;
constexpr ORBA_COLORSPACING k444 = ORBA_COLORSPACING_YUV444;
// Read in pairs of hex digits, a component's horizontal and vertical factor: luma 4 x 1 against
// chroma 1 x 1, so one chroma sample serves four pixels across and one down.
constexpr ORBA_COLORSPACING k411 = 0x411111;
// Rows of luma in a full band. The box sizes 1, 4 and 16 used below divide it evenly, so even the
// largest leaves one row.
constexpr int kBandRows = 16;

// Takes `x` and `y` in the plane's own samples, not in pixels, and checks no bounds: in 4:2:0,
// pixel (6, 4) has its chroma at (3, 2). The reference is writable even through a const band,
// because const does not reach the memory that the plane points to.
uint8_t& sample(const ZOLSCANLINE& band, int plane, int x, int y) {
  return band.bitmap.planes[plane].data[y * band.bitmap.planes[plane].scanline + x];
}

/// Sets every sample, padding included, to `valueOf(plane, x, y)` of the first pixel that it covers.
template <class ValueOf>
void fillBand(const ZOLSCANLINE& band, ValueOf valueOf) {
  for (uint32_t plane = 0; plane < band.sampling->componentCount; ++plane) {
    const int across = band.sampling->horizontalDivisor[plane];
    const int down = band.sampling->verticalDivisor[plane];
    // The rows are rounded up, so that a divisor of 3 gives 6 rows for 16 and the last, partly
    // covered row is filled too.
    forEachPixel({0, 0, static_cast<int>(band.alignedWidth) / across, divideUp(kBandRows, down)},
                 [&](int x, int y) { sample(band, plane, x, y) = valueOf(plane, x * across, y * down); });
  }
}

// Fills the padding with noise as well, so code that reads beyond the width gets arbitrary values
// and not a convenient constant.
OwnedBand noiseBand(ORBA_COLORSPACING spacing, int width) {
  OwnedBand band;
  // EXPECT and not ASSERT, since gtest's fatal assertions return without a value and so cannot
  // stand in a function that returns one.
  EXPECT_OK(zolscanline_createYuvPlanar(spacing, width, kBandRows, 0, band.receive()));
  fillBand(*band, [random = Random(spacing)](int, int, int) mutable { return random.between(0, 255); });
  return band;
}

TEST(Band, LaysOutItsPlanesAfterTheSampling) {
  const struct {
    ORBA_COLORSPACING spacing;
    UTIL_COLORMODE mode;
    std::vector<UTIL_SIZE> planes;
  } cases[] = {
      {k420, UTIL_COLORMODE_YUV420P, {{112, 16}, {56, 8}, {56, 8}}},
      {k422, UTIL_COLORMODE_YUV422P, {{112, 16}, {56, 16}, {56, 16}}},
      {k444, UTIL_COLORMODE_YUV444P, {{112, 16}, {112, 16}, {112, 16}}},
      {k400, UTIL_COLORMODE_OTHER_YUV, {{112, 16}}},
      {k411, UTIL_COLORMODE_OTHER_YUV, {{128, 16}, {32, 16}, {32, 16}}},
      {0x12211111, UTIL_COLORMODE_OTHER_YUV, {{112, 16}, {56, 16}, {56, 16}, {112, 16}}},
      {0x011111, UTIL_COLORMODE_OTHER_YUV, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.spacing);
    OwnedBand band;
    // A width of 100 is padded to 112, a multiple of 16, but to 128 for 4:1:1, whose chroma then
    // gets 32 samples a row. The 1 asks for the second bitmap, `conversion`, which the loop below
    // checks like the first.
    ASSERT_OK(zolscanline_createYuvPlanar(c.spacing, 100, kBandRows, 1, band.receive()));
    ASSERT_EQ(band->sampling->componentCount, c.planes.size());
    for (const QXBITMAP& bitmap : {band->bitmap, band->conversion}) {
      EXPECT_EQ(std::tuple(bitmap.colorMode, bitmap.width, bitmap.height), std::tuple(c.mode, 100, kBandRows));
      // Walks the planes as one run of memory. In 4:2:0 they start at 0, 112 * 16 = 1792 and 1792
      // + 56 * 8 = 2240, and the run ends at 2688. With no planes the run stays empty, and the
      // check and the fill below touch nothing.
      uint8_t* next = bitmap.planes[0].data;
      for (size_t i = 0; i < c.planes.size(); ++i) {
        ASSERT_EQ(bitmap.planes[i].data, next);
        ASSERT_EQ(static_cast<int>(bitmap.planes[i].scanline), c.planes[i].width);
        next += c.planes[i].width * c.planes[i].height;
      }
      EXPECT_TRUE(std::all_of(bitmap.planes[0].data, next, [](uint8_t value) { return value == 128; }));
      // Clearing the first bitmap makes the check for 128 fail on the second if the two share
      // memory.
      std::fill(bitmap.planes[0].data, next, 0);
    }
  }
}

TEST(Band, CopiesAnySamplingIntoAyuv) {
  const struct {
    ORBA_COLORSPACING spacing;
    std::vector<UTIL_SIZE> pixelsPerSample;
  } cases[] = {{k400, {{1, 1}}},
               {k420, {{1, 1}, {2, 2}, {2, 2}}},
               {0x331111, {{1, 1}, {3, 3}, {3, 3}}},
               {0x112112, {{2, 2}, {1, 2}, {2, 1}}},
               {0x111100, {{1, 1}, {1, 1}}}};
  for (const auto& c : cases) {
    const OwnedBand band = noiseBand(c.spacing, 47);
    const Noise target(UTIL_COLORMODE_AYUV4444, 47, kBandRows, 4);
    zolscanline_copyScanlineToImage_yuvp_ayuv4444(&band->bitmap, band->sampling, &target.bitmap);
    forEachPixel({0, 0, 47, kBandRows}, [&](int x, int y) {
      // Opaque and neutral to begin with: a component that the sampling lacks keeps its 128, as
      // both chroma values do in 4:0:0 and the last one in 0x111100.
      Color expected{255, 128, 128, 128};
      for (size_t i = 0; i < c.pixelsPerSample.size(); ++i) {
        // Luma can be the coarse component too. In 0x112112, pixel (5, 3) takes its three values
        // from samples (2, 1), (5, 1) and (2, 3).
        expected[1 + i] = sample(*band, i, x / c.pixelsPerSample[i].width, y / c.pixelsPerSample[i].height);
      }
      ASSERT_EQ(target.at(x, y), expected) << std::hex << c.spacing;
    });
  }
}

TEST(Band, ConvertsInto420) {
  for (const ORBA_COLORSPACING spacing : {k400, k420, k422, k440, k444}) {
    const OwnedBand source = noiseBand(spacing, 20);
    OwnedBand dest;
    ASSERT_OK(zolscanline_createYuvPlanar(k420, 20, kBandRows, 0, dest.receive()));
    zolscanline_convert(source.get(), dest.get());
    forEachPixel({0, 0, 20, kBandRows},
                 [&](int x, int y) { ASSERT_EQ(sample(*dest, 0, x, y), sample(*source, 0, x, y)); });
    // The chroma that 4:2:0 should get for its sample (x, y). 4:2:2 gives up its odd rows and
    // 4:4:0 its odd columns without averaging; only 4:4:4 is averaged, over 2 x 2 samples and
    // rounded: 10, 11, 11, 11 give (43 + 2) / 4 = 11, where truncation would give 10.
    const auto chroma = [&](int plane, int x, int y) -> int {
      const auto at = [&](int i, int j) { return sample(*source, plane, i, j); };
      switch (spacing) {
        case k400: return 128;
        case k420: return at(x, y);
        case k422: return at(x, 2 * y);
        case k440: return at(2 * x, y);
        default:
          return (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4;
      }
    };
    for (const int plane : {1, 2}) {
      forEachPixel({0, 0, 10, 8}, [&](int x, int y) {
        ASSERT_EQ(sample(*dest, plane, x, y), chroma(plane, x, y)) << std::hex << spacing;
      });
    }
  }
}

TEST(BoxReduction, KeepsOddEdgesOfPlanesButReportsTheFloor) {
  const OwnedBand band = noiseBand(k444, 5);
  fillBand(*band, [](int plane, int x, int y) { return plane + 3 * x + 20 * y; });
  // Only 3 of the 16 rows count from here on, which makes both sides odd: 5 x 3.
  band->bitmap.height = 3;
  imagescanproc_downscale(&band->bitmap, band->sampling, 2);
  EXPECT_EQ(std::pair(band->bitmap.width, band->bitmap.height), std::pair(2, 1));
  // Means of plane 2, truncated: the first box is 2 + 1.5 + 10 = 13.5, so 13. Boxes on the edge
  // average only what lies inside: column 4 alone gives 2 + 12 + 10 = 24, where taking in the
  // padding at column 5 would give 25, and row 2 alone gives 43, where row 3 would raise it to 53.
  const int expected[2][3] = {{13, 19, 24}, {43, 49, 54}};
  forEachPixel({0, 0, 3, 2}, [&](int x, int y) { EXPECT_EQ(sample(*band, 2, x, y), expected[y][x]); });

  Noise pixels(UTIL_COLORMODE_AYUV4444, 3, 3);
  // The reduction writes over its own input, so the expected means need a copy taken beforehand.
  const Noise before(pixels);
  imagescanproc_downscale(&pixels.bitmap, nullptr, 2);
  const auto mean = [&](int c) {
    return (before.at(0, 0)[c] + before.at(1, 0)[c] + before.at(0, 1)[c] + before.at(1, 1)[c]) / 4;
  };
  EXPECT_EQ(pixels.at(0, 0), (Color{255, mean(1), mean(2), mean(3)}));
  // Interleaved pixels get whole boxes only: the third column makes no second pixel, and what
  // stood at (1, 0) remains.
  EXPECT_EQ(pixels.at(1, 0), before.at(1, 0));
}

TEST(BandRectangles, TileTheTargetAndSampleInsideTheirBand) {
  for (const int box : {1, 4, 16}) {
    for (int height = 1; height <= 400; ++height) {
      const int bandRows = kBandRows / box;
      // Source rows, counted after the box reduction, for one target row. With a height of 100 it
      // is 4, so target row 5 samples source row 20.
      const float step = 400.0f / static_cast<float>(height);
      int next = 0;
      for (int first = 0; first < 400; first += bandRows) {
        UTIL_RECT rect;
        // The band's position goes in as rows before the reduction, hence `first * box`, while
        // `step` counts reduced rows.
        imagescanproc_calcOutputRect(first * box, 8, box, 90, kBandRows, 80, height, step, &rect);
        // A band may fall between two sampled rows and yield an empty rectangle, whose `y` is not
        // checked. Any other rectangle must start where the last one ended, which rules out both
        // gaps and overlaps.
        ASSERT_TRUE(rect.x == 0 && rect.width == 80 && (rect.height == 0 || rect.y == next));
        for (; next < rect.y + rect.height && rect.height != 0; ++next) {
          // The row that a target row samples must lie in the band at hand, because the processor
          // sees one band at a time. For box 4 and height 100, target row 5 samples row 20, and 20
          // / 4 is band 5.
          ASSERT_EQ(static_cast<int>(static_cast<float>(next) * step) / bandRows, first / bandRows);
        }
      }
      ASSERT_EQ(next, height);
    }
  }
}

constexpr int kRampTop = 200;
// Lies above the ramps, which stay below 200, so a sample taken from outside the picture, or a
// target byte never written, stands out.
constexpr int kOutsidePicture = 255;

/// Plays a decoder whose picture's Y and Cb rise to the right and whose Cr rises downward.
ZOLERROR decodeRamps(const ZOLSCANPROC& processor, UTIL_SIZE size, ORBA_COLORSPACING spacing, int bandLimit = INT32_MAX,
                     uint32_t* scaleUsed = nullptr) {
  uint32_t scale = 0;
  // `start` gets the full size and answers with the scale that the decoder must apply itself; the
  // bands then carry the reduced picture.
  ZOL_TRY(processor.start(processor.context, size.width, size.height, 8, spacing, &scale));
  if (scaleUsed != nullptr) *scaleUsed = scale;
  // Rounded up, as a partly covered last column or row still yields a pixel: 65 rows at a scale of
  // 2 become 33.
  const int width = divideUp<int>(size.width, scale);
  const int height = divideUp<int>(size.height, scale);
  OwnedBand band;
  ZOL_TRY(zolscanline_createYuvPlanar(spacing, width, kBandRows, 0, band.receive()));
  for (; band->firstRow < height && band->firstRow / kBandRows < bandLimit; band->firstRow += kBandRows) {
    fillBand(*band, [&](int plane, int x, int y) {
      // `fillBand` counts rows from the top of the band, whereas the ramp and the limit of the
      // picture count from the top of the picture.
      y += band->firstRow;
      if (x >= width || y >= height) return kOutsidePicture;
      return plane == 2 ? kRampTop * y / height : kRampTop * x / width;
    });
    ZOL_TRY(processor.scanline(processor.context, band.get()));
  }
  // Reached after a band limit as well, so a picture cut short still ends regularly; only a failed
  // call leaves without `end`.
  return processor.end(processor.context);
}

OwnedProcessor processorFor(Noise& target) {
  // Replaces the noise by one known value, by which later checks recognise what the processor left
  // alone.
  for (Bytes& plane : target.planes) std::ranges::fill(plane, kOutsidePicture);
  OwnedProcessor processor;
  EXPECT_OK(zolbitmapscanproc_create(&target.bitmap, processor.receive()));
  return processor;
}

/// Whether a value belongs to the ramp within two target pixels of `position`, which is what shared chroma allows.
bool onRamp(int value, int position, int length) {
  constexpr int kTruncations = 5;
  // For position 10 of 64 this accepts 200 * 8 / 64 - 5 = 20 up to 200 * 12 / 64 = 37. Near the
  // end the cap at 200 applies, so that a blend with the 255 from outside the picture cannot pass
  // as ramp.
  return value >= kRampTop * (position - 2) / length - kTruncations &&
         value <= std::min(kRampTop * (position + 2) / length, kRampTop);
}

TEST(ImageScanProcessor, ReducesTheWholePictureIntoTheWholeTarget) {
  constexpr UTIL_COLORMODE kAyuv = UTIL_COLORMODE_AYUV4444;
  constexpr UTIL_COLORMODE kPlanar = UTIL_COLORMODE_YUV420P;
  // `scale` is what `start` must ask of the decoder. The less reduced side limits it: 40000 to
  // 1000 would allow much, but 10 rows to 9 allow nothing, so 1.
  const struct {
    UTIL_SIZE source, target;
    UTIL_COLORMODE mode;
    uint32_t scale;
  } cases[] = {
      {{37, 21}, {37, 21}, kAyuv, 1},       {{2, 2}, {1, 1}, kAyuv, 4},           {{400, 300}, {64, 48}, kAyuv, 4},
      {{4000, 3000}, {250, 188}, kAyuv, 8}, {{4000, 3000}, {63, 47}, kAyuv, 8},   {{4000, 3000}, {32, 24}, kAyuv, 8},
      {{4000, 3000}, {15, 11}, kAyuv, 8},   {{4000, 3000}, {100, 37}, kAyuv, 8},  {{40000, 10}, {1000, 9}, kAyuv, 1},
      {{38, 22}, {38, 22}, kPlanar, 1},     {{37, 21}, {38, 22}, kPlanar, 1},     {{1, 1}, {2, 2}, kPlanar, 2},
      {{4000, 3000}, {64, 48}, kPlanar, 8}, {{4000, 2900}, {32, 24}, kPlanar, 8},
  };
  for (const auto& c : cases) {
    Noise target(c.mode, c.target.width, c.target.height, 4);
    const OwnedProcessor processor = processorFor(target);
    for (const ORBA_COLORSPACING spacing : {k420, k422, k444, k440}) {
      SCOPED_TRACE(testing::Message() << c.target.width << " x " << c.target.height << " from " << std::hex << spacing);
      // The processor is started anew for the next sampling, and without this refill the picture
      // left by the previous one could hide pixels that were not written.
      for (Bytes& plane : target.planes) std::ranges::fill(plane, kOutsidePicture);
      uint32_t scale = 0;
      ASSERT_OK(decodeRamps(*processor, c.source, spacing, INT32_MAX, &scale));
      EXPECT_EQ(scale, c.scale);
      // Counted and checked once, so a broken case gives one failure and not one for each of up to
      // 47000 pixels.
      int wrong = 0;
      forEachPixel({0, 0, c.target.width, c.target.height}, [&](int x, int y) {
        const auto [a, luma, u, v] = target.at(x, y);
        wrong += !onRamp(luma, x, c.target.width) || !onRamp(u, x, c.target.width) || !onRamp(v, y, c.target.height);
      });
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(ImageScanProcessor, GivesEachModeThePictureOfAyuvAndGrayWhereItEndsEarly) {
  const struct {
    UTIL_COLORMODE mode;
    Bits bits;
  } targets[] = {{UTIL_COLORMODE_ARGB8888, kArgb}, {UTIL_COLORMODE_BGRA8888, kBgra}, {UTIL_COLORMODE_RGBA8888, kRgba}};
  // A floor of 65 / 2 would take the second band for the last.
  for (const UTIL_SIZE size : {UTIL_SIZE{20, 33}, {17, 29}}) {
    for (const ORBA_COLORSPACING spacing : {k420, k422, k444, k400}) {
      const auto decode = [&](UTIL_COLORMODE mode, int bands) {
        Noise target(mode, size.width, size.height);
        // The temporary processor lives until the end of this statement, thus through the whole
        // decode.
        EXPECT_OK(decodeRamps(*processorFor(target), {40, 65}, spacing, bands));
        return target;
      };
      const Noise ayuv = decode(UTIL_COLORMODE_AYUV4444, 1);
      // Target rows that the first band covers. The decoder delivers 33 rows, so a height of 33
      // takes 16 of them as they are; at 29 the step is 33 / 29, row 14 samples row 15, and row 15
      // samples row 17 of the next band.
      const int delivered = size.height == 33 ? 16 : 15;
      EXPECT_NE(ayuv.at(0, delivered - 1), (Color{255, 127, 128, 128}));
      EXPECT_EQ(ayuv.at(0, delivered), (Color{255, 127, 128, 128}));
      for (const auto& t : targets) {
        const Noise actual = decode(t.mode, 1);
        // Starts as a copy of the result and has all its pixels overwritten below, so whole planes
        // can be compared.
        const Noise expected(actual);
        forEachPixel({0, 0, size.width, size.height}, [&](int x, int y) {
          // The undelivered rest is 128 in the RGB modes, but luma 127 in AYUV, so it cannot be
          // derived from the AYUV picture like the rows above it.
          t.bits.put(expected.row(y) + 4 * x, y < delivered ? sevenBit(ayuv.at(x, y)) : Color{255, 128, 128, 128});
        });
        EXPECT_EQ(actual.planes, expected.planes);
      }
      // Leaves the last row undelivered in both sizes. Two bands hold 32 of 33 rows, but at a
      // height of 29 the last row samples row 31, which a second band would deliver.
      const Noise screen = decode(UTIL_COLORMODE_RGB565_DITHERING, size.height == 33 ? 2 : 1);
      // The last pixel, low byte first: 0x7BEF, which is 15, 31 and 15 in its fields of 5, 6 and 5
      // bits.
      EXPECT_EQ((Bytes(screen.planes[0].end() - 2, screen.planes[0].end())), (Bytes{0xEF, 0x7B}));
    }
  }
}

TEST(ImageScanProcessor, PutsASmallerPictureAtTheTopLeft) {
  Noise interleaved(UTIL_COLORMODE_AYUV4444, 300, 40);
  const OwnedProcessor processor = processorFor(interleaved);
  ASSERT_OK(decodeRamps(*processor, {10, 16}, k440));
  // Luma and Cb are 200 * 9 / 10 = 180. 4:4:0 shares chroma between two rows, so Cr comes from row
  // 14: 200 * 14 / 16 = 175.
  EXPECT_EQ(interleaved.at(9, 15), (Color{255, 180, 180, 175}));
  EXPECT_EQ(interleaved.at(10, 0)[1], kOutsidePicture);
  EXPECT_EQ(interleaved.at(0, 16)[1], kOutsidePicture);
  ASSERT_OK(decodeRamps(*processor, {200, 32}, k440));
  // Cr again comes from the even row: 200 * 30 / 32 = 187.
  EXPECT_EQ(interleaved.at(199, 31), (Color{255, 199, 199, 187})) << "after a second start";

  Noise planar(UTIL_COLORMODE_YUV420P, 300, 16, 4);
  ASSERT_OK(decodeRamps(*processorFor(planar), {10, 16}, k420));
  // Luma repeats column 9, 180. The last Cb sample covers columns 8 and 9 and holds the ramp at 8,
  // 160.
  EXPECT_EQ(planar.at(299, 15), (Color{255, 180, 160, 175})) << "planar rows repeat their last sample";
}

TEST(ImageScanProcessor, LeavesWhatALargerTargetHoldsBelowThePicture) {
  constexpr int kStaleRow = 77;
  for (const UTIL_COLORMODE mode : {UTIL_COLORMODE_AYUV4444, UTIL_COLORMODE_YUV420P}) {
    Noise target(mode, 30, 40);
    const OwnedProcessor processor = processorFor(target);
    uint32_t scale = 0;
    ASSERT_OK(processor->start(processor->context, 10, 20, 8, k444, &scale));
    // The second band holds the picture's last four rows, and below them rows of the first band.
    OwnedBand band;
    ASSERT_OK(zolscanline_createYuvPlanar(k444, 10, kBandRows, 0, band.receive()));
    fillBand(*band, [](int, int, int) { return kStaleRow; });
    // No call to `end` follows, so the checks see only what the two bands wrote.
    for (; band->firstRow < 20; band->firstRow += kBandRows)
      ASSERT_OK(processor->scanline(processor->context, band.get()));
    EXPECT_EQ(target.at(9, 19)[1], kStaleRow) << mode;
    for (int y = 20; y < 40; ++y) ASSERT_EQ(target.at(0, y)[1], kOutsidePicture) << mode << " row " << y;
  }
}

TEST(ImageScanProcessor, FillsAPlanarImageGrayAfterAnEarlyEnd) {
  Bytes bytes(6 * 20 * 3 / 2, kOutsidePicture);
  UTIL_BUFFER buffer{static_cast<uint32_t>(bytes.size()), bytes.data()};
  const ZOLIMAGE image{&buffer, 6, 20, 9, UTIL_COLORMODE_YUV420P};
  OwnedProcessor processor;
  ASSERT_OK(zolimagescanproc_create(&image, processor.receive()));
  ASSERT_OK(decodeRamps(*processor, {6, 20}, k420, 1));
  // Luma fills bytes 0 to 119 in rows of 6. Byte 95 is column 5 of row 15, the last delivered: 200
  // * 5 / 6 = 166. Row 16 starts at byte 96.
  EXPECT_EQ((Bytes{bytes[95], bytes[96], bytes[119]}), (Bytes{166, 127, 127}));
  // Cb follows with 10 rows of 3. Byte 143 is the end of its row 7, which covers column 4: 200 * 4
  // / 6 = 133. Eight chroma rows belong to the 16 delivered.
  EXPECT_EQ((Bytes{bytes[143], bytes[144], bytes[149]}), (Bytes{133, 128, 128}));
  // Cr starts at byte 150, and its row 7 covers picture row 14: 200 * 14 / 20 = 140.
  EXPECT_EQ((Bytes{bytes[173], bytes[174], bytes[179]}), (Bytes{140, 128, 128}));
}

TEST(ImageScanProcessor, RefusesWhatItCannotDo) {
  Noise gray(UTIL_COLORMODE_GRAY8, 4, 4);
  OwnedProcessor processor;
  EXPECT_EQ(zolbitmapscanproc_create(&gray.bitmap, processor.receive()), ZOLERR_STEP_COLORMODE);
  EXPECT_EQ(zolimagescanproc_create(nullptr, processor.receive()), ZOLERR_BAD_ARGUMENT);

  Noise planar(UTIL_COLORMODE_YUV420P, 14, 10);
  processor = processorFor(planar);
  // Taken after `processorFor` has filled the planes, so the last check shows that the refused
  // decodes wrote nothing.
  const Noise before(planar);
  EXPECT_EQ(decodeRamps(*processor, {0, 10}, k420), ZOLERR_BAD_ARGUMENT);
  // 21 / 14 and 15 / 10 are both 1.5, between full size and half.
  EXPECT_EQ(decodeRamps(*processor, {21, 15}, k420), ZOLERR_NOT_SUPPORTED);
  EXPECT_EQ(decodeRamps(*processor, {3700, 2700}, k420), ZOLERR_NOT_SUPPORTED) << "a factor of 256";
  EXPECT_EQ(planar.planes, before.planes);
}

TEST(ImageScanProcessor, SurvivesEveryFailedAllocation) {
  for (const UTIL_COLORMODE mode : {UTIL_COLORMODE_ARGB8888, UTIL_COLORMODE_YUV420P}) {
    // Made outside the lambda, so that its own allocations are not among those that fail.
    const Noise target(mode, 20, 20);
    failEachAllocation([&] {
      // Both owners live inside the lambda, so an early return from any step releases what the
      // steps before it created.
      OwnedBand withConversion;
      ZOL_TRY(zolscanline_createYuvPlanar(k444, 20, kBandRows, 1, withConversion.receive()));
      OwnedProcessor processor;
      ZOL_TRY(zolbitmapscanproc_create(&target.bitmap, processor.receive()));
      return decodeRamps(*processor, {20, 20}, k400);
    });
  }
}

}  // namespace
}  // namespace fotoquel::test
