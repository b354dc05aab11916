#include <memory>

#include "tests/session/session_rig.h"
#include "tests/support/data.h"
#include "tests/support/roads.h"

namespace fotoquel::test {
namespace {

// A photograph's round trip through the library, JPEG encoding, decoding and brightness on the way, gives the same
// bytes with every copy of the kernels and on every processor that it is built for. The session's own tests hold
// each step to its model.
TEST(RoundTrip, EncodesAndDecodesTheSameBytesOnEveryProcessor) {
  Bytes jpeg;
  expectSameOnEveryRoad("round-trip-encoded", [&] { return jpeg = jpegOf(Editor(scene(250, 170))); });
  const auto edited = [&jpeg] {
    auto reopened = std::make_unique<Editor>(jpeg);
    EXPECT_OK(brighten(*reopened, 0.25f));
    EXPECT_OK(rotate(*reopened, ORBA_ROTATE_CLOCKWISE));
    return reopened;
  };
  expectSameOnEveryRoad("round-trip-edited", [&] { return pixelsOf(*edited()).bytes; });
  expectSameOnEveryRoad("round-trip-saved", [&] { return jpegOf(*edited()); });
}

}  // namespace
}  // namespace fotoquel::test
