// The converters between bitmaps, and those of JPEG MCUs.
#include "fotoquel/pixel/region.h"

#include "fotoquel/pixel/canvas_writers.h"
#include "fotoquel/pixel/macroblock.h"
#include "fotoquel/pixel/mcu.h"
#include "pixel/converter_table.h"
#include "tests/pixel/model.h"
#include "tests/support/roads.h"

namespace fotoquel::test {
namespace {

// Compares the pixel converters with the plain formulas of the model, byte for byte. Most tests
// fill source and target with repeatable random bytes, copy the target before converting, write
// the model's pixels into the copy, run the converter on the target and compare whole planes, so a
// stray write outside the rectangle or into row padding fails as surely as a wrong pixel. One
// table of converters drives both the region test and the scaled test. MCU decoding and encoding,
// long runs and macroblock tiling have tests of their own.
enum Arithmetic { kCopied, kSevenBit, kDithered };

struct Converter {
  UTIL_COLORMODE source;
  Bits target;
  Arithmetic arithmetic;
  // When true, the region test adds padding to the source rows and asks for rectangles that run
  // past the target or lie wholly outside it. When false, the converter only gets a rectangle that
  // fits exactly and a source whose rows have no padding.
  bool clips;
  PIXCONV_REGION_CONVERTER* region;
  // Left null by table rows that have no scaled form, which the scaled test skips.
  PIXCONV_SCALED_CONVERTER* scaled = nullptr;

  // The pixel expected before it is packed into the target's bits. Copied colors pass through
  // untouched, so Y, Cb, Cr stay in the R, G, B places. Dithered ones get an offset from a 4 x 4
  // matrix: row 2, column 0 gives d = 13, which adds 9 to red and blue and 4 to green of an ARGB
  // source, but 6 and 3 after a YUV conversion.
  Color convert(Color color, int ditherColumn, int ditherRow) const {
    if (arithmetic != kDithered) return arithmetic == kSevenBit ? sevenBit(color) : color;
    constexpr int kMatrix[] = {15, 3, 12, 0, 7, 11, 4, 8, 13, 1, 14, 2, 5, 9, 6, 10};
    const int d = kMatrix[ditherRow % 4 * 4 + ditherColumn % 4];
    if (source == UTIL_COLORMODE_ARGB8888)
      return clamped({0, color[1] + d - 4, color[2] + d / 2 - 2, color[3] + d - 4});
    // The conversion must stay unclamped until the offset is in. A red of -5 with d = 15 becomes
    // 3, which is 0 in five bits; clamping first would give 0 + 8 = 8, which is 1.
    color = sevenBitUnclamped(color);
    return clamped({0, color[1] + d - 7, color[2] + d / 2 - 3, color[3] + d - 7});
  }

  // The mode is ARGB8888 whatever the layout, and the real pixel size goes in as bits per pixel,
  // so a 565 row takes 2 bytes per pixel and an 8565 row 3. The 4 bytes of padding between rows
  // show writes past a row's end.
  Noise makeTarget(int width, int height) const {
    return {UTIL_COLORMODE_ARGB8888, width, height, 4, 8 * target.size()};
  }
};

// A failure prints the index of the row in this table. Conversions to AYUV4444 use the kArgb
// layout, since A, Y, Cb, Cr lie in the same byte order as A, R, G, B.
const Converter kConverters[] = {
    {UTIL_COLORMODE_YUV420P, kArgb, kSevenBit, true, pixconv_YUV420PToARGB8888, pixconv_YUV420PToARGB8888_scaled},
    {UTIL_COLORMODE_YUV420P, kBgra, kSevenBit, true, pixconv_YUV420PToBGRA8888, pixconv_YUV420PToBGRA8888_scaled},
    {UTIL_COLORMODE_YUV420P, kRgba, kSevenBit, true, pixconv_YUV420PToRGBA8888, pixconv_YUV420PToRGBA8888_scaled},
    {UTIL_COLORMODE_YUV422P, kArgb, kSevenBit, true, pixconv_YUV422PToARGB8888, pixconv_YUV422PToARGB8888_scaled},
    {UTIL_COLORMODE_YUV422P, kBgra, kSevenBit, true, pixconv_YUV422PToBGRA8888, pixconv_YUV422PToBGRA8888_scaled},
    {UTIL_COLORMODE_YUV422P, kRgba, kSevenBit, true, pixconv_YUV422PToRGBA8888, pixconv_YUV422PToRGBA8888_scaled},
    {UTIL_COLORMODE_YUV444P, kArgb, kSevenBit, true, pixconv_YUV444PToARGB8888, pixconv_YUV444PToARGB8888_scaled},
    {UTIL_COLORMODE_YUV444P, kBgra, kSevenBit, true, pixconv_YUV444PToBGRA8888, pixconv_YUV444PToBGRA8888_scaled},
    {UTIL_COLORMODE_YUV444P, kRgba, kSevenBit, true, pixconv_YUV444PToRGBA8888, pixconv_YUV444PToRGBA8888_scaled},
    {UTIL_COLORMODE_AYUV4444, kArgb, kSevenBit, true, pixconv_AYUV4444ToARGB8888, pixconv_AYUV4444ToARGB8888_scaled},
    {UTIL_COLORMODE_AYUV4444, kBgra, kSevenBit, true, pixconv_AYUV4444ToBGRA8888, pixconv_AYUV4444ToBGRA8888_scaled},
    {UTIL_COLORMODE_AYUV4444, kRgba, kSevenBit, true, pixconv_AYUV4444ToRGBA8888, pixconv_AYUV4444ToRGBA8888_scaled},
    {UTIL_COLORMODE_YUV420P, kArgb, kCopied, true, pixconv_YUV420PToAYUV4444, pixconv_YUV420PToAYUV4444_scaled},
    {UTIL_COLORMODE_YUV422P, kArgb, kCopied, true, pixconv_YUV422PToAYUV4444, pixconv_YUV422PToAYUV4444_scaled},
    {UTIL_COLORMODE_YUV444P, kArgb, kCopied, true, pixconv_YUV444PToAYUV4444, pixconv_YUV444PToAYUV4444_scaled},
    {UTIL_COLORMODE_YUV420SP, kArgb, kCopied, true, pixconv_YUV420SPToAYUV4444},
    {UTIL_COLORMODE_YUV420P, k565, kDithered, true, pixconv_YUV420PToRGB565FD, pixconv_YUV420PToRGB565FD_scaled},
    {UTIL_COLORMODE_YUV422P, k565, kDithered, true, pixconv_YUV422PToRGB565FD, pixconv_YUV422PToRGB565FD_scaled},
    {UTIL_COLORMODE_YUV444P, k565, kDithered, true, pixconv_YUV444PToRGB565FD, pixconv_YUV444PToRGB565FD_scaled},
    {UTIL_COLORMODE_AYUV4444, k565, kDithered, true, pixconv_AYUV4444ToRGB565FD, pixconv_AYUV4444ToRGB565FD_scaled},
    {UTIL_COLORMODE_ARGB8888, k565, kDithered, true, pixconv_ARGB8888ToRGB565FD},
    {UTIL_COLORMODE_YUV420P, k565, kDithered, true, ditherYUV420PToRGB565FD_slow},
    {UTIL_COLORMODE_YUV422P, k565, kDithered, true, ditherYUV422PToRGB565FD_slow},
    {UTIL_COLORMODE_YUV422P, k565, kSevenBit, false, pixconv_YUV422PToRGB565},
    {UTIL_COLORMODE_YUV422RP, k565, kSevenBit, false, pixconv_YUV422RPToRGB565},
    {UTIL_COLORMODE_YUV422RP, kArgb, kSevenBit, false, pixconv_YUV422RPToARGB8888},
    {UTIL_COLORMODE_YUV422P, k8565, kSevenBit, false, pixconv_YUV422PToARGB8565},
    {UTIL_COLORMODE_YUV422P, k5658, kSevenBit, false, pixconv_YUV422PToRGBA5658},
    {UTIL_COLORMODE_AYUV4444, k8565, kSevenBit, false, pixconv_AYUV4444ToARGB8565},
    {UTIL_COLORMODE_AYUV4444, k5658, kSevenBit, false, pixconv_AYUV4444ToRGBA5658},
    {UTIL_COLORMODE_ARGB8888, k8565, kCopied, false, pixconv_ARGB8888ToARGB8565},
    {UTIL_COLORMODE_ARGB8888, k5658, kCopied, false, pixconv_ARGB8888ToRGBA5658},
    {UTIL_COLORMODE_AYUV4444, kArgb, kCopied, false, pixconv_AYUV4444ToAYUV4444, pixconv_AYUV4444ToAYUV4444_scaled},
};

TEST(RegionConverters, MatchTheirFormAtEveryWidthAndClip) {
  for (const Converter& c : kConverters) {
    // Widths on, just below and just above multiples of 16 and 32, so that block loops and the
    // leftover pixels after them both run.
    for (const int width : {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 81}) {
      const Noise source(c.source, width, 3, c.clips ? 3 : 0);
      const Noise target = c.makeTarget(width + 1, 5);
      const Noise expected(target);
      forEachPixel({0, 0, width, 3}, [&](int i, int j) {
        // The dither column counts from the left edge of the rectangle, but the row is the
        // target's own, hence i without the 1 and j with the 2.
        c.target.put(expected.row(2 + j) + (1 + i) * c.target.size(), c.convert(source.at(i, j), i, 2 + j));
      });
      // The target is width + 1 by 5, so from (1, 2) exactly width x 3 pixels fit. The excess of
      // 20 must be cut off at the right and bottom, which also keeps reads within the source.
      const int excess = c.clips ? 20 : 0;
      c.region(&source.bitmap, 1, 2, width + excess, 3 + excess, &target.bitmap);
      // Starts one column beyond the right edge, so nothing may change.
      if (c.clips) c.region(&source.bitmap, width + 2, 0, width, 3, &target.bitmap);
      ASSERT_EQ(target.planes, expected.planes) << "converter " << &c - kConverters << ", width " << width;
    }
  }
}

TEST(RegionConverters, Yuv420PMatchesTheSevenBitFormForEveryChroma) {
  // Each 2 x 2 block has a chroma pair of its own, and luma runs through every level along each row and down.
  constexpr UTIL_RECT kAll{0, 0, 512, 512};
  // Serves both to fill the source and to work out the expected result. Halving x and y gives the
  // four pixels of a block the same chroma, so writing their shared sample four times is harmless,
  // and 511 / 2 = 255 reaches the last level.
  const auto colorOf = [](int x, int y) { return Color{255, (5 * x + 3 * y) % 256, x / 2, y / 2}; };
  const Noise source(UTIL_COLORMODE_YUV420P, kAll.width, kAll.height, 3);
  forEachPixel(kAll, [&](int x, int y) {
    const auto samples = source.samples(x, y);
    for (int c = 0; c < 3; ++c) *samples[c] = static_cast<uint8_t>(colorOf(x, y)[1 + c]);
  });
  const Noise target(UTIL_COLORMODE_ARGB8888, kAll.width, kAll.height, 4);
  pixconv_YUV420PToARGB8888(&source.bitmap, 0, 0, kAll.width, kAll.height, &target.bitmap);
  forEachPixel(kAll, [&](int x, int y) { ASSERT_EQ(target.at(x, y), sevenBit(colorOf(x, y))) << x << ", " << y; });
}

TEST(RegionConverters, Yuv420PIntoWordsMatchesTheModelAtEveryEdgeAndAlignment) {
  struct Case {
    UTIL_RECT rect;  ///< Where the source's corner goes, and how much of it.
    int targetWidth, targetHeight, targetPadding;
    int sourceShift;  ///< How far past an allocated address each source plane starts.
  };
  // Odd and even sizes around runs of 32 pixels, single rows and the last of an odd height, clipping at the right and
  // the bottom, target rows at every alignment of a word and source planes at any byte.
  const Case kCases[] = {
      {{3, 2, 97, 7}, 101, 9, 4, 1},  {{0, 0, 64, 2}, 64, 2, 0, 0},       {{2, 1, 65, 5}, 70, 6, 12, 3},
      {{5, 0, 33, 1}, 40, 1, 0, 2},   {{7, 3, 200, 9}, 190, 11, 28, 1},   {{1, 0, 31, 4}, 32, 4, 0, 0},
      {{4, 1, 161, 3}, 170, 4, 8, 0}, {{6, 2, 1001, 13}, 1003, 14, 0, 3},
  };
  struct Layout {
    // Only names the layout in a failure message; the expected bytes come from the positions
    // below.
    Bits bits;
    PIXCONV_REGION_CONVERTER* convert;
    std::array<int, 4> bytes;  ///< Where A, R, G and B go in each pixel.
  };
  const Layout kLayouts[] = {{kArgb, pixconv_YUV420PToARGB8888, {0, 1, 2, 3}},
                             {kBgra, pixconv_YUV420PToBGRA8888, {3, 2, 1, 0}},
                             {kRgba, pixconv_YUV420PToRGBA8888, {3, 0, 1, 2}}};
  for (const Case& c : kCases) {
    const Noise planes(UTIL_COLORMODE_YUV420P, c.rect.width, c.rect.height);
    // Keeps the scanlines and swaps only the data pointers. The zero bytes put in front move each
    // plane's start off its allocated address, while the plane still ends where its block ends.
    QXBITMAP source = planes.bitmap;
    std::array<Bytes, 3> shifted;
    for (int p = 0; p < 3; ++p) {
      shifted[p].assign(c.sourceShift, 0);
      shifted[p].insert(shifted[p].end(), planes.planes[p].begin(), planes.planes[p].end());
      // Taken after the insert, which may move the storage.
      source.planes[p].data = shifted[p].data() + c.sourceShift;
    }
    // What is left after clipping at the target's edges: 200 pixels from x = 7 in a target 190
    // wide leave 183, and 9 rows from y = 3 in one of 11 leave 8.
    const int width = std::min(c.rect.width, c.targetWidth - c.rect.x);
    const int height = std::min(c.rect.height, c.targetHeight - c.rect.y);
    for (const Layout& layout : kLayouts) {
      const Noise target(UTIL_COLORMODE_ARGB8888, c.targetWidth, c.targetHeight, c.targetPadding);
      const Noise expected(target);
      // Pixel (i, j) takes chroma sample (i >> 1, j >> 1) of the planes, and the seven-bit form.
      for (int j = 0; j < height; ++j) {
        const uint8_t* luma = planes.row(j);
        const uint8_t* u = planes.row(j / 2, 1);
        const uint8_t* v = planes.row(j / 2, 2);
        uint8_t* out = expected.row(c.rect.y + j) + 4 * c.rect.x;
        for (int i = 0; i < width; ++i) {
          const Color color = sevenBit({255, luma[i], u[i / 2], v[i / 2]});
          for (int k = 0; k < 4; ++k) out[4 * i + layout.bytes[k]] = static_cast<uint8_t>(color[k]);
        }
      }
      forEachVectorCopy([&](bool) {
        layout.convert(&source, c.rect.x, c.rect.y, c.rect.width, c.rect.height, &target.bitmap);
        ASSERT_EQ(target.planes, expected.planes) << &c - kCases << " into " << layout.bits.letters;
      });
    }
  }
}

TEST(RegionConverters, CopyYuv422PlanesAtTheirOwnScanlines) {
  const Noise source(UTIL_COLORMODE_YUV422P, 6, 2, 1);
  const Noise target(UTIL_COLORMODE_YUV422P, 12, 4, 3);
  const Noise expected(target);
  // The writer is asked for x = 3 but the pixels are expected from x = 2: two pixels share a
  // chroma sample, so the left edge goes down to an even column. Y keeps its 1, as chroma here has
  // full height.
  forEachPixel({0, 0, 6, 2}, [&](int i, int j) {
    for (int c = 0; c < 3; ++c) *expected.samples(2 + i, 1 + j)[c] = *source.samples(i, j)[c];
  });
  findBlockWriter(UTIL_COLORMODE_YUV422P, UTIL_COLORMODE_YUV422P)(source.bitmap, {3, 1, 6, 2}, target.bitmap, nullptr);
  EXPECT_EQ(target.planes, expected.planes);
}

TEST(RegionConverters, OrderedDitherComesBeforeErrorDiffusion) {
  const Noise block(UTIL_COLORMODE_AYUV4444, 8, 4);
  const Noise canvas(UTIL_COLORMODE_RGB565, 8, 4);
  const Noise expected(canvas);
  pixconv_AYUV4444ToRGB565FD(&block.bitmap, 0, 0, 8, 4, &expected.bitmap);
  // With both flags set, the writer must give the same bytes as the fixed-matrix converter. Both
  // targets start with equal contents and the block sits at the corner, so the matrix lines up.
  findBlockWriter(UTIL_COLORMODE_RGB565, UTIL_COLORMODE_AYUV4444, {true, true})(block.bitmap, {0, 0, 8, 4},
                                                                                canvas.bitmap, nullptr);
  EXPECT_EQ(canvas.planes, expected.planes);
}

// Output rows 7 to 9 land in target rows 1 to 3. All ten target columns are expected to be filled,
// although the width in kOutput is 0.
TEST(ScaledConverters, SampleTheNearestPixelToTheLeftAndAbove) {
  constexpr UTIL_RECT kOutput{0, 7, 0, 3};
  constexpr UTIL_RECT kClip{0, 1, 0, 0};
  for (const Converter& c : kConverters) {
    if (c.scaled == nullptr) continue;
    // The second step reaches columns that overflow a signed Q16.16 position.
    for (const int halfSteps : {5, 8001}) {
      // Just wide enough for the last column sampled: at 5 half steps, 9 * 5 / 2 = 22 in a source
      // of 23. At 8001, column 9 is at 36004.5, which times 65536 exceeds 2^31 - 1.
      const Noise source(c.source, 9 * halfSteps / 2 + 1, 7, 3);
      const Noise target = c.makeTarget(10, 5);
      const Noise expected(target);
      forEachPixel({0, 0, 10, 3}, [&](int i, int j) {
        // The vertical step is 2.5 and the source begins at row 16 of the scaled image, so output
        // rows 7, 8 and 9 take 17 - 16 = 1, 20 - 16 = 4 and 22 - 16 = 6, the last of the 7 rows.
        Color color = source.at(i * halfSteps / 2, (7 + j) * 5 / 2 - 16);
        // Scaled output is opaque even from AYUV4444, whose random alpha the region converters
        // carry over.
        color[0] = 255;
        // The dither row is the output row 7 + j, not the target row 1 + j that is written.
        c.target.put(expected.row(1 + j) + i * c.target.size(), c.convert(color, i, 7 + j));
      });
      // Shifting half steps by 15 gives a Q16.16 step: 5 << 15 is 163840, or 2.5.
      c.scaled(&source.bitmap, &kOutput, &kClip, halfSteps << 15, 0, 2.5f, 16, &target.bitmap);
      ASSERT_EQ(target.planes, expected.planes) << "converter " << &c - kConverters;
    }
  }
}

// The layout of an MCU's samples: all luma row by row, then a square of Cb, then one of Cr. A
// chromaSide of 0 means gray.
struct McuShape {
  int width, height, chromaSide;

  int size() const { return width * height + 2 * chromaSide * chromaSide; }
  // Scales the pixel's position down to the chroma square, multiplying before dividing. In a 4:2:0
  // MCU, pixel (5, 9) of plane 1 gives row 8 + 9 * 8 / 16 = 12 and column 5 * 8 / 16 = 2, so 256 +
  // 12 * 8 + 2 = 354.
  int chromaIndex(int x, int y, int plane) const {
    return width * height + (plane * chromaSide + y * chromaSide / height) * chromaSide + x * chromaSide / width;
  }
  Color at(const Bytes& mcu, int x, int y) const {
    // 128 is neutral chroma, and it also keeps the index from reaching past a block that holds
    // luma only.
    if (chromaSide == 0) return {255, mcu[y * width + x], 128, 128};
    return {255, mcu[y * width + x], mcu[chromaIndex(x, y, 0)], mcu[chromaIndex(x, y, 1)]};
  }
};

constexpr McuShape k420{16, 16, 8}, k422{16, 8, 8}, k444{8, 8, 8}, k400{8, 8, 0}, kFullChroma{16, 16, 16};

TEST(McuConverters, DecodeInTheirForm) {
  const struct Case {
    PIXCONV_MCU_DECODER* decode;
    McuShape shape;
    Bits target;
    // The rounding differs between decoders and has to match exactly. For Y = 0 and Cb = 255,
    // exact gives a blue of 225 and sevenBit 224.
    Color (*convert)(Color);
  } cases[] = {
      {pixconv_MCU_YUV420ToARGB8888, k420, kArgb, exact},
      {pixconv_MCU_YUV420ToBGRA8888, k420, kBgra, sevenBit},
      {pixconv_MCU_YUV420ToRGBA8888, k420, kRgba, sevenBit},
      {pixconv_MCU_YUV420ToAYUV4444, k420, kArgb, unchanged},
      {pixconv_MCU_YUV422ToARGB8888, k422, kArgb, sevenBit},
      {pixconv_MCU_YUV422ToBGRA8888, k422, kBgra, sevenBit},
      {pixconv_MCU_YUV422ToRGBA8888, k422, kRgba, sevenBit},
      {pixconv_MCU_YUV422ToAYUV4444, k422, kArgb, unchanged},
      {pixconv_MCU_YUV444ToARGB8888, k444, kArgb, sevenBit},
      {pixconv_MCU_YUV444ToBGRA8888, k444, kBgra, sevenBit},
      {pixconv_MCU_YUV444ToRGBA8888, k444, kRgba, sevenBit},
      {pixconv_MCU_YUV444ToAYUV4444, k444, kArgb, unchanged},
      {pixconv_MCU_YUV400ToARGB8888, k400, kArgb, sevenBit},
      {pixconv_MCU_YUV400ToBGRA8888, k400, kBgra, sevenBit},
      {pixconv_MCU_YUV400ToRGBA8888, k400, kRgba, sevenBit},
      {pixconv_MCU_YUV400ToAYUV4444, k400, kArgb, unchanged},
      {pixconv_MCU_RGB444ToAYUV4444, k444, kArgb, forward},
      {pixconv_MCU_YUV420ToARGB8888SubsBest, kFullChroma, kArgb, exact},
      {pixconv_MCU_YUV420ToAYUV4444SubsBest, kFullChroma, kArgb, unchanged},
  };
  for (const Case& c : cases) {
    const Bytes mcu = Random().bytes(c.shape.size());
    const Noise pixels(UTIL_COLORMODE_ARGB8888, c.shape.width, c.shape.height, 5);
    const Noise expected(pixels);
    forEachPixel({0, 0, c.shape.width, c.shape.height},
                 [&](int x, int y) { c.target.put(expected.row(y) + 4 * x, c.convert(c.shape.at(mcu, x, y))); });
    // The 5 extra bytes per row put most rows off word alignment, and they must come through
    // unchanged.
    c.decode(mcu.data(), pixels.row(0), 4 * c.shape.width + 5, nullptr);
    EXPECT_EQ(pixels.planes, expected.planes) << "converter " << &c - cases;
  }
}

TEST(Runs, EqualTheScalarFormsForEveryChroma) {
  constexpr UTIL_RECT kAll{0, 0, 256, 256};
  // With one of these three no offset is hidden by the clamp.
  for (const int luma : {0, 128, 255}) {
    // Alpha repeats u so that it varies too, and both conversions must carry it over.
    const auto yuv = [=](int u, int v) { return Color{u, luma, u, v}; };
    Bytes block = blockOf(kAll, 1, yuv);
    const QXBITMAP source{UTIL_COLORMODE_AYUV4444, 256, 256, {{1024, block.data()}}};
    const Noise target(UTIL_COLORMODE_ARGB8888, 256, 256);
    pixconv_AYUV4444ToARGB8888(&source, 0, 0, 256, 256, &target.bitmap);
    EXPECT_TRUE(target.planes[0] == blockOf(kAll, 1, [&](int u, int v) { return sevenBit(yuv(u, v)); }));
    // Writes over the result of the first conversion, so the same target now has to hold the exact
    // form in place of the seven-bit one.
    CopyToCanvas_ayuv4444_argb8888(block.data(), target.row(0), nullptr, &kAll, 1024);
    EXPECT_TRUE(target.planes[0] == blockOf(kAll, 1, [&](int u, int v) { return exact(yuv(u, v)); }));
  }
}

TEST(McuConverters, EncodeWithChromaAveragedAcrossThenDown) {
  for (const auto& [encode, mcuShape] : {std::pair{&pixconv_MCU_AYUV4444ToYUV420, k420},
                                         {pixconv_MCU_AYUV4444ToYUV422, k422},
                                         {pixconv_MCU_AYUV4444ToYUV444, k444},
                                         {pixconv_MCU_AYUV4444ToYUV400, k400}}) {
    const McuShape shape = mcuShape;
    const Noise pixels(UTIL_COLORMODE_AYUV4444, shape.width, shape.height, 5);
    Bytes mcu(shape.size());
    encode(pixels.row(0), mcu.data(), 4 * shape.width + 5);
    forEachPixel({0, 0, shape.width, shape.height}, [&](int x, int y) {
      // 1 where the MCU is 16 pixels across and chroma is halved, 0 where it is 8. As a mask it
      // picks both columns of a pair, or the same column twice, and then (p + p + 1) / 2 is p
      // again.
      const int wide = shape.width / 16;
      const int tall = shape.height / 16;
      const auto across = [&](int row, int c) {
        return (pixels.at(x & ~wide, row)[c] + pixels.at(x | wide, row)[c] + 1) / 2;
      };
      const auto chroma = [&](int c) {
        // Each of the two steps rounds up, so their order shows. Samples 0, 1 above 0, 0 average
        // to 1 and 0 across, then to 1 down, where a single rounded mean of the four would be 0.
        return shape.chromaSide == 0 ? 128 : (across(y & ~tall, c) + across(y | tall, c) + 1) / 2;
      };
      ASSERT_EQ(shape.at(mcu, x, y), (Color{255, pixels.at(x, y)[1], chroma(2), chroma(3)})) << shape.size();
    });
  }
}

TEST(Macroblocks, TileAndUntile) {
  const Noise planar(UTIL_COLORMODE_YUV420P, 48, 32);
  const Noise tiled(UTIL_COLORMODE_YUV420MB, 48, 32);
  ASSERT_OK(qxbitmap_convertBitmap(&planar.bitmap, &tiled.bitmap));
  forEachPixel({0, 0, 48, 32}, [&](int x, int y) {
    // Macroblocks run row by row, three to a row, each split into a left and a right half 8 pixels
    // wide. Pixel (29, 18) is in block 4, right half, so its luma is at 1024 + 128 + 16 + 5 =
    // 1173.
    const int index = y / 16 * 3 + x / 16;
    const int half = x % 16 / 8;
    // Chroma takes 128 bytes per macroblock, in halves of 8 rows with 4 Cb, Cr pairs each. Pixel
    // (29, 18) has its pair at 512 + 64 + 8 + 4 = 588.
    const uint8_t* pair = &tiled.planes[1][128 * index + 64 * half + 8 * (y / 2 % 8) + 2 * (x / 2 % 4)];
    ASSERT_EQ(planar.at(x, y),
              (Color{255, tiled.planes[0][256 * index + 128 * half + 8 * (y % 16) + x % 8], pair[0], pair[1]}));
  });
  Noise back(planar);
  // Clears the copied samples, so that the comparison can hold only if untiling writes them all
  // back.
  for (Bytes& plane : back.planes) std::ranges::fill(plane, 0);
  ASSERT_OK(qxbitmap_convertBitmap(&tiled.bitmap, &back.bitmap));
  EXPECT_EQ(back.planes, planar.planes);
}

TEST(Macroblocks, RefuseWhatTheyCannotConvert) {
  const Noise planar(UTIL_COLORMODE_YUV420P, 24, 16);
  Noise tiled(UTIL_COLORMODE_YUV420MB, 24, 16);
  const Noise smaller(UTIL_COLORMODE_YUV420MB, 16, 16);
  // 24 pixels make one and a half macroblocks, and that width is refused even though the two
  // bitmaps agree in size.
  EXPECT_EQ(qxbitmap_convertBitmap(&planar.bitmap, &tiled.bitmap), ZOLERR_UNSUPPORTED_FORMAT);
  EXPECT_EQ(qxbitmap_convertBitmap(&planar.bitmap, &planar.bitmap), ZOLERR_BAD_COLORMODE);
  EXPECT_EQ(qxbitmap_convertBitmap(&planar.bitmap, &smaller.bitmap), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(CopyBitmap_yuv420mb_to_yuv420p(&tiled.bitmap, nullptr), ZOLERR_BAD_ARGUMENT);
  // The same pair was refused above for its format; with a plane missing, the bad argument is
  // reported instead.
  tiled.bitmap.planes[1].data = nullptr;
  EXPECT_EQ(qxbitmap_convertBitmap(&planar.bitmap, &tiled.bitmap), ZOLERR_BAD_ARGUMENT);
}

}  // namespace
}  // namespace fotoquel::test
