// The exposure effect shows on a screen or a raw image the picture that a saved JPEG holds.
#include <cmath>

#include "tests/session/session_rig.h"
#include "tests/support/jpeg_peer.h"

namespace fotoquel::test {
namespace {

constexpr UTIL_COLORMODE kArgb = UTIL_COLORMODE_ARGB8888;

struct Error {
  double mean = 0;
  int max = 0;
};

Error between(const Picture& a, const Picture& b) {
  double sum = 0;
  int max = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i) {
    const int difference = std::abs(a.bytes[i] - b.bytes[i]);
    sum += difference;
    max = std::max(max, difference);
  }
  return {sum / static_cast<double>(a.bytes.size()), max};
}

// At quality 1.0 with full chroma, as libjpeg-turbo decodes it.
Picture savedAndDecoded(ORBA_SESSION* session) {
  EXPECT_OK(orba_setJpegQuality(session, 1.0f));
  EXPECT_OK(orba_uthSetJpegColorspacing(session, ORBA_COLORSPACING_YUV444));
  return decodeWithLibjpeg(jpegOf(session), kArgb).picture;
}

// The raw render is held against the saved JPEG of the same session. The JPEG's own error is that of the raw render
// itself saved the same way from a session over its pixels: the two must agree to within it, whichever rule the
// effect follows, as long as it follows one for every target.
TEST(ExposurePeer, TheRawRenderShowsWhatTheSavedJpegHolds) {
  const Bytes photo = encodeWithLibjpeg(scene(203, 141), {.quality = 95});
  for (const int32_t mode : {ORBA_EXPOSURE_GAMMA, ORBA_EXPOSURE_GAIN}) {
    for (const float exposure : {-0.6f, -0.2f, 0.3f, 0.8f, 1.5f}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", exposure " << exposure);
      const Editor session(photo);
      ASSERT_OK(orba_beginExposure(session));
      ASSERT_OK(orba_setExposureMode(session, mode));
      ASSERT_OK(orba_setExposure(session, exposure));
      ASSERT_OK(orba_endExposure(session));
      const Picture raw = pixelsOf(session, kArgb);
      const Error saved = between(raw, savedAndDecoded(session));
      const Error own = between(raw, savedAndDecoded(Editor(raw)));
      EXPECT_LE(saved.mean, own.mean);
      EXPECT_LE(saved.max, own.max);
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
