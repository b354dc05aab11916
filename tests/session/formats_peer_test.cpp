/*
 * Holds what a session opens, shows and saves against other implementations: ImageMagick writes
 * and reads the lossless formats, and libjpeg encodes and decodes the JPEGs. Renders are mostly
 * taken in AYUV4444, and reference pixels in ARGB are brought to that form by inAyuv before they
 * are compared. Lossless sources must then match exactly, while JPEGs get a tolerance in levels or
 * a PSNR limit. Later tests cover GIF frames, blending over the background, and renders that
 * follow a failed allocation, where the reference is a fresh session or a value computed in the
 * test.
 */
#include <cmath>

#include "pixel/color_forms.h"
#include "tests/session/session_rig.h"
#include "tests/support/heap.h"
#include "tests/support/jpeg_peer.h"
#include "tests/support/magick_peer.h"

namespace fotoquel::test {
namespace {

// The formats other than JPEG reach the graph as AYUV4444.
constexpr UTIL_COLORMODE kAyuv = UTIL_COLORMODE_AYUV4444;

// The picture is taken by value, converted in place and handed back, so the caller's copy stays in
// ARGB. It must have four bytes per pixel. The conversion is the library's own toAyuv, which lets
// the tests ask for equality instead of allowing for a second rounding rule.
Picture inAyuv(Picture picture) {
  for (Argb& pixel : std::span(reinterpret_cast<Argb*>(picture.bytes.data()), picture.bytes.size() / 4)) {
    pixel = std::bit_cast<Argb>(toAyuv(pixel));
  }
  return picture;
}

TEST(SessionFormats, EachIsRecognisedOpenedEditedAndSaved) {
  const struct {
    const char *name, *options;
    ORBA_IMAGEFORMAT format;
  } cases[] = {{"png24", "", ORBA_IMAGEFORMAT_PNG},
               {"gif", "", ORBA_IMAGEFORMAT_GIF},
               {"bmp3", "", ORBA_IMAGEFORMAT_BMP},
               {"wbmp", "", ORBA_IMAGEFORMAT_WBMP},
               {"tiff", "-alpha off -compress none", ORBA_IMAGEFORMAT_TIFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = encodeWithMagick(scene(45, 31), c.name, c.options);
    // WBMP has no distinctive signature, so ImageMagick needs the extension to read the file back
    // below.
    const TempFile file(bytes, c.format == ORBA_IMAGEFORMAT_WBMP ? ".wbmp" : ""), saved;
    ORBA_IMAGEFORMAT format = 0;
    ASSERT_OK(orba_getImageTypeFromHdrFile(file.path(), &format));
    ASSERT_EQ(format, c.format);
    // The reference is the encoded file as ImageMagick reads it, not scene() itself, because GIF
    // and WBMP have already lost colours when they were written.
    EXPECT_EQ(pixelsOf(Editor(bytes, format), kAyuv), inAyuv(readWithMagick(file.path())));
    // Opening, editing and saving form one callable that returns the first error. Each run has a
    // session of its own, which OwnedSession releases on an early return too.
    failEachAllocation([&]() -> ZOLERROR {
      OwnedSession session;
      ZOL_TRY(orba_newSessionWithFile(file.path(), format, session.receive()));
      ZOL_TRY(brighten(session.get(), 0.2f));
      return orba_renderToFile(session.get(), saved.path(), 45, 31, ORBA_OUTPUT_FIT, ORBA_IMAGEFORMAT_JPEG, nullptr);
    });
  }
}

TEST(SessionFormats, JpegsTakeTheDirectPathOrTheGraph) {
  const JpegOptions cases[] = {{}, {.progressive = true}, {.spacing = 0x411111}, {.spacing = 0x141111}};
  for (const JpegOptions& options : cases) {
    SCOPED_TRACE(options.spacing);
    const Bytes file = encodeWithLibjpeg(scene(83, 67), options);
    // Two JPEG decoders may round their transforms and colours differently, so up to 4 levels are
    // allowed here where the lossless formats must be equal.
    EXPECT_LE(maxDifference(pixelsOf(Editor(file), kAyuv).bytes, decodeWithLibjpeg(file).picture.bytes), 4);
  }
}

// Planar 4:2:0 needs even sides, which a reduced side may be rounded up to; a picture of even sides at its own size
// keeps every pixel, down to the smallest.
TEST(SessionFormats, AJpegAtItsSizeInPlanarYuvKeepsItsPixels) {
  for (const UTIL_SIZE size : {UTIL_SIZE{2, 2}, {4, 2}, {2, 4}, {4, 4}, {6, 6}, {16, 10}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const Bytes file = encodeWithLibjpeg(scene(size.width, size.height), {.spacing = ORBA_COLORSPACING_YUV444});
    OwnedImage image;
    ASSERT_OK(orba_createImage(nullptr, size.width, size.height, 0, UTIL_COLORMODE_YUV420P, image.receive()));
    ASSERT_OK(orba_renderAsRawToBuffer(Editor(file), image.get(), ORBA_OUTPUT_FIT, nullptr));
    // The span assumes luma rows without padding: 16 x 10 gives 160 bytes. Chroma is left out
    // because its planes have half the width and height and no pixel for pixel counterpart in the
    // reference.
    const std::span luma(image->buffer->data, static_cast<size_t>(size.width) * size.height);  // The first plane.
    EXPECT_LE(maxDifference(luma, decodeWithLibjpeg(file).picture.channel(1).bytes), 4);
  }
}

TEST(SessionFormats, ReducedJpegsShowTheBlockMeansAtEverySampling) {
  // At 1/8 a pixel is the mean of its 8 x 8 luma block in libjpeg's picture; at 1/16 and 1/32 it is that of the block
  // at its top left corner. The limits leave room for the rounding of the encoder's edge and the decoder's transform.
  const Picture picture = scene(640, 384);
  for (const ORBA_COLORSPACING spacing :
       {0x111111, 0x211111, 0x221111, 0x121111, 0x411111, 0x421111, 0x141111, 0x241111}) {
    const Bytes file = encodeWithLibjpeg(picture, {spacing});
    const Picture theirs = decodeWithLibjpeg(file).picture;
    const Editor editor(file);
    // Both 640 and 384 divide by 32, so no scale leaves a partial pixel at an edge: 1/32 gives
    // exactly 20 x 12.
    for (const auto& [scale, limit] : {std::pair{8, 1.5}, {16, 2.5}, {32, 2.5}}) {
      Picture ours{picture.width / scale, picture.height / scale};
      ImageOver target(ours, kAyuv);
      ASSERT_OK(orba_renderAsRawToBuffer(editor, &target.image, ORBA_OUTPUT_FIT, nullptr));
      double error = 0;
      for (int y = 0; y < ours.height; ++y) {
        for (int x = 0; x < ours.width; ++x) {
          int sum = 0;
          // The index walks the 8 x 8 block row by row: i = 10 is column 2 of row 1. Channel 1 is
          // luma, as channel 0 holds alpha.
          for (int i = 0; i < ZOLJPEG_BLOCK_SIZE; ++i) sum += theirs.at(x * scale + i % 8, y * scale + i / 8, 1);
          // The mean stays a fraction, so a sum of 1000 is compared as 15.625 and the reference
          // adds no rounding of its own.
          error += std::abs(ours.at(x, y, 1) - sum / double{ZOLJPEG_BLOCK_SIZE});
        }
      }
      // The limit is on the average over the picture, not on any single pixel: at 1/8 there are 80
      // x 48 = 3840 pixels, whose differences must add up to less than 5760.
      EXPECT_LT(error / (ours.width * ours.height), limit) << "sampling " << std::hex << spacing << ", 1/" << scale;
    }
  }
}

TEST(SessionFormats, SavedJpegsCarryTheirSettings) {
  const auto bytesOf = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  // The Exif text contains zero bytes, so its length of 8 is given explicitly; taken as a plain C
  // string it would end after "Exif".
  Bytes exif = bytesOf({"Exif\0\0MM", 8}), xmp = bytesOf("http://ns.adobe.com/xap/1.0/ <x/>");
  Bytes extra{0xFF, 0xE5, 0, 4, 'h', 'i'};
  // These buffers point into the vectors, which must therefore neither be resized nor destroyed
  // while the buffers are in use.
  const auto over = [](Bytes& bytes) { return UTIL_BUFFER{static_cast<uint32_t>(bytes.size()), bytes.data()}; };
  const UTIL_BUFFER blocks[] = {over(exif), over(xmp), over(extra)};

  const Picture source = scene(83, 67);
  const Editor session(source);
  ASSERT_OK(xmif_setEXIFData(session, &blocks[0]));
  // A block that starts with the Exif header is refused as XMP, and the valid XMP block is still
  // accepted afterwards.
  EXPECT_EQ(orba_addXmpDataFromBuffer(session, &blocks[0]), ZOLERR_BAD_ARGUMENT);
  ASSERT_OK(orba_addXmpDataFromBuffer(session, &blocks[1]));
  ASSERT_OK(orba_addAppBlocksToJpegHeaderFromBuffer(session, &blocks[2]));
  ASSERT_OK(orba_setJpegQuality(session, 0.95f));
  // The blocks and the quality are set once, before the loop, so each of the four saves must carry
  // them again: a save may not use them up.
  for (const ORBA_COLORSPACING spacing :
       {ORBA_COLORSPACING_YUV444, ORBA_COLORSPACING_YUV422, ORBA_COLORSPACING_YUV420, ORBA_COLORSPACING_YUV400}) {
    ASSERT_OK(orba_uthSetJpegColorspacing(session, spacing));
    const Bytes file = jpegOf(session);
    const PeerDecoding read = decodeWithLibjpeg(file);
    EXPECT_EQ(read.warnings, 0);
    EXPECT_GT(psnr(read.picture.channel(1).bytes, pixelsOf(session, kAyuv).channel(1).bytes), 40);
    // Greyscale is written as a single component, not as three with empty chroma.
    EXPECT_EQ(readCoefficientsWithLibjpeg(file).size(), spacing == ORBA_COLORSPACING_YUV400 ? 1u : 3u);
    for (const Bytes& block : {exif, xmp, extra})
      EXPECT_NE(std::search(file.begin(), file.end(), block.begin(), block.end()), file.end());
  }
}

TEST(SessionFormats, GifFramesAndBlendingReachThePixels) {
  const Editor session(encodeWithMagick(Picture{8, 8}, "gif", "-delay 7 xc:red"), ORBA_IMAGEFORMAT_GIF);
  // Each call renders anew, so it sees the latest background, blending and frame. One pixel is
  // enough because both frames have a single colour.
  const auto corner = [&] { return pixelsOf(session, kAyuv).crop({0, 0, 1, 1}).bytes; };
  const auto argb = [](Bytes pixel) { return inAyuv({1, 1, 4, pixel}).bytes; };
  ASSERT_OK(orba_setBackgroundColor(session, ORBA_ARGB(255, 0, 0, 90)));
  // Blending gives the clear pixel the background's colour but leaves its alpha at 0.
  EXPECT_EQ(corner(), argb({0, 0, 0, 90}));
  ASSERT_OK(orba_blendBackgroundColor(session, 0));
  EXPECT_EQ(corner(), argb({0, 0, 0, 0}));
  uint32_t delay = 0;
  // Frames count from 0, so 1 is the red one, and the delay comes back in the GIF's own unit, the
  // 7 given to ImageMagick.
  ASSERT_OK(orba_setGifFrame(session, 1, &delay));
  EXPECT_EQ(delay, 7u);
  EXPECT_EQ(corner(), argb({255, 255, 0, 0}));
}

// An effect that analyses the picture, as the local boost does, analyses each frame that it is shown.
TEST(SessionFormats, EachGifFrameIsAnalysedAsItIsShown) {
  Picture dark = scene(64, 48);
  // Colours are cut to a quarter, 200 becoming 50, while alpha stays opaque. This first frame is
  // then far darker than the gradient, and an analysis taken from the wrong frame changes the
  // result.
  for (size_t i = 0; i < dark.bytes.size(); ++i) dark.bytes[i] = i % 4 == 0 ? 255 : dark.bytes[i] / 4;
  const Bytes gif = encodeWithMagick(dark, "gif", "gradient:white-black");
  uint32_t delay = 0;
  std::vector<Picture> expected;
  // The expected pictures come from sessions that have shown only one frame, so no earlier
  // analysis can reach them.
  for (const uint32_t frame : {0u, 1u}) {
    const Editor session(gif, ORBA_IMAGEFORMAT_GIF);
    ASSERT_OK(orba_setGifFrame(session, frame, &delay));
    ASSERT_OK(boost(session, 14));
    expected.push_back(pixelsOf(session));
  }
  const Editor session(gif, ORBA_IMAGEFORMAT_GIF);
  ASSERT_OK(boost(session, 14));
  // Going back to frame 0 catches an analysis that was kept from frame 1.
  for (const uint32_t frame : {0u, 1u, 0u}) {
    ASSERT_OK(orba_setGifFrame(session, frame, &delay));
    EXPECT_EQ(pixelsOf(session), expected[frame]) << "frame " << frame;
  }
}

// Blending works on the working pixels: each is c = b + a (c - b) / 255 over the background b, rounded to nearest,
// so that an opaque pixel keeps its colour and a clear one gives the background's.
TEST(SessionFormats, PixelsWithAlphaBlendOverTheBackground) {
  constexpr int kAlphas[] = {255, 0, 1, 128, 254, 77};
  // Each column has one of the alphas and each row one of the colours, so all pairs are covered.
  Picture picture{6, 2};
  for (int x = 0; x < picture.width; ++x) {
    const int colors[2][3] = {{200, 0, 0}, {13, 250, 99}};
    for (int y = 0; y < picture.height; ++y) {
      picture.at(x, y, 0) = static_cast<uint8_t>(kAlphas[x]);
      for (int c = 0; c < 3; ++c) picture.at(x, y, 1 + c) = static_cast<uint8_t>(colors[y][c]);
    }
  }
  const Editor session(encodeWithMagick(picture, "png32"), ORBA_IMAGEFORMAT_PNG);
  ASSERT_OK(orba_setBackgroundColor(session, ORBA_ARGB(255, 30, 60, 240)));
  const Picture result = pixelsOf(session, kAyuv);
  const Picture pixels = inAyuv(picture), background = inAyuv({1, 1, 4, {255, 30, 60, 240}});
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int alpha = kAlphas[x];
      EXPECT_EQ(result.at(x, y, 0), alpha);
      for (int c = 1; c < 4; ++c) {
        // With alpha 77, a value of 100 over 40 gives (7700 + 7120) / 255 = 58.12, so 58. A whole
        // number divided by 255 never ends in exactly one half, so the treatment of ties does not
        // matter.
        const double exact = (alpha * pixels.at(x, y, c) + (255 - alpha) * background.at(0, 0, c)) / 255.0;
        EXPECT_EQ(result.at(x, y, c), static_cast<int>(std::lround(exact))) << x << "," << y << " channel " << c;
      }
    }
  }
}

// The first render prepares the source: an index for a JPEG, the decoded picture for the others. A failed allocation
// there fails that render only; the same render then succeeds, and the source has no complaint left over.
TEST(SessionFormats, ARenderAfterAFailedAllocationSucceeds) {
  const Picture picture = scene(45, 31);
  const struct {
    const char *name, *options;
    ORBA_IMAGEFORMAT format;
  } cases[] = {{"jpeg", "", ORBA_IMAGEFORMAT_JPEG}, {"png24", "", ORBA_IMAGEFORMAT_PNG},
               {"gif", "", ORBA_IMAGEFORMAT_GIF},   {"bmp3", "", ORBA_IMAGEFORMAT_BMP},
               {"wbmp", "", ORBA_IMAGEFORMAT_WBMP}, {"tiff", "-alpha off -compress none", ORBA_IMAGEFORMAT_TIFF}};
  for (const auto& c : cases) {
    const Bytes file = encodeWithMagick(picture, c.name, c.options);
    const Bytes expected = jpegOf(Editor(file, c.format));
    // The loop has no upper bound: it ends when nth exceeds the number of allocations in a render,
    // so that nothing was made to fail.
    for (size_t nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << c.name << ", allocation " << nth);
      // The session must be new for each round, since only a first render prepares the source.
      const Editor session(file, c.format);
      ZOLERROR failed = ZOLERR_OK;
      const Output output;
      const bool injected = withFailingAllocation(nth, [&] { failed = renderJpeg(session, output.stream()); });
      if (!injected) break;
      // Success is accepted too, because a render may get by without the memory that it was
      // refused.
      EXPECT_TRUE(failed == ZOLERR_NO_MEMORY || failed == ZOLERR_OK) << failed;
      EXPECT_TRUE(jpegOf(session) == expected);
      EXPECT_OK(orba_getSourceRenderResult(session));
      // Without this stop, one broken case would repeat its failure for each remaining allocation.
      if (::testing::Test::HasFailure()) break;
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
