// GIF, BMP, WBMP and TIFF against ImageMagick.
#include "tests/support/magick_peer.h"

#include <filesystem>
#include <map>

#include "tests/codec/decoding.h"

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
      expectNear(outcome.picture, readWithMagick(folder + ":" + path),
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
      // Other depths, and other 16-bit masks.
      {"pal2", ZOLERR_UNSUPPORTED_FORMAT},
      {"Bad_badbitcount", ZOLERR_UNSUPPORTED_FORMAT},
      {"rgb16-231", ZOLERR_UNSUPPORTED_FORMAT},
      // Too large to prefetch.
      {"Bad_height", ZOLERR_BAD_ARGUMENT},
      {"Bad_width", ZOLERR_BAD_ARGUMENT},
      {"Bad_reallybig", ZOLERR_BAD_ARGUMENT},
      {"Bad_unusual_extend_buffer_usage", ZOLERR_BAD_ARGUMENT},
      // Cut short.
      {"Bad_shortfile", ZOLERR_ENDED_EARLY},
      // Flaws that leave the picture readable, but for which ImageMagick refuses the file.
      {"Bad_badplanes", ZOLERR_OK},
      {"Bad_clrsUsed", ZOLERR_OK},
      {"Bad_pal8oversizepal", ZOLERR_OK},
      {"pal4rlecut", ZOLERR_OK},
      {"pal8badindex", ZOLERR_OK},
      // 32-bit masks that match no layout.
      {"rgb32-111110", ZOLERR_UNSUPPORTED_FORMAT},
      {"rgb32bf", ZOLERR_UNSUPPORTED_FORMAT},
  };
  checkCorpus(ORBA_IMAGEFORMAT_BMP, "bmp", kExceptions);
}

TEST(AgainstMagick, TiffCorpus) {
  SKIP_WITHOUT_CORPUS();
  constexpr Exception kExceptions[] = {
      {"hpredict", ZOLERR_UNSUPPORTED_FORMAT, true},  // Compressed otherwise.
      {"fax4", ZOLERR_UNSUPPORTED_FORMAT},            // Likewise.
      {"rgb-3c-16b", ZOLERR_UNSUPPORTED_FORMAT},      // 16 bits.
      {"mandrill", ZOLERR_CORRUPT_DATA},              // Byte counts without RowsPerStrip.
  };
  // ImageMagick divides associated alpha out rounding down, so that 1 of alpha 16 shows 15 where 16 is nearest;
  // multiplied back, its colours miss the file's by 1 in 36 samples, and the library's in none.
  checkCorpus(ORBA_IMAGEFORMAT_TIFF, "tiff", kExceptions, {{"hpredict_packbits", 1}});
}

}  // namespace
}  // namespace fotoquel::test
