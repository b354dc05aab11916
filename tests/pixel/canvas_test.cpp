// The colour forms, and the canvas readers and writers.
#include <cmath>
#include <functional>
#include <span>

#include "fotoquel/pixel/canvas_readers.h"
#include "fotoquel/pixel/canvas_writers.h"
#include "pixel/color_forms.h"
#include "pixel/converter_table.h"
#include "tests/pixel/model.h"
#include "tests/support/roads.h"

namespace fotoquel::test {
namespace {

// The two working forms of a block: four bytes a pixel, alpha first, then R, G, B or Y, U, V.
constexpr UTIL_COLORMODE kArgbMode = UTIL_COLORMODE_ARGB8888;
constexpr UTIL_COLORMODE kAyuvMode = UTIL_COLORMODE_AYUV4444;

template <class Form>
double worstInverseError() {
  // The largest distance of a form from the real-valued BT.601 inverse, over all pairs of U and V
  // at three lumas.
  double worst = 0;
  for (const uint8_t y : {0, 128, 255}) {
    forEachPixel({0, 0, 256, 256}, [&](uint8_t u, uint8_t v) {
      const Argb c = toArgb<Form>({0, y, u, v});
      const double red = y + 1.402 * (v - 128);
      const double blue = y + 1.772 * (u - 128);
      // Solves the luma equation for green, which needs red and blue before they are clamped. At Y
      // = 128, U = 128, V = 255 red is 306.05 and green 37.3; with red cut to 255 green would come
      // out at 63.3.
      const double green = (y - 0.299 * red - 0.114 * blue) / 0.587;
      for (const auto& [got, want] : {std::pair{c.r, red}, {c.g, green}, {c.b, blue}}) {
        worst = std::max(worst, std::abs(got - std::clamp(want, 0.0, 255.0)));
      }
    });
  }
  return worst;
}

TEST(ColorForms, StayCloseToBt601) {
  double worst = 0;
  // Steps of 51 reach both 0 and 255, in six values.
  for (int red = 0; red < 256; red += 51) {
    forEachPixel({0, 0, 256, 256}, [&](uint8_t g, uint8_t b) {
      const Ayuv c = toAyuv({0, static_cast<uint8_t>(red), g, b});
      // The divisors follow from the luma weights: 1.772 is 2 * (1 - 0.114) and 1.402 is 2 * (1 -
      // 0.299), which brings both chroma channels to a range of 255.
      const double y = 0.299 * red + 0.587 * g + 0.114 * b;
      worst = std::max(
          {worst, std::abs(c.y - y), std::abs(c.u - 128 - (b - y) / 1.772), std::abs(c.v - 128 - (red - y) / 1.402)});
    });
  }
  // Rounding to the nearest is off by at most 0.5, so 0.51 leaves little beyond that. The bounds
  // of the other two inverse forms are wider because they are coarser.
  EXPECT_LT(worst, 0.51);
  EXPECT_LT(worstInverseError<ExactForm>(), 0.51);
  EXPECT_LT(worstInverseError<SevenBitForm>(), 1.28);
  EXPECT_LT(worstInverseError<TruncatingForm>(), 2.28);
}

TEST(ColorForms, DifferInTheirRounding) {
  // Green has Y = 149.685, U = 43.53 and V = 21.23, which round to these. Back again, blue is 150
  // - 1.772 * 84 = 1.15, and each form lands on a different value for it, so a mix-up of the forms
  // shows.
  constexpr Ayuv kGreen{9, 150, 44, 21};
  EXPECT_EQ(toAyuv({9, 0, 255, 0}), kGreen);
  EXPECT_EQ(toArgb<ExactForm>(kGreen), (Argb{9, 0, 255, 1}));
  EXPECT_EQ(toArgb<SevenBitForm>(kGreen), (Argb{9, 0, 255, 2}));
  EXPECT_EQ(toArgb<TruncatingForm>(kGreen), (Argb{9, 1, 254, 3}));
}

/// What fills the bits below a narrow field when it is read.
enum Below { kZeros, kItself, kNextFields, kNextFieldsExceptInFirst };

// The model of a reader: `letters` names the channel of each bit of a pixel, from the top bit
// down, and a channel is widened to eight bits as `below` says. A five-bit field 10011 becomes
// 10011000 with kZeros and 10011100 with kItself.
Color unpack(const Bits& bits, Below below, const uint8_t* pixel) {
  Color color{};
  for (size_t channel = 0; channel < color.size(); ++channel) {
    const size_t first = bits.letters.find("argb"[channel]);
    const size_t width = std::ranges::count(bits.letters, "argb"[channel]);
    // With kNextFieldsExceptInFirst the field at the very start of the pixel is filled with zeros
    // while the others run on into their neighbours.
    const bool spills = below == kNextFields || (below == kNextFieldsExceptInFirst && first != 0);
    for (size_t k = 0; k < 8 && width != 0; ++k) {
      const size_t bit = first + (below == kItself ? k % width : k);
      // A field that runs on past the last bit of the pixel keeps zeros from there.
      if (bit >= bits.letters.size() || (k >= width && below != kItself && !spills)) break;
      // Brings the bit to the top of its byte, masks it, and moves it down to its place in the
      // channel; k = 0 is the channel's highest bit.
      color[channel] |= (pixel[bits.byteOf(bit)] << bit % 8 & 0x80) >> k;
    }
    // A layout without the channel reads as full, which for alpha means opaque.
    if (width == 0) color[channel] = 255;
  }
  return color;
}

struct RgbLayout {
  UTIL_COLORMODE mode;
  Bits bits;
  Below below = kZeros;
  // Whether the layout can be converted to and from the ARGB working form. All the layouts can be
  // written from AYUV.
  bool takesArgb = true;
  // Whether there are readers for it at all; a layout without them is tested with the writers
  // alone.
  bool readable = true;
};

// The first four must stay the ones of four-byte words: a test below takes them by position.
const RgbLayout kRgbLayouts[] = {
    {UTIL_COLORMODE_ARGB8888, kArgb},
    {UTIL_COLORMODE_BGRA8888, kBgra},
    {UTIL_COLORMODE_RGBA8888, kRgba},
    {UTIL_COLORMODE_ABGR8888, {kRgba.letters}},
    {UTIL_COLORMODE_RGB888, {"rrrrrrrrggggggggbbbbbbbb", true}},
    {UTIL_COLORMODE_BGR888, {"rrrrrrrrggggggggbbbbbbbb"}},
    {UTIL_COLORMODE_RGB565, k565, kItself},
    {UTIL_COLORMODE_BGR565, {"bbbbbggggggrrrrr"}, kNextFields},
    {UTIL_COLORMODE_RGB565G0, {"rrrrrgggggabbbbb"}, kItself, false},
    {UTIL_COLORMODE_BGR565G0, {"bbbbbgggggarrrrr"}, kItself, false},
    {UTIL_COLORMODE_GBRG3553, {k565.letters, true}, kNextFieldsExceptInFirst},
    {UTIL_COLORMODE_RGB3553, {k565.letters, true}, kNextFieldsExceptInFirst, false},
    {UTIL_COLORMODE_GRBG3553, {"bbbbbggggggrrrrr", true}, kNextFieldsExceptInFirst},
    {UTIL_COLORMODE_RGB444, {"....rrrrggggbbbb"}, kNextFields},
    {UTIL_COLORMODE_BGR444, {"....bbbbggggrrrr"}, kNextFields},
    {UTIL_COLORMODE_ARGB6666, {"aaaaaarrrrrrggggggbbbbbb", true}},
    {UTIL_COLORMODE_GBRGAR264462, {"aaaaaarrrrrrggggggbbbbbb"}},
    {UTIL_COLORMODE_BGRA6666, {"bbbbbbggggggrrrrrraaaaaa", true}},
    {UTIL_COLORMODE_RGB666, {"..............rrrrrrggggggbbbbbb"}, kZeros, false, false},
    {UTIL_COLORMODE_ARGB8565, k8565, kZeros, true, false},
    {UTIL_COLORMODE_RGBA5658, k5658, kZeros, true, false},
};

// The rectangle counts pixels of the block, and column x of it comes from source column x * step.
// The caller must know that there is a reader for the pair of modes.
Bytes readBlock(const QXBITMAP& source, UTIL_COLORMODE working, const UTIL_RECT& rect, int step) {
  Bytes block(4 * rect.width * rect.height);
  findBlockReader(source.colorMode, working)(source, block.data(), rect, static_cast<uint8_t>(step));
  return block;
}

TEST(CanvasReaders, UnpackEveryRgbLayout) {
  constexpr UTIL_RECT kRect{1, 2, 37, 3};
  for (const RgbLayout& layout : kRgbLayouts) {
    SCOPED_TRACE(layout.mode);
    // ABGR8888 can be written from ARGB but has a reader into AYUV alone, so it needs an exception
    // here.
    const bool intoArgb = layout.readable && layout.takesArgb && layout.mode != UTIL_COLORMODE_ABGR8888;
    ASSERT_EQ(findBlockReader(layout.mode, kArgbMode) != nullptr, intoArgb);
    ASSERT_EQ(findBlockReader(layout.mode, kAyuvMode) != nullptr, layout.readable);
    for (int step = 1; step <= 3 && layout.readable; ++step) {
      // The source ends exactly where the rectangle does: at step 3 the last pixel is column 37 *
      // 3 = 111 of 112, row 4 * 3 = 12 of 13.
      const Noise source(layout.mode, 37 * step + 1, 4 * step + 1, 3);
      const auto rgb = [&](int x, int y) {
        return unpack(layout.bits, layout.below, source.row(y) + x * layout.bits.size());
      };
      EXPECT_EQ(readBlock(source.bitmap, kAyuvMode, kRect, step),
                blockOf(kRect, step, [&](int x, int y) { return forward(rgb(x, y)); }));
      if (intoArgb) {
        EXPECT_EQ(readBlock(source.bitmap, kArgbMode, kRect, step), blockOf(kRect, step, rgb));
      }
    }
  }
}

// The readers convert eight pixels at a time; every colour, in every place of such a run, meets the model.
TEST(CanvasReaders, TakeEveryColourToTheForwardForm) {
  constexpr int kSide = 256;
  // Three more than a multiple of eight, so that a remainder is left after the runs.
  constexpr UTIL_RECT kRow{0, 0, kSide * kSide + 3, 1};
  Bytes pixels(4 * kRow.width);
  QXBITMAP source{kArgbMode, kRow.width, 1};
  source.planes[0] = {static_cast<uint32_t>(pixels.size()), pixels.data()};
  for (int red = 0; red < kSide; ++red) {
    for (int i = 0; i < kRow.width; ++i) {
      // For one red, the 65536 pixels hold each pair of green and blue once. Blue is shifted by
      // red, so a colour's place in the run differs from one red to the next. With red 10, pixel
      // 300 has alpha 44, green 1 and blue 54.
      const Color color{i % kSide, red, i / kSide % kSide, (i + red) % kSide};
      std::ranges::copy(color, pixels.begin() + 4 * i);
    }
    const Bytes block = readBlock(source, kAyuvMode, kRow, 1);
    for (int i = 0; i < kRow.width; ++i) {
      const Color color{pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2], pixels[4 * i + 3]};
      const Color want = forward(color);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), block.begin() + 4 * i)) << "at " << i << " of red " << red;
    }
  }
}

// The layouts of four-byte words go sixteen pixels at a time, then eight, then one by one. Every rectangle of a row
// meets the model, whatever its width and first column, to the last column, in rows that start anywhere in memory;
// with channels at 0, at 255, random, and each byte one of the three.
TEST(CanvasReaders, TakeWordsToTheForwardFormAtEveryWidthAndStart) {
  // Wide enough for each kind of run to follow the others: a width of 31 is sixteen, eight and
  // seven single pixels.
  constexpr int kWidth = 53;
  enum Values { kZero, kFull, kAny, kMixed };
  for (const RgbLayout& layout : std::span(kRgbLayouts).first(4)) {
    // The model steps four bytes a pixel, which holds just for these layouts.
    ASSERT_EQ(layout.bits.size(), 4);
    for (const Values values : {kZero, kFull, kAny, kMixed}) {
      SCOPED_TRACE(testing::Message() << "mode " << layout.mode << ", values " << values);
      Noise source(layout.mode, kWidth, 3, 3);
      Random pick(values);
      for (uint8_t& byte : source.planes[0]) {
        const int kind = values == kMixed ? pick.between(kZero, kAny) : values;
        // kAny keeps the noise that is already there. For kMixed a kind is drawn for each byte, so
        // that full, empty and random channels stand side by side.
        byte = kind == kZero ? 0 : kind == kFull ? 255 : byte;
      }
      const auto model = [&](int x, int y) {
        return forward(unpack(layout.bits, layout.below, source.row(y) + 4 * x));
      };
      forEachVectorCopy([&](bool) {
        for (int x = 0; x < kWidth; ++x) {
          for (int width = 1; x + width <= kWidth; ++width) {
            // Two rows, so the step from one row to the next is covered along with the start.
            const UTIL_RECT rect{x, 1, width, 2};
            ASSERT_EQ(readBlock(source.bitmap, kAyuvMode, rect, 1), blockOf(rect, 1, model))
                << "from column " << x << ", " << width << " wide";
          }
        }
      });
    }
  }
}

TEST(CanvasWriters, PackEveryRgbLayoutAndTouchNothingElse) {
  constexpr UTIL_RECT kRect{3, 1, 37, 2};
  for (const RgbLayout& layout : kRgbLayouts) {
    for (const UTIL_COLORMODE working : {kArgbMode, kAyuvMode}) {
      SCOPED_TRACE(testing::Message() << working << " to " << layout.mode);
      const BlockWriter write = findBlockWriter(layout.mode, working);
      ASSERT_EQ(write != nullptr, layout.takesArgb || working == kAyuvMode);
      if (write == nullptr) continue;
      // From AYUV, these five layouts are converted with the seven-bit form and the others with
      // the exact one. From ARGB nothing is converted.
      const bool fast = layout.mode == kArgbMode || layout.mode == UTIL_COLORMODE_BGRA8888 ||
                        layout.mode == UTIL_COLORMODE_RGBA8888 || layout.mode == UTIL_COLORMODE_ARGB8565 ||
                        layout.mode == UTIL_COLORMODE_RGBA5658;
      const auto toRgb = working == kArgbMode ? unchanged : fast ? sevenBit : exact;
      const Noise block(working, kRect.width, kRect.height);
      // The rectangle covers columns 3 to 39 of 41 and rows 1 and 2 of 4, which leaves a margin on
      // all sides.
      const Noise canvas(layout.mode, 41, 4, 3, 8 * layout.bits.size());
      // Starts as a copy of the noisy canvas and gets the model's pixels. Comparing all the planes
      // then also finds a byte written outside the rectangle.
      const Noise expected(canvas);
      forEachPixel(kRect, [&](int i, int j) {
        layout.bits.put(expected.row(kRect.y + j) + (kRect.x + i) * layout.bits.size(), toRgb(block.at(i, j)));
      });
      write(block.bitmap, kRect, canvas.bitmap, nullptr);
      EXPECT_EQ(canvas.planes, expected.planes);
    }
  }
}

constexpr UTIL_RECT kOnePixel{0, 0, 1, 1};

// The expected bytes are worked out by hand. For 565, red 0xFF, green 0x80 and blue 0x01 leave 31,
// 32 and 0, which is 0xFC00, stored low byte first. The conversions of 150, 44, 21 give blue 1, as
// ExactForm does; SevenBitForm would give 2.
TEST(CanvasWriters, WriteKnownBytes) {
  const struct {
    PIXCONV_WRITER* write;
    Bytes pixel, expected;
  } cases[] = {
      {CopyToCanvas_argb8888_rgb565q, {0x80, 0xFF, 0x80, 0x01}, {0x00, 0xFC}},
      {CopyToCanvas_argb8888_bgra6666, {0x80, 0xFF, 0x80, 0x01}, {0x02, 0x0F, 0xE0}},
      {CopyToCanvas_ayuv4444_rgb666_g4b4r6g2z6b2z8, {255, 128, 128, 128}, {0x08, 0x82, 0, 0}},
      {CopyToCanvas_ayuv4444_rgb666_g4b4r6g2z6b2z8, {255, 255, 255, 255}, {0xEF, 0xFD, 3, 0}},
      {CopyToCanvas_ayuv4444_argb8888, {10, 150, 44, 21}, {10, 0, 255, 1}},
      {CopyToCanvas_ayuv4444_bgra8888, {10, 150, 44, 21}, {1, 255, 0, 10}},
      {CopyToCanvas_ayuv4444_rgba8888, {10, 150, 44, 21}, {0, 255, 1, 10}},
      {CopyToCanvas_ayuv4444_ayuv4444, {10, 150, 44, 21}, {10, 150, 44, 21}},
  };
  for (const auto& c : cases) {
    // Filled with a pattern so that a byte left unwritten does not pass for a zero.
    Bytes canvas(c.expected.size(), 0xAA);
    c.write(c.pixel.data(), canvas.data(), nullptr, &kOnePixel, 4);
    EXPECT_EQ(canvas, c.expected);
  }
}

// Of a sample of 16 bits the first byte is taken: from 1 to 8, RGBA gives 1, 3, 5 and alpha 7.
// Gray goes to all three colours, and formats without alpha read as opaque.
TEST(CanvasReaders, ReadTheSamplesOfFileFormatsAtAStride) {
  const Bytes source{1, 2, 3, 4, 5, 6, 7, 8};
  const struct {
    PIXCONV_STRIDED_READER *argb, *ayuv;
    Color expected;
  } cases[] = {
      {CopyFromCanvas_rgbe8888_argb8888, CopyFromCanvas_rgbe8888_ayuv4444, {255, 1, 2, 3}},
      {CopyFromCanvas_rgb161616_argb8888, CopyFromCanvas_rgb161616_ayuv4444, {255, 1, 3, 5}},
      {CopyFromCanvas_rgba16161616_argb8888, CopyFromCanvas_rgba16161616_ayuv4444, {7, 1, 3, 5}},
      {CopyFromCanvas_grayalpha88_argb, CopyFromCanvas_grayalpha88_ayuv, {2, 1, 1, 1}},
      {CopyFromCanvas_grayalpha1616_argb, CopyFromCanvas_grayalpha1616_ayuv, {3, 1, 1, 1}},
  };
  constexpr UTIL_RECT kSecondRow{0, 1, 1, 1};
  // The first row is ten zero bytes and the samples start in the second, so a reader that ignores
  // the stride of 10 returns zeros.
  Bytes rows(10);
  rows.insert(rows.end(), source.begin(), source.end());
  uint8_t pixel[4];
  for (const auto& c : cases) {
    c.argb(rows.data(), pixel, 4, nullptr, &kSecondRow, 1, 10);
    EXPECT_EQ(colorAt(pixel), c.expected);
    c.ayuv(rows.data(), pixel, 4, nullptr, &kSecondRow, 1, 10);
    EXPECT_EQ(colorAt(pixel), forward(c.expected));
  }

  constexpr UTIL_RECT kColumn{0, 0, 1, 2};
  // Two rows of one pixel. The second is expected at byte 8 and not at 10, and the last two bytes
  // stay zero.
  Bytes dest(14);
  CopyFromCanvas_rgb888_argb8888(source.data(), dest.data(), 10, nullptr, &kColumn, 1, 4);
  EXPECT_EQ(dest, (Bytes{255, 1, 2, 3, 0, 0, 0, 0, 255, 5, 6, 7, 0, 0})) << "the stride is rounded down to 8";

  // The word is 0x0020, the bit between green and blue in rrrrrgggggabbbbb. This reader takes it
  // as the lowest of six green bits, 1 << 2 = 4, and sets alpha to 255.
  const Bytes alphaBitOnly{0x20, 0};
  CopyFromCanvas_rgb565g0_argb8888(alphaBitOnly.data(), pixel, nullptr, &kOnePixel, 1, 2);
  EXPECT_EQ(colorAt(pixel), (Color{255, 0, 4, 0}));
}

TEST(Canvas, KeepsTheFourPlanesOfA8r8g8b8InsideAnOrdinaryBitmap) {
  constexpr UTIL_RECT kCorner{4, 2, 1, 1};
  Noise block(kAyuvMode, 1, 1);
  // Stored in the block as A 10, Y 100, U 90, V 200. Red is 100 + 1.402 * 72 = 200.9, green 61.7
  // and blue 32.7, hence the 201, 62 and 33 below.
  kArgb.put(block.row(0), {10, 100, 90, 200});
  const Noise canvas(UTIL_COLORMODE_A8R8G8B8, 5, 3);
  findBlockWriter(UTIL_COLORMODE_A8R8G8B8, kAyuvMode)(block.bitmap, kCorner, canvas.bitmap, nullptr);
  const Bytes& bytes = canvas.planes[0];
  // Each plane is 5 * 3 = 15 bytes, and the pixel is the last of its plane: 2 * 5 + 4 = 14, then
  // 15 further on for each plane.
  EXPECT_EQ((Bytes{bytes[14], bytes[29], bytes[44], bytes[59]}), (Bytes{10, 201, 62, 33}));
  EXPECT_EQ(colorAt(readBlock(canvas.bitmap, kAyuvMode, kCorner, 1).data()), forward({10, 201, 62, 33}));
}

/// Sample `n` of a run of bytes.
int field(const Bytes& bytes, int n, int bits, bool highFirst) {
  // Samples of 16 bits are represented by their first byte.
  if (bits == 16) return bytes[2 * n];
  const int perByte = 8 / bits;
  // The multiplication binds first, then the shift, then the mask. In the byte 0x1B, sample 1 of
  // two bits is 1 when the high bits come first and 2 when the low bits do.
  return bytes[n / perByte] >> (highFirst ? perByte - 1 - n % perByte : n % perByte) * bits & ((1 << bits) - 1);
}

// The highest sample becomes 255, whatever the depth; the others are multiples of 16 or 64. With
// four bits the upper half moves up one step, so 7 gives 112 and 8 gives 144. Sample 15 has to be
// caught before that, as it would give 256.
int grayLevel(int sample, int bits) {
  if (bits >= 8) return sample;
  if (sample == (1 << bits) - 1) return 255;
  return bits == 4 ? 16 * (sample + sample / 8) : 64 * sample;
}

TEST(CanvasReaders, ReadGrayOfEveryDepthInBothBitOrders) {
  constexpr UTIL_SIZE kSize{27, 7};
  constexpr UTIL_RECT kRect{3, 1, 10, 3};
  // 64 bytes hold a row of 27 samples at every depth; the deepest needs 54.
  const Bytes source = Random().bytes(64 * kSize.height);
  for (const int bits : {1, 2, 4, 8, 16}) {
    for (const auto& [step, stride] : {std::pair{1, 64}, {2, 64}, {2, 0}}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, step " << step << ", stride " << stride);
      const auto read = [&, s = step, t = stride](PIXCONV_GRAY_READER* reader) {
        Bytes block(4 * kRect.width * kRect.height);
        reader(source.data(), block.data(), 4 * kRect.width, &kSize, &kRect, s, bits, t);
        return block;
      };
      const auto expect = [&, s = step, t = stride](bool highFirst, Color convert(Color)) {
        return blockOf(kRect, s, [&](int x, int y) {
          // For 16-bit samples the readers that are not `_rev` are expected to leave the zeroed
          // block as it is, so the conversion is not applied either.
          if (bits == 16 && !highFirst) return Color{};
          // A stride of 0 means that the samples run on without padding, so a row may begin within
          // a byte: at one bit, row 1 starts at bit 27. Otherwise the stride is turned into
          // samples, 8 * 64 / 2 = 256 at two bits.
          const int level =
              grayLevel(field(source, y * (t == 0 ? kSize.width : 8 * t / bits) + x, bits, highFirst), bits);
          return convert({255, level, level, level});
        });
      };
      EXPECT_EQ(read(CopyFromCanvas_gray_argb), expect(false, unchanged));
      EXPECT_EQ(read(CopyFromCanvas_gray_ayuv), expect(false, forward));
      EXPECT_EQ(read(CopyFromCanvas_gray_argb_rev), expect(true, unchanged));
      EXPECT_EQ(read(CopyFromCanvas_gray_ayuv_rev), expect(true, forward));
    }
  }
}

TEST(CanvasReaders, LookUpPalettes) {
  const Bytes palette{10, 20, 30, 200, 100, 50};
  constexpr UTIL_RECT kPair{0, 0, 2, 1};
  constexpr Color kFirst{255, 10, 20, 30};
  constexpr Color kSecond{255, 200, 100, 50};
  const uint8_t indices[] = {0, 1};
  // The `_rev` reader takes the high half first and sees entries 0 and 1; the other takes the low
  // half first and sees 1 and 0.
  const uint8_t nibbles = 0x01;
  Bytes block(8);
  const auto pixels = [&] { return std::pair{colorAt(&block[0]), colorAt(&block[4])}; };

  CopyFromCanvas_color256_ayuv4444(indices, block.data(), 8, nullptr, &kPair, 1, 2, palette.data());
  EXPECT_EQ(pixels(), std::pair(forward(kFirst), forward(kSecond)));
  CopyFromCanvas_color16_argb8888_rev(&nibbles, block.data(), 8, nullptr, &kPair, 1, 1, palette.data());
  EXPECT_EQ(pixels(), std::pair(kFirst, kSecond));
  CopyFromCanvas_color16_argb8888(&nibbles, block.data(), nullptr, &kPair, 1, 1, palette.data());
  EXPECT_EQ(pixels(), std::pair(kSecond, kFirst));
  // The last argument is the transparent index. Its pixel becomes four zeros in ARGB.
  CopyFromCanvas_color256_argb8888_transparency(indices, block.data(), 8, nullptr, &kPair, 1, 2, palette.data(), 1);
  EXPECT_EQ(pixels(), std::pair(kFirst, Color{}));
  // In AYUV the transparent pixel is black with neutral chroma, so U and V are 128 and not 0.
  CopyFromCanvas_color256_ayuv4444_transparency(indices, block.data(), 8, nullptr, &kPair, 1, 2, palette.data(), 0);
  EXPECT_EQ(pixels(), std::pair(Color{0, 0, 128, 128}, forward(kSecond)));

  // The palette's length reaches one byte into entry 2.
  constexpr UTIL_RECT kThree{0, 0, 3, 1};
  // Read from the high bits, these are entries 0, 1 and 2, with 0 left over.
  const uint8_t twoBitIndices = 0b00'01'10'00;
  const uint8_t alpha = 77;
  const Bytes cutPalette{10, 20, 30, 200, 100, 50, 1};
  block.assign(12, 9);
  copyFromCanvas_color_argb8888_rev(&twoBitIndices, block.data(), 12, nullptr, &kThree, 1, 2, 1, cutPalette.data(), 7,
                                    &alpha, 1);
  // The alpha table has one entry, so entry 0 gets 77 and the others 255. The colour of the entry
  // that is cut short is not written: its three bytes keep the 9 they were filled with.
  EXPECT_EQ(block, (Bytes{77, 10, 20, 30, 255, 200, 100, 50, 255, 9, 9, 9}));
}

TEST(CanvasReaders, TurnMasksIntoAlpha) {
  constexpr UTIL_RECT kPair{0, 0, 2, 1};
  constexpr UTIL_SIZE kPairSize{2, 1};
  const Bytes colors{1, 2, 3, 4, 5, 6, 7, 8};
  Bytes block = colors;
  const uint8_t nibbles = 0x87;
  // Puts the gray into the alpha bytes and leaves the colours. The low half comes first, and the
  // levels are those of grayLevel: 7 gives 112 and 8 gives 144.
  Merge_gray_axxx(&nibbles, block.data(), &kPairSize, &kPair, 1, 4, 1);
  EXPECT_EQ(block, (Bytes{112, 2, 3, 4, 144, 6, 7, 8}));
  // Takes alpha from the second byte of each pixel of the second picture and the colours from the
  // first picture.
  Pixconv_axxx_gray_axxx(colors.data(), Bytes{0, 40, 0, 0, 0, 50, 0, 0}.data(), block.data(), &kPairSize);
  EXPECT_EQ(block, (Bytes{40, 2, 3, 4, 50, 6, 7, 8}));

  // Boxes of four, three and no set bits; below them one whose lower half lies outside the mask.
  Bytes bits{0b00'01'11, 0b00'11'11, 0b00'00'11};
  UTIL_BUFFER buffer{3, bits.data()};
  // In memory the low byte comes first, so this is alpha 0xF0 and the colours 1, 2, 3.
  uint32_t argb = 0x030201F0;
  uint32_t ayuv = 0x060504E0;
  const ZOLIMAGE mask{&buffer, 6, 3, 1, UTIL_COLORMODE_COLOR1, &argb, &ayuv};
  constexpr UTIL_RECT kTop{0, 0, 3, 1};
  // At a factor of 2 this is mask rows 2 and 3, and the mask has three rows. Two of the four
  // places are set, and those outside count as not set.
  constexpr UTIL_RECT kBottom{0, 1, 1, 1};
  block.resize(12);
  CopyFromCanvas_color1_alfa(&mask, block.data(), &kTop, 2, 1);
  EXPECT_EQ(block, (Bytes{0xF0, 1, 2, 3, 180, 1, 2, 3, 0, 1, 2, 3}));  // 3/4 of 240.
  CopyFromCanvas_color1_alfa(&mask, block.data(), &kBottom, 2, 0);
  EXPECT_EQ(colorAt(block.data()), (Color{112, 4, 5, 6}));  // 1/2 of 224.
}

// A box of k of its 16 bits set, for every k, in colours of every opacity: alpha is the colour's share of the
// coverage, to within rounding, until a box is mostly covered, and then the colour's own; it never grows beyond it.
TEST(CanvasReaders, MaskAlphaGrowsWithCoverageUpToTheColours) {
  constexpr int kFactor = 4;
  // One box for each count from 0 to 16.
  constexpr int kBoxes = kFactor * kFactor + 1;
  // Box k covers columns 4k to 4k + 3 of four rows; its first k bits in row order are set.
  const int width = kFactor * kBoxes;
  const int scanline = (width + 7) / 8;
  Bytes bits(static_cast<size_t>(scanline) * kFactor);
  for (int box = 0; box < kBoxes; ++box) {
    for (int bit = 0; bit < box; ++bit) {
      // The low bit of a byte is the leftmost column. Bit 6 of box k is column 4k + 2 of row 1.
      const int x = kFactor * box + bit % kFactor, y = bit / kFactor;
      bits[y * scanline + x / 8] |= static_cast<uint8_t>(1 << x % 8);
    }
  }
  UTIL_BUFFER buffer{static_cast<uint32_t>(bits.size()), bits.data()};
  for (const uint32_t alpha : {255u, 200u, 100u, 1u, 0u}) {
    SCOPED_TRACE(alpha);
    uint32_t argb = 0x30201000u | alpha, ayuv = 0x80804000u | alpha;  // A is the low byte.
    const ZOLIMAGE mask{&buffer, width, kFactor, static_cast<uint32_t>(scanline), UTIL_COLORMODE_COLOR1, &argb, &ayuv};
    const UTIL_RECT row{0, 0, kBoxes, 1};
    Bytes block(4 * kBoxes);
    CopyFromCanvas_color1_alfa(&mask, block.data(), &row, kFactor, 1);
    int previous = 0;
    for (int box = 0; box < kBoxes; ++box) {
      const int drawn = block[4 * box];
      const double share = box / double{kFactor * kFactor};
      EXPECT_GE(drawn, previous) << box << " of 16";
      EXPECT_LE(drawn, static_cast<int>(alpha)) << box << " of 16";
      // Up to 12 of 16 bits the share is exact to within one; above that, the two checks before
      // this one still hold the alpha between its predecessor and the colour's.
      if (share <= 0.75) {
        EXPECT_NEAR(drawn, share * alpha, 1.0) << box << " of 16";
      }
      previous = drawn;
    }
    // Whatever happens in between, an empty box is clear and a full one has the colour's own
    // alpha.
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[4 * (kBoxes - 1)], alpha);
  }
}

TEST(CanvasWriters, PlaceGrayByCanvasColumn) {
  // Starts at column 3, within a byte at the depths below eight, so the writer has to keep the
  // neighbours that share its first and last bytes.
  constexpr UTIL_RECT kRect{3, 1, 10, 2};
  for (const auto& [mode, bits] : {std::pair{UTIL_COLORMODE_GRAY1, 1},
                                   {UTIL_COLORMODE_GRAY2, 2},
                                   {UTIL_COLORMODE_GRAY4, 4},
                                   {UTIL_COLORMODE_GRAY8, 8}}) {
    for (const UTIL_COLORMODE working : {kArgbMode, kAyuvMode}) {
      const Noise block(working, kRect.width, kRect.height);
      // 24 columns fill whole bytes at every depth, so a sample's number is simply 24 * y + x.
      const Noise canvas(mode, 24, 4);
      const Noise before(canvas);
      findBlockWriter(mode, working)(block.bitmap, kRect, canvas.bitmap, nullptr);
      forEachPixel({0, 0, 24, 4}, [&, depth = bits](int x, int y) {
        int expected = field(before.planes[0], 24 * y + x, depth, false);
        if ((y == 1 || y == 2) && x >= 3 && x <= 12) {
          const Color color = block.at(x - 3, y - 1);
          // The highest bits of the luma, without rounding: 200 at two bits is 200 >> 6 = 3.
          expected = (working == kArgbMode ? forward(color) : color)[1] >> (8 - depth);
        }
        ASSERT_EQ(field(canvas.planes[0], 24 * y + x, depth, false), expected)
            << depth << " bits at " << x << ", " << y;
      });
    }
  }
}

TEST(CanvasWriters, ChooseTheFirstNearestPaletteEntry) {
  // Entry 0 is black, 1 to 254 are 10 and 255 is 200. The value 5 is as far from 0 as from 10, so
  // the lower index wins; 6 is nearer to 10, and 1 is the first of many equals.
  Bytes palette(3 * 256, 10);
  std::fill_n(&palette[0], 3, 0);
  std::fill_n(&palette[3 * 255], 3, 200);
  EXPECT_EQ(find256ColorIndex(5, 5, 5, palette.data()), 0u);
  EXPECT_EQ(find256ColorIndex(6, 5, 5, palette.data()), 1u);
  EXPECT_EQ(find256ColorIndex(190, 190, 190, palette.data()), 255u);
  // Looks at sixteen entries, so entry 255 is out of reach and the nearest is 10.
  EXPECT_EQ(find16ColorIndex(190, 190, 190, palette.data()), 1u);

  constexpr UTIL_RECT kPair{0, 0, 2, 1};
  // As AYUV these are black and gray 190, entries 0 and 1 of the first sixteen. As ARGB they are
  // (0, 128, 128) and (190, 128, 128), nearest to 10 and to 200.
  const Bytes block{255, 0, 128, 128, 255, 190, 128, 128};
  Bytes canvas(2, 0xAA);
  CopyToCanvas_ayuv4444_color16(block.data(), canvas.data(), nullptr, &kPair, 2, palette.data());
  // The first pixel goes into the low half of the byte. The second byte is not needed and keeps
  // its pattern.
  EXPECT_EQ(canvas, (Bytes{0x10, 0xAA}));
  CopyToCanvas_argb8888_color256(block.data(), canvas.data(), nullptr, &kPair, 2, palette.data());
  EXPECT_EQ(canvas, (Bytes{1, 255}));
}

TEST(ErrorDiffusion, CarriesErrorsRightAndDownAcrossBlocks) {
  const Bytes block{0, 7, 3, 7, 0, 7, 3, 7, 0, 7, 3, 7};
  std::array<uint16_t, 9> canvas{};
  // Belongs to the caller and links the two calls: each writes one row and finds the errors of the
  // row above here.
  std::array<uint32_t, 5> errors{};
  auto* plane = reinterpret_cast<uint8_t*>(canvas.data());
  UTIL_RECT rect{1, 0, 3, 1};
  CopyToCanvasWithDithering_argb8888_rgb565(block.data(), &rect, errors.data(), plane, 2, 8);
  // The first pixel keeps its low bits 7, 3, 7 as errors. Red of the second is 7 + 2 * 7 / 4 = 10,
  // which writes 1 and leaves 2; its green is 3 + 2 * 3 / 4 = 4 and leaves nothing.
  EXPECT_EQ(errors, (std::array<uint32_t, 5>{0, 0x07030700, 0x02000200, 0x00030000, 0}));
  rect.y = 1;
  CopyToCanvasWithDithering_argb8888_rgb565(block.data(), &rect, errors.data(), plane, 2, 8);
  // The row above now counts too: red of the second pixel is 7 + (2 + 2 * 7) / 4 = 11 and leaves
  // 3.
  EXPECT_EQ(errors, (std::array<uint32_t, 5>{0, 0x07030700, 0x03000300, 0x00030000, 0}));
  EXPECT_EQ(canvas, (std::array<uint16_t, 9>{0, 0, 0, 0x0821, 0x0801, 0, 0, 0x0821, 0x0801}));
}

TEST(ErrorDiffusion, MatchesItsRuleChannelByChannel) {
  constexpr UTIL_RECT kRect{0, 0, 40, 20};
  for (const auto& [mode, bits] :
       {std::pair{UTIL_COLORMODE_RGB565, k565}, {UTIL_COLORMODE_BGR565, {"bbbbbggggggrrrrr"}}}) {
    for (const UTIL_COLORMODE working : {kArgbMode, kAyuvMode}) {
      const Noise block(working, kRect.width, kRect.height);
      const Noise canvas(mode, kRect.width, kRect.height);
      const Noise expected(canvas);
      // One row of errors, overwritten from left to right.
      std::vector<Color> above(kRect.width);
      forEachPixel(kRect, [&, layout = bits](int x, int y) {
        const uint8_t* p = block.row(y) + 4 * x;
        const Argb rgb = toArgb<TruncatingForm>({p[0], p[1], p[2], p[3]});
        Color color = working == kArgbMode ? colorAt(p) : Color{0, rgb.r, rgb.g, rgb.b};
        for (int c = 1; c < 4; ++c) {
          // At this point above[x] is still the error of the row above, while above[x - 1] is
          // already that of this row's left neighbour, which counts double. The first column takes
          // no error, and the sum stops at 255.
          if (x > 0) color[c] = std::min(255, color[c] + (above[x][c] + 2 * above[x - 1][c]) / 4);
          // What the canvas cannot hold: two bits of green and three of red and blue.
          above[x][c] = color[c] % (c == 2 ? 4 : 8);
        }
        layout.put(expected.row(y) + 2 * x, color);
      });
      // Must start at zero, as the model's errors do.
      std::vector<uint32_t> errors(kRect.width + 1);
      findBlockWriter(mode, working, {.errorDiffusion = true})(block.bitmap, kRect, canvas.bitmap, errors.data());
      EXPECT_EQ(canvas.planes, expected.planes);
    }
  }
}

TEST(YuvCanvas, ReadersTakeTheChromaThatCoversEachPixel) {
  for (const UTIL_COLORMODE mode :
       {UTIL_COLORMODE_AYUV4444, UTIL_COLORMODE_YUV420P, UTIL_COLORMODE_YUV422P, UTIL_COLORMODE_YUV420SP,
        UTIL_COLORMODE_YVU420SP, UTIL_COLORMODE_YUV422SP, UTIL_COLORMODE_YVU422SP, UTIL_COLORMODE_YUV422_UY1VY2,
        UTIL_COLORMODE_YUV422_Y1UY2V, UTIL_COLORMODE_YUV422_VY2UY1, UTIL_COLORMODE_YUV422_Y1Y2UV}) {
    EXPECT_EQ(findBlockReader(mode, kArgbMode), nullptr);
    // Larger steps from YUV420SP average whole boxes and have a test of their own below.
    for (int step = 1; step <= (mode == UTIL_COLORMODE_YUV420SP ? 1 : 3); ++step) {
      const Noise source(mode, 36 * step, 4 * step, 3);
      // The rectangles start on even and on odd pixels, and one is a single pixel whose chroma
      // belongs to its upper left neighbour too.
      for (const UTIL_RECT& rect : {UTIL_RECT{4, 0, 32, 4}, {1, 1, 35, 3}, {3, 3, 1, 1}}) {
        EXPECT_EQ(readBlock(source.bitmap, kAyuvMode, rect, step),
                  blockOf(rect, step, std::bind_front(&Noise::at, &source)))
            << mode;
      }
    }
  }
}

TEST(YuvCanvas, BufferReadersFindThePlanes) {
  constexpr UTIL_SIZE kSize{6, 4};
  constexpr UTIL_RECT kRect{0, 0, 6, 4};
  // The `sp32` form has rows of 8 bytes for 6 pixels, so chroma starts at 32, and pixel (3, 2)
  // takes it from 42 and 43. The planar form has no padding: 24 bytes of luma, then two planes of
  // 6.
  const Bytes b = Random().bytes(48);
  Bytes block(96);
  CopyFromCanvas_yuv420sp32_ayuv4444(b.data(), block.data(), &kRect, 1, &kSize);
  EXPECT_EQ(block, blockOf(kRect, 1, [&](int x, int y) {
              return Color{255, b[8 * y + x], b[32 + y / 2 * 8 + x / 2 * 2], b[33 + y / 2 * 8 + x / 2 * 2]};
            }));
  CopyFromCanvas_yuv420p_argb8888(b.data(), block.data(), &kRect, 1, &kSize);
  EXPECT_EQ(block, blockOf(kRect, 1, [&](int x, int y) {
              return exact({255, b[6 * y + x], b[24 + y / 2 * 3 + x / 2], b[30 + y / 2 * 3 + x / 2]});
            }));
}

TEST(YuvCanvas, BoxReaderAveragesBoxesCutByTheEdges) {
  const Noise source(UTIL_COLORMODE_YUV420SP, 38, 21, 2);
  for (const int n : {2, 3, 4, 5, 8, 17}) {
    // Leaves out the first column of boxes and goes on to the partial ones at the edges: at n = 17
    // the last box starts at column 34 and has 4 of its 17 columns.
    const UTIL_RECT rect{1, 0, (38 + n - 1) / n - 1, (21 + n - 1) / n};
    const auto box = [&](int x, int y) {
      const UTIL_RECT luma{x, y, std::min(n, 38 - x), std::min(n, 21 - y)};
      // Half the luma box, rounded down but at least one sample: a box 3 wide has one chroma
      // column, and so has one cut to a single pixel.
      const UTIL_RECT chroma{x, y, std::max(luma.width / 2, 1), std::max(luma.height / 2, 1)};
      // The mean is cut to an integer. Spacing 2 takes each chroma sample once, though `at` gives
      // it for each of the pixels it covers.
      const auto mean = [&](const UTIL_RECT& area, int spacing, int channel) {
        int sum = 0;
        forEachPixel(area, [&](int i, int j) { sum += source.at(x + spacing * i, y + spacing * j)[channel]; });
        return sum / (area.width * area.height);
      };
      return Color{255, mean(luma, 1, 1), mean(chroma, 2, 2), mean(chroma, 2, 3)};
    };
    EXPECT_EQ(readBlock(source.bitmap, kAyuvMode, rect, n), blockOf(rect, n, box)) << n;
  }
}

TEST(YuvCanvas, WritersTakeChromaFromTheTopLeftPixel) {
  constexpr UTIL_RECT kRect{2, 2, 38, 3};
  for (const UTIL_COLORMODE mode :
       {UTIL_COLORMODE_YUV420P, UTIL_COLORMODE_YUV422P, UTIL_COLORMODE_YUV420SP, UTIL_COLORMODE_YVU420SP,
        UTIL_COLORMODE_YUV422SP, UTIL_COLORMODE_YVU422SP, UTIL_COLORMODE_YUV422_UY1VY2, UTIL_COLORMODE_YUV422_Y1UY2V}) {
    const Noise block(kAyuvMode, kRect.width, kRect.height);
    const Noise canvas(mode, 42, 6, 3);
    const Noise expected(canvas);
    forEachPixel(kRect, [&](int i, int j) {
      // Chroma comes from the even columns. In 4:2:0 it comes from the block's first row alone:
      // the third row, j = 2, is expected to write luma and leave the canvas's chroma as it was.
      const bool withChroma = i % 2 == 0 && (j == 0 || util_getSubSampling(mode) != UTIL_SUBSAMPLING_420);
      for (int c = 0; c < (withChroma ? 3 : 1); ++c)
        *expected.samples(kRect.x + i, kRect.y + j)[c] = block.at(i, j)[1 + c];
    });
    findBlockWriter(mode, kAyuvMode)(block.bitmap, kRect, canvas.bitmap, nullptr);
    EXPECT_EQ(canvas.planes, expected.planes) << mode;
  }
}

}  // namespace
}  // namespace fotoquel::test
