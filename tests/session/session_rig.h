// Sessions over pictures made in code, and what they render.
#pragma once

#include "fotoquel/fotoquel.h"
#include "foundation/cpp_helpers/rect.h"
#include "session/handles.h"
#include "tests/support/check.h"
#include "tests/support/picture.h"

namespace fotoquel::test {

/// A session with the pixels or the file that it reads.
class Editor {
 public:
  explicit Editor(Picture picture, UTIL_COLORMODE mode = UTIL_COLORMODE_ARGB8888) : picture_(std::move(picture)) {
    const QXBITMAP view = picture_.view(mode);
    EXPECT_OK(orba_newSessionWithBitmap(&view, session_.receive()));
  }

  // `file_` is declared before `buffer_` and so is filled first: the size and address are read
  // from the member once the bytes have moved into it. Swapping the two members would read an
  // unfilled `file_`.
  explicit Editor(Bytes file, ORBA_IMAGEFORMAT format = ORBA_IMAGEFORMAT_JPEG)
      : file_(std::move(file)), buffer_{static_cast<uint32_t>(file_.size()), file_.data()} {
    EXPECT_OK(orba_newSessionWithBuffer(&buffer_, format, session_.receive()));
  }

  // Declaring this also removes the implicit move. `buffer_` holds the address of this object's
  // own bytes.
  Editor(const Editor&) = delete;
  operator ORBA_SESSION*() const { return session_.get(); }
  ORBA_SESSION* get() const { return session_.get(); }
  void close() { session_.reset(); }

 private:
  Picture picture_;
  Bytes file_;
  UTIL_BUFFER buffer_{};
  // Declared last so that it is destroyed first, while the pixels, the file and the buffer record
  // still exist.
  OwnedSession session_;
};

/// Opens `session` over a random-access JPEG source of `jpeg` whose source also holds a prepared decoder of
/// `thumbnail`, which serves reduced renders in thumbnail mode.
inline void openWithThumbnailDecoder(QXSTREAM* jpeg, QXSTREAM* thumbnail, OwnedSession& session) {
  QXSESSIONSOURCE* source = nullptr;
  ASSERT_OK(qxsessionsourcevoskel_create(jpeg, &source));
  ASSERT_OK(xmif_createSessionFromSource(source, session.receive()));
  QXSESSIONSOURCEVOSKEL_DREL drel{};
  ASSERT_OK(voskel_createDecoder(thumbnail, nullptr, 1, &drel.thumbnailDecoder));
  ASSERT_OK(voskel_prepareDecoder(drel.thumbnailDecoder, nullptr));
  void* context = nullptr;
  ASSERT_OK(qxsessionsource_interfaceContext(source, QXSESSIONSOURCEVOSKEL_IID, &context));
  ASSERT_OK(qxsessionsourcevoskel_setInternalDrelObject(static_cast<QXSESSIONSOURCEVOSKEL*>(context), &drel));
}

/// An image record over a picture's pixels.
struct ImageOver {
  // `image` stores the address of this object's own `buffer`, so a copy would still point into the
  // object it was copied from. The picture must outlive this record, and its bytes must not be
  // reallocated meanwhile.
  ImageOver(Picture& picture, UTIL_COLORMODE mode)
      : buffer{static_cast<uint32_t>(picture.bytes.size()), picture.bytes.data()},
        image{&buffer, picture.width, picture.height, static_cast<uint32_t>(picture.scanline()), mode} {}

  UTIL_BUFFER buffer;
  ZOLIMAGE image;
};

inline UTIL_SIZE currentSize(ORBA_SESSION* session) {
  UTIL_SIZE size{};
  EXPECT_OK(orba_getCurrentImageSize(session, &size));
  return size;
}

/// The current picture at its own size.
inline Picture pixelsOf(ORBA_SESSION* session, UTIL_COLORMODE mode = UTIL_COLORMODE_ARGB8888) {
  const UTIL_SIZE size = currentSize(session);
  Picture picture{size.width, size.height};
  ImageOver target(picture, mode);
  EXPECT_OK(orba_renderAsRawToBuffer(session, &target.image, ORBA_OUTPUT_FIT, nullptr));
  return picture;
}

// With an iterator the render is left for the caller to step; without one it is complete on
// return, which `jpegOf` relies on. An error from the size query is returned before the render is
// tried.
inline ZOLERROR renderJpeg(ORBA_SESSION* session, QXSTREAM* stream, ZOLITERATOR** iterator = nullptr) {
  UTIL_SIZE size{};
  ZOL_TRY(orba_getCurrentImageSize(session, &size));
  return orba_render(session, stream, size.width, size.height, ORBA_OUTPUT_FIT, ORBA_IMAGEFORMAT_JPEG, iterator);
}

inline Bytes jpegOf(ORBA_SESSION* session) {
  const Output output;
  EXPECT_OK(renderJpeg(session, output.stream()));
  return output.bytes();
}

// A render that completes gives ZOLERR_FINISHED here and not ZOLERR_OK, so callers compare with
// that.
inline ZOLERROR runToEnd(const OwnedIterator& iterator) { return qxiterator_run(iterator.get(), 0, nullptr, nullptr); }

// When the set call fails, the early return skips the end call and the effect stays open in the
// session.
inline ZOLERROR brighten(ORBA_SESSION* session, float brightness) {
  ZOL_TRY(orba_beginBrightness(session));
  ZOL_TRY(orba_setBrightness(session, brightness));
  return orba_endBrightness(session);
}

inline ZOLERROR rotate(ORBA_SESSION* session, ORBA_ROTATION rotation) {
  ZOL_TRY(orba_beginRotate(session));
  ZOL_TRY(orba_setRotate(session, rotation));
  return orba_endRotate(session);
}

inline ZOLERROR boost(ORBA_SESSION* session, uint32_t level) {
  ZOL_TRY(orba_beginLocalBoost(session));
  ZOL_TRY(orba_setLocalBoost(session, nullptr, nullptr, nullptr, nullptr, &level));
  return orba_endLocalBoost(session);
}

inline Picture turnedClockwise(const Picture& picture) {
  Picture turned{picture.height, picture.width};
  for (int y = 0; y < turned.height; ++y) {
    for (int x = 0; x < turned.width; ++x) {
      // The left column read upwards becomes the top row. For a picture 3 wide and 2 high the
      // result is 2 wide and 3 high: its (0, 0) comes from (0, 1) and its (1, 0) from (0, 0).
      for (int c = 0; c < 4; ++c) turned.at(x, y, c) = picture.at(y, picture.height - 1 - x, c);
    }
  }
  return turned;
}

}  // namespace fotoquel::test
