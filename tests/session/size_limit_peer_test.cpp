// One size limit at every door: what opens can be rendered at its own size, and nothing larger opens.
#include "tests/session/session_rig.h"
#include "tests/support/jpeg_peer.h"

namespace fotoquel::test {
namespace {

constexpr int kLimit = ZOLIMAGE_MAX_SIDE;
constexpr ORBA_IMAGEFORMAT kJpeg = ORBA_IMAGEFORMAT_JPEG;

TEST(SizeLimit, AJpegOfTheLimitOpensAndRendersAtItsSizeAndOneBeyondDoesNot) {
  const Bytes widest = encodeWithLibjpeg(scene(kLimit, 16));
  Input widestInput(widest);
  OwnedSession session;
  ASSERT_OK(orba_newSessionWithBuffer(widestInput.buffer(), kJpeg, session.receive()));
  // The session's pixels are compared with libjpeg's decode of the same file. A difference of up
  // to 4 per byte is accepted, as two decoders may round differently.
  EXPECT_LE(
      maxDifference(pixelsOf(session.get(), UTIL_COLORMODE_AYUV4444).bytes, decodeWithLibjpeg(widest).picture.bytes),
      4);
  const Output saved;
  EXPECT_OK(orba_render(session.get(), saved.stream(), kLimit, 16, ORBA_OUTPUT_FIT, kJpeg, nullptr));
  EXPECT_EQ(decodeWithLibjpeg(saved.bytes()).picture.width, kLimit);
  EXPECT_EQ(orba_render(session.get(), saved.stream(), kLimit + 1, 16, ORBA_OUTPUT_FIT, kJpeg, nullptr),
            ZOLERR_BAD_ARGUMENT);

  // One past the limit on each side, then widths around the signed 16-bit maximum. JPEG itself
  // allows sides up to 65535, so these are valid files and it is the session that refuses them.
  for (const UTIL_SIZE size : {UTIL_SIZE{kLimit + 1, 8}, {8, kLimit + 1}, {32767, 8}, {32768, 8}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    Input input(encodeWithLibjpeg(scene(size.width, size.height)));
    OwnedSession refused;
    EXPECT_EQ(orba_newSessionWithBuffer(input.buffer(), kJpeg, refused.receive()), ZOLERR_BAD_SIZE);
    EXPECT_EQ(refused.get(), nullptr);
    Owned<QXDECODER, qxdecoder_destroy> decoder;
    // A decoder can be made for the same file; the limit is applied when a session is created from
    // it.
    ASSERT_OK(orba_createDecoderFromFormat(input.stream(), kJpeg, decoder.receive()));
    EXPECT_EQ(orba_createSessionFromDecoder(decoder.get(), refused.receive()), ZOLERR_BAD_SIZE);
    Editor editor(scene(8, 8));
    EXPECT_EQ(orba_setSourceImageBuffer(editor, input.buffer(), kJpeg), ZOLERR_BAD_SIZE);
  }
}

TEST(SizeLimit, ColoursAndBitmapsOpenUpToTheLimit) {
  constexpr ORBA_COLOR kColor = 0x30201000;  // A, R, G, B in memory: 0x00, 0x10, 0x20, 0x30.
  for (const UTIL_SIZE size : {UTIL_SIZE{kLimit + 1, 1}, {1, kLimit + 1}}) {
    OwnedSession session;
    EXPECT_EQ(orba_newSessionWithColor(kColor, size.width, size.height, session.receive()), ZOLERR_BAD_ARGUMENT);
    // The pixels really exist at this size, so the refusal concerns the side and not missing
    // memory.
    Picture wide{size.width, size.height};
    const QXBITMAP view = wide.view(UTIL_COLORMODE_ARGB8888);
    EXPECT_EQ(orba_newSessionWithBitmap(&view, session.receive()), ZOLERR_BAD_ARGUMENT);
  }
  OwnedSession session;
  ASSERT_OK(orba_newSessionWithColor(kColor, kLimit, 1, session.receive()));
  const Picture drawn = pixelsOf(session.get());
  ASSERT_EQ(drawn.width, kLimit);
  // Channel 3 is blue, the highest byte of `kColor` on a little-endian machine.
  for (int x = 0; x < kLimit; ++x) ASSERT_EQ(drawn.at(x, 0, 3), 0x30) << x;
  // The picture is one row high, so this crop of 8 rows reaches past it: the limit applies to the
  // crop's own sides and not to the picture's.
  EXPECT_OK(orba_doCrop(session.get(), {0, 0, kLimit, 8}));
  EXPECT_EQ(orba_doCrop(session.get(), {0, 0, kLimit + 1, 8}), ZOLERR_BAD_ARGUMENT);
}

TEST(SizeLimit, AnImageTakesOnlyABufferThatHoldsIt) {
  // 100 x 100 pixels of 4 bytes need 40000 bytes, so 39999 is refused and 40000 accepted.
  for (const auto& [bytes, expected] :
       {std::pair{100u, ZOLERR_BAD_ARGUMENT}, {100u * 100 * 4 - 1, ZOLERR_BAD_ARGUMENT}, {100u * 100 * 4, ZOLERR_OK}}) {
    SCOPED_TRACE(bytes);
    UTIL_BUFFER* buffer = nullptr;
    ASSERT_OK(orba_createBuffer(bytes, &buffer));
    ZOLIMAGE* image = nullptr;
    EXPECT_EQ(orba_createImage(buffer, 100, 100, 0, UTIL_COLORMODE_ARGB8888, &image), expected);
    if (image == nullptr) {
      orba_destroyBuffer(buffer);  // Still the caller's.
    } else {
      // The image has taken over the buffer, so destroying the image is enough and the buffer must
      // not be destroyed as well.
      EXPECT_EQ(image->buffer, buffer);
      orba_destroyImage(image);
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
