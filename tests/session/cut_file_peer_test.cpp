// Files that another program cuts while a session has them open.
#include <unistd.h>

#include "foundation/stream/stream_io.h"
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
  const Picture picture = scene(1024, 704);  // Files larger than what a file stream reads at once.
  return {{"jpeg", ORBA_IMAGEFORMAT_JPEG, encodeWithLibjpeg(picture)},
          {"png", ORBA_IMAGEFORMAT_PNG, encodeWithMagick(picture, "png24")},
          {"gif", ORBA_IMAGEFORMAT_GIF, encodeWithMagick(picture, "gif")},
          {"bmp", ORBA_IMAGEFORMAT_BMP, encodeWithMagick(picture, "bmp3")},
          {"tiff", ORBA_IMAGEFORMAT_TIFF, encodeWithMagick(picture, "tiff", "-alpha off -compress none")},
          {"wbmp", ORBA_IMAGEFORMAT_WBMP, encodeWithMagick(picture, "wbmp")}};
}

// What a render after the cut reports, and what it shows.
struct AfterCut {
  ZOLERROR render;  ///< The render's own result, or the source's when the render succeeded.
  ZOLERROR save;
  Picture picture;
};

AfterCut renderAfterCut(ORBA_SESSION* session, const Picture& opened) {
  AfterCut after{ZOLERR_OK, ZOLERR_OK, Picture{opened.width, opened.height}};
  ImageOver target(after.picture, UTIL_COLORMODE_ARGB8888);
  after.render = orba_renderAsRawToBuffer(session, &target.image, ORBA_OUTPUT_FIT, nullptr);
  if (!ZOL_FAILED(after.render)) after.render = orba_getSourceRenderResult(session);
  const Output saved;
  after.save = renderJpeg(session, saved.stream());
  if (!ZOL_FAILED(after.save)) after.save = orba_getSourceRenderResult(session);
  return after;
}

// A session reads its file as it renders, so a render after the cut meets the new end of the file and says so with a
// code; one that reports the whole picture read shows the picture as it was. A mapping of the file used to die of
// SIGBUS at the first page beyond the new end.
TEST(SessionFiles, CutUnderAnOpenSessionGiveACodeNeverACrash) {
  for (const Format& format : filesOfEachFormat()) {
    ASSERT_GT(format.file.size(), 2u * kFileBufferSize) << format.name;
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

        const AfterCut after = renderAfterCut(session.get(), opened);
        if (!ZOL_FAILED(after.render)) {
          EXPECT_EQ(after.picture, opened);
        }
        RecordProperty(std::string(format.name) + "_" + std::to_string(length) + (renderedBefore ? "_seen" : ""),
                       std::to_string(after.render) + " " + std::to_string(after.save));
      }
    }
  }
}

// A source replaced by a file is read the same way.
TEST(SessionFiles, CutUnderAReplacedSourceGivesACode) {
  const Bytes jpeg = encodeWithLibjpeg(scene(640, 400));
  const TempFile file(jpeg);
  Editor editor(scene(8, 8));
  ASSERT_OK(orba_setSourceImageFile(editor, file.path(), ORBA_IMAGEFORMAT_JPEG));
  ASSERT_EQ(truncate(file.path(), 0), 0);
  const AfterCut after = renderAfterCut(editor, pixelsOf(Editor(jpeg)));
  EXPECT_TRUE(ZOL_FAILED(after.render));
  EXPECT_TRUE(ZOL_FAILED(after.save));
}

}  // namespace
}  // namespace fotoquel::test
