#include "pixel/color_forms.h"
#include "tests/session/session_rig.h"
#include "tests/support/heap.h"
#include "tests/support/jpeg_peer.h"
#include "tests/support/magick_peer.h"

namespace fotoquel::test {
namespace {

// The formats other than JPEG reach the graph as AYUV4444.
constexpr UTIL_COLORMODE kAyuv = UTIL_COLORMODE_AYUV4444;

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
    const TempFile file(bytes, c.format == ORBA_IMAGEFORMAT_WBMP ? ".wbmp" : ""), saved;
    ORBA_IMAGEFORMAT format = 0;
    ASSERT_OK(orba_getImageTypeFromHdrFile(file.path(), &format));
    ASSERT_EQ(format, c.format);
    EXPECT_EQ(pixelsOf(Editor(bytes, format), kAyuv), inAyuv(readWithMagick(file.path())));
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
    EXPECT_LE(maxDifference(pixelsOf(Editor(file), kAyuv).bytes, decodeWithLibjpeg(file).picture.bytes), 4);
  }
}

TEST(SessionFormats, SavedJpegsCarryTheirSettings) {
  const auto bytesOf = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  Bytes exif = bytesOf({"Exif\0\0MM", 8}), xmp = bytesOf("http://ns.adobe.com/xap/1.0/ <x/>");
  Bytes extra{0xFF, 0xE5, 0, 4, 'h', 'i'};
  const auto over = [](Bytes& bytes) { return UTIL_BUFFER{static_cast<uint32_t>(bytes.size()), bytes.data()}; };
  const UTIL_BUFFER blocks[] = {over(exif), over(xmp), over(extra)};

  const Picture source = scene(83, 67);
  const Editor session(source);
  ASSERT_OK(xmif_setEXIFData(session, &blocks[0]));
  EXPECT_EQ(orba_addXmpDataFromBuffer(session, &blocks[0]), ZOLERR_BAD_ARGUMENT);
  ASSERT_OK(orba_addXmpDataFromBuffer(session, &blocks[1]));
  ASSERT_OK(orba_addAppBlocksToJpegHeaderFromBuffer(session, &blocks[2]));
  ASSERT_OK(orba_setJpegQuality(session, 0.95f));
  for (const ORBA_COLORSPACING spacing :
       {ORBA_COLORSPACING_YUV444, ORBA_COLORSPACING_YUV422, ORBA_COLORSPACING_YUV420, ORBA_COLORSPACING_YUV400}) {
    ASSERT_OK(orba_uthSetJpegColorspacing(session, spacing));
    const Bytes file = jpegOf(session);
    const PeerDecoding read = decodeWithLibjpeg(file);
    EXPECT_EQ(read.warnings, 0);
    EXPECT_GT(psnr(read.picture.channel(1).bytes, pixelsOf(session, kAyuv).channel(1).bytes), 40);
    EXPECT_EQ(readCoefficientsWithLibjpeg(file).size(), spacing == ORBA_COLORSPACING_YUV400 ? 1u : 3u);
    for (const Bytes& block : {exif, xmp, extra}) EXPECT_FALSE(std::ranges::search(file, block).empty());
  }
}

TEST(SessionFormats, GifFramesAndBlendingReachThePixels) {
  const Editor session(encodeWithMagick(Picture{8, 8}, "gif", "-delay 7 xc:red"), ORBA_IMAGEFORMAT_GIF);
  const auto corner = [&] { return pixelsOf(session, kAyuv).crop({0, 0, 1, 1}).bytes; };
  const auto argb = [](Bytes pixel) { return inAyuv({1, 1, 4, pixel}).bytes; };
  ASSERT_OK(orba_setBackgroundColor(session, ORBA_ARGB(255, 0, 0, 90)));
  EXPECT_EQ(corner(), argb({0, 0, 0, 90}));
  ASSERT_OK(orba_blendBackgroundColor(session, 0));
  EXPECT_EQ(corner(), argb({0, 0, 0, 0}));
  uint32_t delay = 0;
  ASSERT_OK(orba_setGifFrame(session, 1, &delay));
  EXPECT_EQ(delay, 7u);
  EXPECT_EQ(corner(), argb({255, 255, 0, 0}));
}

}  // namespace
}  // namespace fotoquel::test
