/*
 * Checks that color modes, images and bitmaps agree on how many bytes pixels take, where planes
 * lie and who owns them. One helper collects the codes that have a pixel size, and the size sweep
 * sends each through both the bitmap and the image constructor. A second helper walks the planes
 * of a result against the memory behind it.
 */
#include "foundation/cpp_helpers/handles.h"
#include "tests/support/check.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

std::vector<UTIL_COLORMODE> definedModes() {
  std::vector<UTIL_COLORMODE> modes;
  for (UTIL_COLORMODE mode = -1; mode <= 65536; ++mode) {
    if (util_getPixelBitSize(mode) != 0) modes.push_back(mode);
  }
  return modes;
}

// The planes lie one after another, and the last ends inside the block.
void expectPlanesInside(const QXBITMAP* bitmap, const void* block, uint32_t size) {
  // A failed ASSERT leaves only this helper, not the test that called it. Gaps between planes
  // pass; overlap and overrun fail.
  ASSERT_TRUE(qxbitmaputil_isValidBitmap(bitmap));
  const auto* end = static_cast<const uint8_t*>(block);
  for (uint32_t i = 0; i < qxbitmap_getPlaneCount(bitmap); ++i) {
    ASSERT_GE(qxbitmap_getPlaneOffset(bitmap, i), end);
    end = qxbitmap_getPlaneOffset(bitmap, i) + qxbitmaputil_getPlaneByteSize(bitmap, i);
  }
  ASSERT_LE(end, static_cast<const uint8_t*>(block) + size);
}

TEST(ColorMode, DescribesDefinedAndUndefinedCodes) {
  const std::vector<UTIL_COLORMODE> modes = definedModes();
  EXPECT_EQ(modes.size(), 65u);
  EXPECT_EQ(std::ranges::count_if(modes, util_isAlphaColormode), 14);

  UTIL_COLORMODE_DESC desc;
  ASSERT_OK(util_getColorModeDesc(UTIL_COLORMODE_YUV420SP32, &desc));
  EXPECT_TRUE(util_isValidColorModeDesc(&desc));
  EXPECT_EQ(desc.mode, UTIL_COLORMODE_YUV420SP32);
  EXPECT_EQ(desc.alias, UTIL_COLORMODE_YUV420SP);
  EXPECT_EQ(desc.planes[1].colorMode, UTIL_COLORMODE_UV88);

  // For code 2 the call succeeds but hands back an invalid descriptor, so the return code alone
  // does not prove that a mode is defined.
  ASSERT_OK(util_getColorModeDesc(2, &desc));
  EXPECT_FALSE(util_isValidColorModeDesc(&desc));
  EXPECT_EQ(desc.subSampling, UTIL_SUBSAMPLING_UNDEFINED);
  EXPECT_EQ(util_getColorModeDesc(UTIL_COLORMODE_OTHER_YUV, &desc), ZOLERR_BAD_COLORMODE);
}

TEST(Image, EveryModeHoldsItsPlanesAtEverySize) {
  for (const UTIL_COLORMODE mode : definedModes()) {
    for (int width = 1; width <= 33; ++width) {
      // Seven shares no factor with 33, so the 33 widths meet each height from 1 to 33 once: width
      // 5 gives 35 % 33 + 1 = 3.
      const int height = width * 7 % 33 + 1;
      SCOPED_TRACE(testing::Message() << mode << " at " << width << " x " << height);
      OwnedBitmap bitmap;
      ASSERT_OK(qxbitmap_create(width, height, mode, bitmap.receive()));
      expectPlanesInside(bitmap.get(), bitmap->ownedData, qxbitmaputil_getByteSize(bitmap.get()));

      OwnedImage image;
      ASSERT_OK(util_createImage(nullptr, width, height, 0, mode, image.receive()));
      ASSERT_TRUE(util_isValidImage(image.get()));
      if (qxbitmap_createFromImage(image.get(), bitmap.receive()) == ZOLERR_BAD_COLORMODE) continue;
      expectPlanesInside(bitmap.get(), image->buffer->data, image->buffer->size);
    }
  }
}

TEST(Image, HasTightPlanesWhereABitmapPadsThem) {
  // In these rows the image scanline is the minimum size over three rows, rounded up to a multiple
  // of four: for YUV420P, 27 / 3 = 9 becomes 12. The bitmap pads the rows of each plane instead: 3
  // * 8 for luma and 2 * 4 for each chroma plane make 40.
  const struct {
    UTIL_COLORMODE mode;
    uint32_t minimumBytes, imageScanline, bitmapBytes;
  } cases[] = {{UTIL_COLORMODE_RGB888, 45, 16, 48},      {UTIL_COLORMODE_GRAY1, 3, 4, 12},
               {UTIL_COLORMODE_YUV420P, 27, 12, 40},     {UTIL_COLORMODE_YUV420SP32, 40, 16, 40},
               {UTIL_COLORMODE_YUV420MB, 512, 172, 512}, {UTIL_COLORMODE_YUV422_VY2UY1, 36, 12, 36}};
  for (const auto& c : cases) {
    OwnedImage image;
    OwnedBitmap bitmap;
    ASSERT_OK(util_createImage(nullptr, 5, 3, 0, c.mode, image.receive()));
    ASSERT_OK(qxbitmap_create(5, 3, c.mode, bitmap.receive()));
    EXPECT_EQ(util_calcMinimumByteSize(5, 3, c.mode), c.minimumBytes) << c.mode;
    EXPECT_EQ(image->scanline, c.imageScanline) << c.mode;
    EXPECT_EQ(qxbitmaputil_getByteSize(bitmap.get()), c.bitmapBytes) << c.mode;
  }
}

TEST(Image, RefusesSizesThatWrapOrDoNotFit) {
  OwnedImage image;
  OwnedBitmap bitmap;
  uint8_t pixels[24];
  EXPECT_EQ(util_createImage(nullptr, 16385, 1, 0, UTIL_COLORMODE_GRAY8, image.receive()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(util_createImage(nullptr, 10, 1, 39, UTIL_COLORMODE_ARGB8888, image.receive()), ZOLERR_BAD_ARGUMENT);
  // Four rows of 2^30 bytes make 2^32, which wraps to 0 in 32 bits; so does the 32768 x 32768
  // bitmap at four bytes a pixel.
  EXPECT_EQ(util_createImage(nullptr, 1, 4, 1u << 30, UTIL_COLORMODE_GRAY8, image.receive()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(qxbitmap_create(32768, 32768, UTIL_COLORMODE_ARGB8888, bitmap.receive()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(qxbitmap_createFromData(pixels, 20000, 1, 4, UTIL_COLORMODE_GRAY8, bitmap.receive()), ZOLERR_BAD_ARGUMENT);

  UTIL_BUFFER buffer{sizeof pixels, pixels};
  // Three rows of 8 bytes fill the 24-byte buffer exactly, but the planes need at least 27.
  const ZOLIMAGE tooSmall{&buffer, 5, 3, 8, UTIL_COLORMODE_YUV420P};
  EXPECT_FALSE(util_isValidImage(&tooSmall));
}

TEST(Image, AFailedConstructorLeavesTheBufferToTheCaller) {
  failEachAllocation([]() -> ZOLERROR {
    OwnedBuffer buffer;
    OwnedImage image;
    OwnedBitmap view, copy;
    ZOL_TRY(util_createBuffer(8, buffer.receive()));
    std::fill_n(buffer->data, 8, 0x5A);
    ZOL_TRY(util_createImage(buffer.get(), 9, 2, 0, UTIL_COLORMODE_COLOR1, image.receive()));
    // From here the image frees the buffer. Releasing it earlier would leak it when the image
    // cannot be created; keeping it would free it twice.
    buffer.release();
    ZOL_TRY(qxbitmap_createFromImage(image.get(), view.receive()));
    ZOL_TRY(qxbitmaputil_createFromImageCopy(image.get(), copy.receive()));

    image->buffer->data[3] = 0;  // Padding.
    EXPECT_TRUE(qxbitmaputil_isEqualPixelWise(view.get(), copy.get()));
    // Byte 5 holds pixels. The view reads the image's own buffer and sees the change, while the
    // copy keeps 0x5A.
    image->buffer->data[5] = 0;
    EXPECT_FALSE(qxbitmaputil_isEqualPixelWise(view.get(), copy.get()));
    return ZOLERR_OK;
  });
}

}  // namespace
}  // namespace fotoquel::test
