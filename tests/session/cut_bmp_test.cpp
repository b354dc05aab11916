// BMP files whose pixels stop early, opened from a file (decoded whole) and from a buffer (24-bit pictures are then
// read region by region from the stream): both show every pixel that the file holds whole, and the rest black, and
// report the cut.
#include "pixel/color_forms.h"
#include "tests/session/session_rig.h"

namespace fotoquel::test {
namespace {

constexpr int kWidth = 3, kHeight = 2;
constexpr uint32_t kDataOffset = 14 + 40;

/// A file with a 40-byte header and its picture, of 16 (5-5-5), 24 or 32 bits a pixel.
struct BmpFile {
  Bytes bytes;
  Picture picture{kWidth, kHeight};
  std::vector<size_t> ends;  ///< Of each pixel, in the order of `picture`: the byte after its last in the file.

  BmpFile(uint32_t bits, bool topDown) {
    const uint32_t pixelBytes = bits / 8, rowBytes = roundUp(kWidth * pixelBytes, 4u);
    const auto put = [&](uint32_t value, int width) {
      for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
    };
    bytes = {'B', 'M'};
    for (const uint32_t field : {kDataOffset + rowBytes * kHeight, 0u, kDataOffset, 40u, uint32_t(kWidth)}) {
      put(field, 4);
    }
    put(static_cast<uint32_t>(topDown ? -kHeight : kHeight), 4);
    put(1, 2), put(bits, 2);
    for (int i = 0; i < 6; ++i) put(0, 4);
    bytes.resize(kDataOffset + rowBytes * kHeight);
    ends.resize(kWidth * kHeight);

    for (int y = 0; y < kHeight; ++y) {
      const uint32_t row = kDataOffset + rowBytes * (topDown ? y : kHeight - 1 - y);
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t at = row + x * pixelBytes;
        const uint8_t red = static_cast<uint8_t>(40 * x + 8), green = static_cast<uint8_t>(100 + 64 * y), blue = 200;
        if (bits == 16) {
          // Five bits a colour, red highest, each shown as its bits repeated into a byte.
          const int fields[3] = {red >> 3, green >> 3, blue >> 3};
          const uint32_t pixel = fields[0] << 10 | fields[1] << 5 | fields[2];
          bytes[at] = static_cast<uint8_t>(pixel), bytes[at + 1] = static_cast<uint8_t>(pixel >> 8);
          for (int c = 0; c < 3; ++c) picture.at(x, y, 1 + c) = static_cast<uint8_t>(fields[c] << 3 | fields[c] >> 2);
        } else {
          bytes[at] = blue, bytes[at + 1] = green, bytes[at + 2] = red;
          picture.at(x, y, 1) = red, picture.at(x, y, 2) = green, picture.at(x, y, 3) = blue;
        }
        picture.at(x, y) = 255;
        ends[y * kWidth + x] = at + pixelBytes;
      }
    }
  }

  /// The picture of the first `length` bytes: a pixel that they do not hold whole is opaque black.
  Picture cutAt(size_t length) const {
    Picture cut = picture;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      if (ends[i] > length) std::fill_n(&cut.bytes[i * 4 + 1], 3, 0);
    }
    return cut;
  }
};

Picture inAyuv(Picture picture) {
  for (Argb& pixel : std::span(reinterpret_cast<Argb*>(picture.bytes.data()), picture.bytes.size() / 4)) {
    pixel = std::bit_cast<Argb>(toAyuv(pixel));
  }
  return picture;
}

TEST(CutBmp, FileAndBufferShowTheWholePixelsOnly) {
  for (const uint32_t bits : {16u, 24u, 32u}) {
    for (const bool topDown : {false, true}) {
      const BmpFile bmp(bits, topDown);
      for (size_t length = kDataOffset; length <= bmp.bytes.size(); ++length) {
        SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown << ", " << length << " bytes");
        const Bytes cut(bmp.bytes.begin(), bmp.bytes.begin() + length);
        const Picture expected = inAyuv(bmp.cutAt(length));
        // Only the padding of the last row may be missing from a whole picture.
        const ZOLERROR result = std::ranges::max(bmp.ends) > length ? ZOLERR_ENDED_EARLY : ZOLERR_OK;

        const Editor fromBuffer(cut, ORBA_IMAGEFORMAT_BMP);
        EXPECT_EQ(pixelsOf(fromBuffer, UTIL_COLORMODE_AYUV4444), expected) << "from a buffer";
        EXPECT_EQ(orba_getSourceRenderResult(fromBuffer), result) << "from a buffer";

        const TempFile file(cut);
        OwnedSession fromFile;
        ASSERT_OK(orba_newSessionWithFile(file.path(), ORBA_IMAGEFORMAT_BMP, fromFile.receive()));
        EXPECT_EQ(pixelsOf(fromFile.get(), UTIL_COLORMODE_AYUV4444), expected) << "from a file";
        EXPECT_EQ(orba_getSourceRenderResult(fromFile.get()), result) << "from a file";
      }
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
