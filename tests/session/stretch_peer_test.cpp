// Stretched renders over strong changes of aspect: every output pixel comes from the picture.
#include <cstdlib>

#include "tests/session/session_rig.h"
#include "tests/support/jpeg_peer.h"
#include "tests/support/magick_peer.h"

namespace fotoquel::test {
namespace {

// Opaque blue, which neither the grey pictures nor the photograph's column hold.
constexpr uint8_t kBlueBytes[4] = {UINT8_MAX, 0, 0, UINT8_MAX};
const ORBA_COLOR kBlue = std::bit_cast<ORBA_COLOR>(std::to_array(kBlueBytes));

Picture flat(int width, int height, uint8_t level) {
  Picture picture{width, height};
  for (size_t i = 0; i < picture.bytes.size(); ++i) picture.bytes[i] = i % 4 == 0 ? UINT8_MAX : level;
  return picture;
}

Picture stretched(ORBA_SESSION* session, int width, int height) {
  Picture picture{width, height};
  ImageOver target(picture, UTIL_COLORMODE_ARGB8888);
  EXPECT_OK(orba_renderAsRawToBuffer(session, &target.image, ORBA_OUTPUT_STRETCH, nullptr));
  return picture;
}

/// Pixels that differ from the picture's one colour by more than `tolerance` in some channel.
int strayPixels(const Picture& picture, const uint8_t (&color)[4], int tolerance) {
  int stray = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      bool differs = false;
      for (int c = 0; c < 4; ++c) differs |= std::abs(picture.at(x, y, c) - color[c]) > tolerance;
      stray += differs;
    }
  }
  return stray;
}

// Sides from 1 to 4096, those near the block sizes and the decimations among them; no render exceeds 4 Mpx.
constexpr int kSides[] = {1, 2, 3, 5, 8, 16, 17, 31, 63, 127, 128, 129, 255, 256, 257, 511, 512, 513, 1024, 1536, 4096};

/// Stretches the flat picture of `session` to every pair of sides, and counts the sizes with a stray pixel.
void expectEveryPixelThePictures(ORBA_SESSION* session, const uint8_t (&color)[4], int tolerance) {
  int failed = 0;
  for (const int width : kSides) {
    for (const int height : kSides) {
      if (int64_t{width} * height > (INT64_C(1) << 22)) continue;
      const Picture result = stretched(session, width, height);
      const int stray = strayPixels(result, color, tolerance);
      EXPECT_EQ(stray, 0) << width << "x" << height;
      failed += stray != 0;
    }
  }
  EXPECT_EQ(failed, 0);
}

TEST(Stretch, EveryPixelOfAFlatBitmapIsThePictures) {
  Picture grey = flat(512, 512, 200);
  const Editor session(grey);
  ASSERT_OK(orba_setBackgroundColor(session, kBlue));
  expectEveryPixelThePictures(session, {UINT8_MAX, 200, 200, 200}, 0);
}

// The JPEG source decimates by powers of two, and so differently from the bitmap source.
TEST(Stretch, EveryPixelOfAFlatJpegIsThePictures) {
  Editor session(encodeWithLibjpeg(flat(768, 512, 120)));
  ASSERT_OK(orba_setBackgroundColor(session, kBlue));
  const Picture own = pixelsOf(session);
  const uint8_t color[4] = {own.at(0, 0, 0), own.at(0, 0, 1), own.at(0, 0, 2), own.at(0, 0, 3)};
  ASSERT_EQ(strayPixels(own, color, 1), 0);
  expectEveryPixelThePictures(session, color, 1);
}

// The photograph, 4000 pixels wide, to a column of 512: every row is the photograph's.
TEST(Stretch, APhotographToOneColumnKeepsEveryRow) {
  SKIP_WITHOUT_CORPUS();
  OwnedSession session;
  ASSERT_OK(
      orba_newSessionWithFile(corpusPath("photos/mosaic-12mp.jpg").c_str(), ORBA_IMAGEFORMAT_JPEG, session.receive()));
  ASSERT_OK(orba_setBackgroundColor(session.get(), kBlue));
  const Picture column = stretched(session.get(), 1, 512);
  int blue = 0;
  for (int y = 0; y < column.height; ++y) blue += strayPixels(column.crop({0, y, 1, 1}), kBlueBytes, 2) == 0;
  EXPECT_EQ(blue, 0);
}

}  // namespace
}  // namespace fotoquel::test
