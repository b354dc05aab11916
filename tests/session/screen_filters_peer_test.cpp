// Sharpening and colour adjustment on a screen change pixels, never where the picture lies.
#include "tests/session/session_rig.h"
#include "tests/support/jpeg_peer.h"
#include "tests/support/magick_peer.h"

namespace fotoquel::test {
namespace {

constexpr ORBA_COLOR kBackground = ORBA_ARGB(255, 40, 80, 120);

struct ScreenFilter {
  const char* name;
  int sharpness;  ///< 0 leaves sharpening off.
  float red, green, blue;
  bool keepsFlatPixels;  ///< On a flat picture; the others change every pixel of the picture.
};

constexpr ScreenFilter kFilters[] = {{"rgb 1e-40", 0, 1e-40f, 0, 0, true}, {"rgb", 0, 0.5f, -0.5f, 0.3f, false},
                                     {"sharpen 1", 1, 0, 0, 0, true},      {"sharpen 2", 2, 0, 0, 0, true},
                                     {"sharpen 3", 3, 0, 0, 0, true},      {"sharpen 4", 4, 0, 0, 0, true}};

bool isBackground(const Picture& picture, int x, int y) {
  return picture.at(x, y, 1) == 40 && picture.at(x, y, 2) == 80 && picture.at(x, y, 3) == 120;
}

Picture fitted(ORBA_SESSION* session, int width, int height) {
  Picture picture{width, height};
  ImageOver target(picture, UTIL_COLORMODE_ARGB8888);
  EXPECT_OK(orba_renderAsRawToBuffer(session, &target.image, ORBA_OUTPUT_FIT, nullptr));
  return picture;
}

Picture shown(ORBA_SESSION* session, int width, int height, const ScreenFilter& filter) {
  Picture pixels{width, height};
  UTIL_BUFFER buffer{static_cast<uint32_t>(pixels.bytes.size()), pixels.bytes.data()};
  OwnedScreen screen;
  EXPECT_OK(orba_createScreen(session, width, height, UTIL_COLORMODE_ARGB8888, &buffer, screen.receive()));
  EXPECT_OK(orba_setScreenSharpness(screen.get(), filter.sharpness));
  EXPECT_OK(orba_setScreenRgbAdjust(screen.get(), filter.red, filter.green, filter.blue));
  EXPECT_OK(orba_renderScreen(screen.get(), nullptr));
  return pixels;
}

// A flat picture letterboxed on screens of the sizes that lost a column and rows, from a JPEG and a PNG file. The raw
// render of the session at the screen's size lays the picture out as a screen without filters does.
TEST(ScreenFilters, LeaveThePictureWhereARawRenderPutsIt) {
  Picture grey{1000, 667};
  for (size_t i = 0; i < grey.bytes.size(); ++i) grey.bytes[i] = i % 4 == 0 ? 255 : 200;
  const std::pair<Bytes, ORBA_IMAGEFORMAT> files[] = {{encodeWithLibjpeg(grey), ORBA_IMAGEFORMAT_JPEG},
                                                      {encodeWithMagick(grey, "png"), ORBA_IMAGEFORMAT_PNG}};
  for (const auto& [file, format] : files) {
    Editor session(file, format);
    ASSERT_OK(orba_setBackgroundColor(session, kBackground));
    for (const UTIL_SIZE size : {UTIL_SIZE{320, 240}, {200, 200}, {640, 480}, {200, 320}}) {
      const Picture raw = fitted(session, size.width, size.height);
      const UTIL_RECT lastColumn{size.width - 1, 0, 1, size.height}, lastRow{0, size.height - 1, size.width, 1};
      for (const ScreenFilter& filter : kFilters) {
        SCOPED_TRACE(testing::Message() << "format " << format << " " << size.width << "x" << size.height << " "
                                        << filter.name);
        const Picture screen = shown(session, size.width, size.height, filter);
        int moved = 0;
        for (int y = 0; y < size.height; ++y) {
          for (int x = 0; x < size.width; ++x) moved += isBackground(screen, x, y) != isBackground(raw, x, y);
        }
        EXPECT_EQ(moved, 0);
        if (!filter.keepsFlatPixels) continue;
        EXPECT_EQ(screen.crop(lastColumn), raw.crop(lastColumn));
        EXPECT_EQ(screen.crop(lastRow), raw.crop(lastRow));
      }
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
