#include "tests/session/session_rig.h"
#include "tests/support/data.h"

namespace fotoquel::test {
namespace {

// A photograph's round trip through the library gives the same bytes on every processor that it is built for. The
// hashes were taken on x86-64; the ARMv7 and AArch64 builds run this test under emulation and must agree.
TEST(RoundTrip, EncodesAndDecodesTheSameBytesOnEveryProcessor) {
  const Bytes jpeg = jpegOf(Editor(scene(250, 170)));
  Editor reopened(jpeg);
  ASSERT_OK(brighten(reopened, 0.25f));
  ASSERT_OK(rotate(reopened, ORBA_ROTATE_CLOCKWISE));
  const Picture edited = pixelsOf(reopened);
  const Bytes saved = jpegOf(reopened);
  EXPECT_EQ(hashOf(jpeg), 3217049843495524380u);
  EXPECT_EQ(hashOf(edited.bytes), 6700916823694160748u);
  EXPECT_EQ(hashOf(saved), 2712247468937998636u);
}

}  // namespace
}  // namespace fotoquel::test
