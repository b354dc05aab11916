// GIF, BMP, WBMP and TIFF against ImageMagick.
#include "tests/support/magick_peer.h"

#include <bit>
#include <filesystem>
#include <map>

#include "tests/codec/decoding.h"
#include "tests/codec/files.h"

namespace fotoquel::test {
namespace {

/// Colours multiplied by their alpha, in which transparent pixels are equal whatever their colour, and a file that
/// stores them so is compared as it stores them.
Picture premultiplied(Picture picture) {
  for (auto pixel = picture.bytes.begin(); pixel != picture.bytes.end(); pixel += 4) {
    for (int c = 1; c < 4; ++c) pixel[c] = static_cast<uint8_t>((pixel[c] * pixel[0] + 127) / 255);
  }
  return picture;
}

void expectNear(const Picture& decoded, const Picture& expected, int tolerance = 0) {
  ASSERT_EQ(decoded.width, expected.width);
  ASSERT_EQ(decoded.height, expected.height);
  EXPECT_LE(maxDifference(premultiplied(decoded).bytes, premultiplied(expected).bytes), tolerance);
}

struct Variant {
  const char* name;
  ORBA_IMAGEFORMAT format;
  const char* coder;
  const char* options;
};

constexpr Variant kVariants[] = {
    {"Bmp24", ORBA_IMAGEFORMAT_BMP, "bmp3", "-alpha off"},
    {"BmpRle", ORBA_IMAGEFORMAT_BMP, "bmp3", "-alpha off -colors 200 -compress RLE"},
    {"Bmp4", ORBA_IMAGEFORMAT_BMP, "bmp3", "-alpha off -colors 11 -compress none"},
    {"BmpCore1", ORBA_IMAGEFORMAT_BMP, "bmp2", "-alpha off -monochrome"},
    {"Wbmp", ORBA_IMAGEFORMAT_WBMP, "wbmp", "-alpha off"},
    {"Gif", ORBA_IMAGEFORMAT_GIF, "gif", ""},
    {"GifInterlaced", ORBA_IMAGEFORMAT_GIF, "gif", "-alpha off -interlace GIF -colors 5"},
    {"TiffRgba", ORBA_IMAGEFORMAT_TIFF, "tiff", "-compress none -define tiff:endian=msb -define tiff:rows-per-strip=9"},
    {"TiffPremultiplied", ORBA_IMAGEFORMAT_TIFF, "tiff", "-compress RLE -define tiff:alpha=associated"},
    {"TiffPackBits", ORBA_IMAGEFORMAT_TIFF, "tiff", "-alpha off -compress RLE -define tiff:rows-per-strip=10"},
    {"TiffPalette8", ORBA_IMAGEFORMAT_TIFF, "tiff", "-alpha off -compress RLE -colors 200 -depth 8"},
    {"TiffPalette4", ORBA_IMAGEFORMAT_TIFF, "tiff", "-alpha off -compress none -colors 16 -depth 4"},
    {"TiffGray8", ORBA_IMAGEFORMAT_TIFF, "tiff", "-alpha off -compress none -colorspace gray"},
    {"TiffGray4", ORBA_IMAGEFORMAT_TIFF, "tiff", "-alpha off -compress none -colorspace gray -depth 4"},
    {"TiffGray1", ORBA_IMAGEFORMAT_TIFF, "tiff", "-alpha off -compress RLE -monochrome -depth 1"},
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

using WrittenByMagick = testing::TestWithParam<Variant>;

INSTANTIATE_TEST_SUITE_P(, WrittenByMagick, testing::ValuesIn(kVariants), testing::PrintToStringParamName());

TEST_P(WrittenByMagick, DecodesAsItDoes) {
  const Variant& variant = GetParam();
  Picture picture = scene(131, 77);
  for (int x = 0; x < picture.width; ++x) picture.at(x, 5) = static_cast<uint8_t>(x);
  const TempFile file(encodeWithMagick(picture, variant.coder, variant.options));
  const Outcome outcome = decodeFile(variant.format, file.read());
  EXPECT_OK(outcome.result);
  expectNear(outcome.picture, readWithMagick(std::string(variant.coder) + ":" + file.path()));
}

TEST(AgainstMagick, TiffsOfKindsThatTheLibraryLacksAreUnsupported) {
  // CMYK, with alpha too (five samples), 16-bit samples, grey with alpha, palettes of 1 and 2 bits and palettes with
  // alpha are valid files, not corrupt ones.
  for (const char* options : {"-alpha off -colorspace cmyk", "-alpha on -colorspace cmyk", "-alpha off -depth 16",
                              "-alpha on -colorspace gray", "-alpha off -colors 2 -type palette -depth 1",
                              "-alpha off -colors 4 -type palette -depth 2", "-alpha on -type palettematte"}) {
    SCOPED_TRACE(options);
    const Bytes file = encodeWithMagick(scene(9, 7), "tiff", std::string("-compress none ") + options);
    EXPECT_EQ(decodeFile(ORBA_IMAGEFORMAT_TIFF, file).result, ZOLERR_UNSUPPORTED_FORMAT);
  }
}

TEST(AgainstMagick, TiffStripsHoldTheirRowsWhateverTheirCounts) {
  // Three strips of two rows of 3 grey samples, each followed by two bytes that are not the picture's.
  constexpr int kStrips = 3, kStripBytes = 6, kGap = 2;
  Bytes data;
  for (int i = 0; i < kStrips * (kStripBytes + kGap); ++i)
    data.push_back(i % (kStripBytes + kGap) < kStripBytes ? i : 0xEE);
  const std::vector<uint32_t> offsets = {8, 8 + kStripBytes + kGap, 8 + 2 * (kStripBytes + kGap)};
  for (const std::vector<uint32_t>& counts : std::vector<std::vector<uint32_t>>{
           {6, 6, 6}, {8, 8, 8}, {6, 8, 6}, {8, 6, 6}, {6, 4, 6}, {6, 6, 2}, {1, 1, 1}}) {
    SCOPED_TRACE(testing::PrintToString(counts));
    const TempFile file(
        TiffFile{{{256, {3}}, {257, {6}}, {258, {8}}, {262, {1}}, {273, offsets}, {278, {2}}, {279, counts}}, data}
            .bytes());
    const Outcome outcome = decodeFile(ORBA_IMAGEFORMAT_TIFF, file.read());
    EXPECT_OK(outcome.result);
    expectNear(outcome.picture, readWithMagick(std::string("tiff:") + file.path()));
  }
}

TEST(AgainstMagick, GifFramesWhoseCodesEndEarlyAreIncomplete) {
  // ImageMagick refuses a frame whose end code comes before its last pixel, as giflib does. The library shows the
  // pixels that it has, and index 0 for the others, as of a cut file.
  constexpr UTIL_SIZE kSize{4, 3};
  for (const int pixels : {0, 1, 11, 12}) {
    SCOPED_TRACE(pixels);
    Bytes indices, reds(kSize.width * kSize.height);
    for (int i = 0; i < pixels; ++i) reds[i] = 10 * indices.emplace_back(1 + i % 6);
    const TempFile file(gifFile(kSize, {{{0, 0, kSize.width, kSize.height}, indices}}));
    const Outcome outcome = decodeFile(ORBA_IMAGEFORMAT_GIF, file.read());
    EXPECT_EQ(outcome.picture.channel(1).bytes, reds);
    const Picture theirs = readWithMagick(file.path());
    if (pixels == kSize.width * kSize.height) {
      EXPECT_OK(outcome.result);
      expectNear(outcome.picture, theirs);
    } else {
      EXPECT_TRUE(theirs.bytes.empty());
      EXPECT_EQ(outcome.result, ZOLERR_ENDED_EARLY);
    }
  }
}

TEST(AgainstMagick, GifFramesWithPixelsToSpareAreWhole) {
  // The codes 1, 10 and 11 make strings of one, two and three pixels of index 1: six for a frame of five.
  BitPacker codes;
  for (const uint32_t code : {8, 1, 10, 11, 9}) codes.put(code, 4);
  const TempFile file(
      gifFile({5, 1}, {{.rect = {0, 0, 5, 1}, .data = join({{3, uint8_t(codes.bytes.size())}, codes.bytes, {0}})}}));
  const Outcome outcome = decodeFile(ORBA_IMAGEFORMAT_GIF, file.read());
  EXPECT_OK(outcome.result);
  EXPECT_EQ(outcome.picture.channel(1).bytes, Bytes(5, 10));
  expectNear(outcome.picture, readWithMagick(file.path()));
}

TEST(AgainstMagick, OptimizedAnimationInAnyOrder) {
  const TempFile file(encodeWithMagick(scene(90, 60), "gif",
                                       "'(' +clone -region 30x20+7+9 -negate +region ')' "
                                       "'(' +clone -fill red -draw 'circle 50,30 50,45' ')' "
                                       "'(' -clone 0 -fill blue -draw 'line 3,3 80,20' ')' -layers optimize"));
  Decoding decoding(ORBA_IMAGEFORMAT_GIF, file.read());
  ASSERT_OK(decoding.parse());
  for (const uint32_t frame : {2, 3, 1, 0, 3}) {
    const TempFile composed({}, ".png");
    const std::string command = "convert " + std::string(file.path()) + " -coalesce '(' -clone " +
                                std::to_string(frame) + " ')' -delete 0--2 " + composed.path();
    ASSERT_EQ(std::system(command.c_str()), 0);
    expectNear(decoding.frame(frame), readWithMagick(composed.path()));
  }
}

/// A colour of a pixel in the bits of `mask`, repeated until they fill a byte, or the top 8 when there are more.
uint8_t fieldLevel(uint32_t pixel, uint32_t mask) {
  const int bits = std::popcount(mask);
  const uint32_t value = (pixel & mask) >> std::countr_zero(mask);
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  uint32_t repeated = 0;
  int filled = 0;
  for (; filled < 8; filled += bits) repeated = repeated << bits | value;
  return static_cast<uint8_t>(repeated >> (filled - 8));
}

/// The picture of the rows of a bottom-up bit-field file, read by its masks.
Picture byMasks(UTIL_SIZE size, uint32_t bitsPerPixel, std::span<const uint8_t> rows,
                const std::array<uint32_t, 3>& masks) {
  Picture picture{size.width, size.height};
  const size_t pixelBytes = bitsPerPixel / 8, stride = roundUp(size.width * pixelBytes, 4);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const uint8_t* at = &rows[(size.height - 1 - y) * stride + x * pixelBytes];
      const uint32_t pixel =
          pixelBytes == 2 ? at[0] | at[1] << 8 : at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24;
      picture.at(x, y) = 255;
      for (int c = 0; c < 3; ++c) picture.at(x, y, 1 + c) = fieldLevel(pixel, masks[c]);
    }
  }
  return picture;
}

TEST(AgainstMagick, BitFieldsAreReadWhereTheirMasksLie) {
  constexpr UTIL_SIZE kSize{6, 5};  // Rows of 16 bits that need no padding.
  const struct {
    uint32_t bitsPerPixel;
    std::array<uint32_t, 3> masks;
    int tolerance;  ///< Of ImageMagick; -1 where it shows another picture.
  } kCases[] = {
      {32, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0},
      {32, {0xFF000000, 0x00000FF0, 0x00FF0000}, 0},
      {32, {0x0000FF00, 0x00FF0000, 0xFF000000}, 0},
      {16, {0xF800, 0x07C0, 0x003E}, 0},
      {16, {0x001F, 0x07E0, 0xF800}, 0},
      // ImageMagick takes fields above 8 bits through 16, rounding down, so that it lies 1 below.
      {32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 1},
      // It spreads only 5-bit fields and the green of 5-6-5 over the byte; other narrow ones it shifts to the top,
      // so that white shows 252 here, and 192 with 2 bits of red. The library spreads them all, as its 5-bit ones.
      {16, {0xFC00, 0x03E0, 0x001F}, 3},
      {16, {0x0030, 0x000E, 0x0001}, -1},
      {16, {0x0F00, 0x00F0, 0x000F}, -1},
  };
  Random random;
  for (const auto& [bitsPerPixel, masks, tolerance] : kCases) {
    const Bytes pixels = random.bytes(kSize.width * kSize.height * bitsPerPixel / 8);
    const Bytes table = little(4, {masks[0], masks[1], masks[2]});
    const TempFile file(BmpFile{kSize, bitsPerPixel, pixels, 3, table}.bytes());
    const Outcome outcome = decodeFile(ORBA_IMAGEFORMAT_BMP, file.read());
    SCOPED_TRACE(testing::Message() << std::hex << masks[0] << " " << masks[1] << " " << masks[2]);
    ASSERT_OK(outcome.result);
    EXPECT_EQ(outcome.picture, byMasks(kSize, bitsPerPixel, pixels, masks));
    if (tolerance >= 0) expectNear(outcome.picture, readWithMagick(std::string("bmp:") + file.path()), tolerance);
  }
  if (!corpusPath().empty()) {
    // Its fields of 2, 3 and 1 bits are those of the case above.
    const Bytes file = readFile(corpusPath("bmp/rgb16-231.bmp"));
    const Outcome outcome = decodeFile(ORBA_IMAGEFORMAT_BMP, file);
    ASSERT_OK(outcome.result);
    EXPECT_EQ(outcome.picture, byMasks({127, 64}, 16, std::span(file).subspan(66), {0x30, 0xE, 0x1}));
  }
}

/// A file of the corpus that does not decode to ImageMagick's picture.
struct Exception {
  const char* namePrefix;
  ZOLERROR result;
  bool wholeName = false;

  bool matches(const std::string& name) const { return wholeName ? name == namePrefix : name.starts_with(namePrefix); }
};

/// `tolerances` names the files whose pictures may lie further from ImageMagick's than by nothing.
void checkCorpus(ORBA_IMAGEFORMAT format, const std::string& folder, std::span<const Exception> exceptions,
                 const std::map<std::string, int>& tolerances = {}) {
  const std::vector<std::string> paths = corpusFiles(folder);
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string name = std::filesystem::path(path).stem();
    const auto exception = std::ranges::find_if(exceptions, [&](const Exception& row) { return row.matches(name); });
    const Outcome outcome = decodeFile(format, readFile(path));
    if (exception != exceptions.end()) {
      EXPECT_EQ(outcome.result, exception->result);
    } else {
      EXPECT_OK(outcome.result);
      expectNear(outcome.picture, readWithMagick(std::string(folder).append(":").append(path)),
                 tolerances.contains(name) ? tolerances.at(name) : 0);
    }
  }
}

TEST(AgainstMagick, BmpCorpus) {
  SKIP_WITHOUT_CORPUS();
  constexpr Exception kExceptions[] = {
      // Headers of 56 and 124 bytes.
      {"V3_", ZOLERR_UNSUPPORTED_FORMAT},
      {"V5_24_Bit", ZOLERR_UNSUPPORTED_FORMAT},
      {"pal8v5", ZOLERR_UNSUPPORTED_FORMAT},
      {"rgb24prof", ZOLERR_UNSUPPORTED_FORMAT},
      {"rgba", ZOLERR_UNSUPPORTED_FORMAT},
      {"imagemagick_invalid_run_length", ZOLERR_UNSUPPORTED_FORMAT},
      // Other depths.
      {"pal2", ZOLERR_UNSUPPORTED_FORMAT},
      {"Bad_badbitcount", ZOLERR_UNSUPPORTED_FORMAT},
      // Fields of 2, 3 and 1 bits, which ImageMagick does not spread (BitFieldsAreReadWhereTheirMasksLie).
      {"rgb16-231", ZOLERR_OK},
      // Beyond the image limit.
      {"Bad_height", ZOLERR_BAD_SIZE},
      {"Bad_width", ZOLERR_BAD_SIZE},
      {"Bad_reallybig", ZOLERR_BAD_SIZE},
      {"Bad_unusual_extend_buffer_usage", ZOLERR_BAD_SIZE},
      // Cut short.
      {"Bad_shortfile", ZOLERR_ENDED_EARLY},
      // Flaws that leave the picture readable, but for which ImageMagick refuses the file.
      {"Bad_badplanes", ZOLERR_OK},
      {"Bad_clrsUsed", ZOLERR_OK},
      {"Bad_pal8oversizepal", ZOLERR_OK},
      {"pal4rlecut", ZOLERR_OK},
      {"pal8badindex", ZOLERR_OK},
  };
  // Fields of 11 and 10 bits, which ImageMagick rounds down (BitFieldsAreReadWhereTheirMasksLie).
  checkCorpus(ORBA_IMAGEFORMAT_BMP, "bmp", kExceptions, {{"rgb32-111110", 1}});
}

TEST(AgainstMagick, TiffCorpus) {
  SKIP_WITHOUT_CORPUS();
  constexpr Exception kExceptions[] = {
      {"hpredict", ZOLERR_UNSUPPORTED_FORMAT, true},  // Compressed otherwise.
      {"fax4", ZOLERR_UNSUPPORTED_FORMAT},            // Likewise.
      {"rgb-3c-16b", ZOLERR_UNSUPPORTED_FORMAT},      // 16 bits.
  };
  // ImageMagick divides associated alpha out rounding down, so that 1 of alpha 16 shows 15 where 16 is nearest;
  // multiplied back, its colours miss the file's by 1 in 36 samples, and the library's in none.
  checkCorpus(ORBA_IMAGEFORMAT_TIFF, "tiff", kExceptions, {{"hpredict_packbits", 1}});
}

}  // namespace
}  // namespace fotoquel::test
