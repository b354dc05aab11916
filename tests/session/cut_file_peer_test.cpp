// Files that another program cuts while a session has them open.
#include <unistd.h>

#include "tests/session/session_rig.h"
#include "tests/support/jpeg_peer.h"
#include "tests/support/magick_peer.h"

namespace fotoquel::test {
namespace {

struct Format {
  const char* name;
  ORBA_IMAGEFORMAT code;
  Bytes file;
};

std::vector<Format> filesOfEachFormat() {
  const Picture picture = scene(181, 123);
  return {{"jpeg", ORBA_IMAGEFORMAT_JPEG, encodeWithLibjpeg(picture)},
          {"png", ORBA_IMAGEFORMAT_PNG, encodeWithMagick(picture, "png24")},
          {"gif", ORBA_IMAGEFORMAT_GIF, encodeWithMagick(picture, "gif")},
          {"bmp", ORBA_IMAGEFORMAT_BMP, encodeWithMagick(picture, "bmp3")},
          {"tiff", ORBA_IMAGEFORMAT_TIFF, encodeWithMagick(picture, "tiff", "-alpha off -compress none")},
          {"wbmp", ORBA_IMAGEFORMAT_WBMP, encodeWithMagick(picture, "wbmp")}};
}

// A session keeps the bytes that it opened, so every render after the cut shows the picture as a session over those
// bytes in memory shows it; a mapping of the file used to die of SIGBUS at the first page beyond the new end.
TEST(SessionFiles, CutUnderAnOpenSessionRenderThePictureAsOpened) {
  for (const Format& format : filesOfEachFormat()) {
    ASSERT_GT(format.file.size(), 2000u) << format.name;
    const Picture opened = pixelsOf(Editor(format.file, format.code));
    for (const size_t length : {size_t{1000}, format.file.size() / 2}) {
      for (const bool renderedBefore : {false, true}) {
        SCOPED_TRACE(testing::Message() << format.name << " cut to " << length << (renderedBefore ? ", seen" : ""));
        const TempFile file(format.file);
        OwnedSession session;
        ASSERT_OK(orba_newSessionWithFile(file.path(), format.code, session.receive()));
        if (renderedBefore) {
          EXPECT_EQ(pixelsOf(session.get()), opened);
        }
        ASSERT_EQ(truncate(file.path(), static_cast<off_t>(length)), 0);

        EXPECT_EQ(pixelsOf(session.get()), opened);
        EXPECT_OK(orba_getSourceRenderResult(session.get()));
        EXPECT_EQ(jpegOf(session.get()), jpegOf(Editor(format.file, format.code)));
      }
    }
  }
}

// A source replaced by a file is read the same way.
TEST(SessionFiles, CutUnderAReplacedSourceRendersThePictureAsOpened) {
  const Picture picture = scene(97, 61);
  const Bytes jpeg = encodeWithLibjpeg(picture);
  const TempFile file(jpeg);
  Editor editor(scene(8, 8));
  ASSERT_OK(orba_setSourceImageFile(editor, file.path(), ORBA_IMAGEFORMAT_JPEG));
  ASSERT_EQ(truncate(file.path(), 0), 0);
  EXPECT_EQ(pixelsOf(editor), pixelsOf(Editor(jpeg)));
}

}  // namespace
}  // namespace fotoquel::test
