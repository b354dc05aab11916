// Driving the codec objects in tests.
#pragma once

#include "codec/framework/handles.h"
#include "fotoquel/codec/formats.h"
#include "tests/support/check.h"
#include "tests/support/picture.h"

namespace fotoquel::test {

/// What pixels hold that no decoder has written.
inline constexpr uint8_t kUntouched = 0xEE;

Picture untouchedPicture(int width, int height);

/// A decoder of one file, with a region decoder once it is parsed.
class Decoding {
 public:
  /// A `chunkSize` other than 0 feeds the file in pieces, through a stream that cannot seek.
  Decoding(ORBA_IMAGEFORMAT format, std::span<const uint8_t> file, size_t chunkSize = 0);

  ZOLERROR parse();
  ZOLERROR prepare();

  /// Both of the above.
  ZOLERROR open();

  ZOLERROR decodeResult() const;
  UTIL_SIZE size() const;

  Picture region(const UTIL_RECT& rect, uint32_t scale = 1, UTIL_COLORMODE mode = UTIL_COLORMODE_ARGB8888) const;
  Picture whole(uint32_t scale = 1, UTIL_COLORMODE mode = UTIL_COLORMODE_ARGB8888) const;

  /// Of a GIF file.
  Picture frame(uint32_t index);

  template <class Interface>
  Interface* find(QXINTERFACEID id) const {
    void* answer = nullptr;
    EXPECT_OK(qxdecoder_interfaceContext(decoder.get(), id, &answer));
    return static_cast<Interface*>(answer);
  }

  QXSTREAM* stream() const { return chunked_ ? chunks_.stream() : input_.stream(); }

 private:
  ORBA_IMAGEFORMAT format_;
  bool chunked_;
  Input input_;
  ChunkedInput chunks_;

 public:
  OwnedDecoder decoder;
  OwnedRegionDecoder regions;
};

ZOLERROR createFactory(ORBA_IMAGEFORMAT format, QXDECODERFACTORY** factory);

/// The first error on the way to the pixels, or else the decode result; and the picture, if there is one.
struct Outcome {
  ZOLERROR result;
  Picture picture;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out);

Outcome decodeFile(ORBA_IMAGEFORMAT format, std::span<const uint8_t> file, size_t chunkSize = 0);

}  // namespace fotoquel::test
