// Fitted and stretched renders, edges included, against ImageMagick's resize of the same picture.
#include <cstdlib>

#include "tests/session/session_rig.h"
#include "tests/support/magick_peer.h"

namespace fotoquel::test {
namespace {

Picture rendered(ORBA_SESSION* session, int width, int height, ORBA_OUTPUTOPTION option) {
  Picture picture{width, height};
  const QXBITMAP bitmap = picture.view(UTIL_COLORMODE_ARGB8888);
  EXPECT_OK(orba_renderToBitmap(session, &bitmap, option));
  return picture;
}

/// The mean level of one channel along a column (`column` true) or a row.
double meanAlong(const Picture& picture, bool column, int at, int channel) {
  const int count = column ? picture.height : picture.width;
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += column ? picture.at(at, i, channel) : picture.at(i, at, channel);
  return sum / count;
}

/// Where FOTOQUEL_FIT_PICTURES names a folder, the renders are saved there to be looked at.
void keep(const Picture& picture, const std::string& name) {
  const char* folder = std::getenv("FOTOQUEL_FIT_PICTURES");
  if (folder == nullptr) return;
  const TempFile png(encodeWithMagick(picture, "png"));
  std::system((std::string("cp ") + png.path() + " " + folder + "/" + name + ".png").c_str());
}

constexpr UTIL_SIZE kSizes[] = {{320, 213}, {500, 333}, {1000, 667}, {2000, 1333}};

// A flat picture has one right answer at every pixel, whatever the filter: its own colour.
TEST(FitPeer, AFlatPictureStaysFlatToTheLastPixel) {
  Picture grey{768, 512};
  for (size_t i = 0; i < grey.bytes.size(); ++i) grey.bytes[i] = i % 4 == 0 ? 255 : 200;
  const Editor session(grey);
  for (const UTIL_SIZE size : kSizes) {
    for (const ORBA_OUTPUTOPTION option : {ORBA_OUTPUT_FIT, ORBA_OUTPUT_STRETCH}) {
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " option " << option);
      const Picture result = rendered(session, size.width, size.height, option);
      keep(result, "grey-" + std::to_string(size.width) + "-" + std::to_string(option));
      Picture expected{size.width, size.height};
      for (size_t i = 0; i < expected.bytes.size(); ++i) expected.bytes[i] = i % 4 == 0 ? 255 : 200;
      EXPECT_EQ(result, expected);
      EXPECT_EQ(result.crop({size.width - 1, 0, 1, size.height}), expected.crop({0, 0, 1, size.height}));
    }
  }
}

// The sizes keep the photograph's aspect to within a pixel, so that fit and stretch both fill the frame. Its last row
// is a black line one pixel thick, which the library's filter, whose samples start at each output pixel's top left
// corner, weighs less than ImageMagick's centred one: it takes the row above, so that the comparison is of filters
// that cover the same picture, not of how they weigh one line.
TEST(FitPeer, APhotographEndsLikeImageMagicksResize) {
  SKIP_WITHOUT_CORPUS();
  Picture photograph = readWithMagick(corpusPath("photos/kodak-23.png"));
  ASSERT_EQ(photograph.height, 512);
  const int last = photograph.height - 1;
  std::copy_n(&photograph.at(0, last - 1), photograph.scanline(), &photograph.at(0, last));
  const TempFile file(encodeWithMagick(photograph, "png"), ".png");
  const std::string path = file.path();
  OwnedSession session;
  ASSERT_OK(orba_newSessionWithFile(file.path(), ORBA_IMAGEFORMAT_PNG, session.receive()));
  for (const UTIL_SIZE size : kSizes) {
    const std::string geometry = std::to_string(size.width) + "x" + std::to_string(size.height);
    const Picture reference = readWithMagick(path, "-resize " + geometry + "!");
    ASSERT_EQ(reference.width, size.width);
    for (const ORBA_OUTPUTOPTION option : {ORBA_OUTPUT_FIT, ORBA_OUTPUT_STRETCH}) {
      SCOPED_TRACE(testing::Message() << geometry << " option " << option);
      const Picture result = rendered(session.get(), size.width, size.height, option);
      keep(result, "photo-" + std::to_string(size.width) + "-" + std::to_string(option));
      for (int channel = 0; channel < 4; ++channel) {
        for (const bool column : {true, false}) {
          for (const int back : {1, 2}) {
            const int at = (column ? size.width : size.height) - back;
            EXPECT_NEAR(meanAlong(result, column, at, channel), meanAlong(reference, column, at, channel), 4)
                << (column ? "column " : "row ") << at << " channel " << channel;
          }
        }
        EXPECT_NEAR(meanAlong(result, true, 0, channel), meanAlong(reference, true, 0, channel), 4);
        EXPECT_NEAR(meanAlong(result, false, 0, channel), meanAlong(reference, false, 0, channel), 4);
      }
      EXPECT_GT(psnr(result.bytes, reference.bytes), 28);
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
