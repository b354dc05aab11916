/*
 * Builds and destroys image pyramids: Gaussian levels, Laplacian bands under a Gaussian top, or
 * grey levels made by plain halving. Creation allocates the pyramid, then picks a builder by type
 * and colour mode, and an owner cleans up if a step fails. Level 0 is either a new image or, where
 * the source can serve as grey unchanged, a wrapper around the caller's pixels. Those pixels must
 * then outlive the pyramid, and writes to that level reach them. A flag in the pyramid tells
 * destruction to leave them alone.
 */
#include "fotoquel/analysis/image_pyramid.h"

#include "analysis/image_math/images.h"
#include "analysis/image_math/resample.h"
#include "foundation/cpp_helpers/bytes.h"
#include "foundation/simd/cpu.h"
#include "pixel/color_forms.h"

using namespace fotoquel;

namespace {

constexpr UTIL_SIZE kMinGaussianSize{2, 2};

bool isColorMode(UTIL_COLORMODE mode) {
  return mode == UTIL_COLORMODE_ARGB8888 || mode == UTIL_COLORMODE_AYUV4444 || mode == UTIL_COLORMODE_BGRA8888;
}

bool startsWithLumaPlane(UTIL_COLORMODE mode) {
  return mode == UTIL_COLORMODE_YUV420P || mode == UTIL_COLORMODE_YUV420SP || mode == UTIL_COLORMODE_YVU420SP;
}

ZOLERROR wrapAsLevel0(const ZOLIMAGE& image, ZOLIMAGEMATH_PYRAMID& pyramid) {
  // Copies the record that describes the buffer, not the pixels, so the level has a record of its
  // own that can be detached later.
  Owned<UTIL_BUFFER> buffer = allocate<UTIL_BUFFER>(*image.buffer);
  if (!buffer) return ZOLERR_NO_MEMORY;
  ZOL_TRY(zolimage_create(buffer.get(), image.width, image.height, image.scanline, UTIL_COLORMODE_GRAY8,
                          &pyramid.levels[0]));
  // Ownership passes to the new image only once it exists. If its creation fails, the record is
  // still freed here.
  buffer.release();
  pyramid.wrapsCallerPixels = 1;
  return ZOLERR_OK;
}

template <int Channels>
ZOLERROR copyLevel(const ZOLIMAGE& image, ZOLIMAGE** copy) {
  ZOL_TRY(createLevel({image.width, image.height}, Channels, image.colorMode, copy));
  Plane<uint8_t> bytes = planeOf(**copy);
  // The plane's width counts pixels, but the copy works in bytes, so it's widened to take in every
  // channel.
  bytes.width *= Channels;
  copyPlane(planeOf(image), bytes);
  return ZOLERR_OK;
}

/// Makes levels 1 and up of the Gaussian pyramid of `image`.
template <int Channels>
ZOLERROR addGaussianLevels(const ZOLIMAGE& image, ZOLIMAGEMATH_PYRAMID& pyramid) {
  OwnedArray<uint8_t> scratch;
  // Sized for the base, the widest source, so that one allocation serves all the levels.
  ZOL_TRY(scratch.allocate(sizeProduct(image.width, Channels, kDownscaleScratchRows)));
  // Level 0 is read from the caller's image and its slot stays empty. The callers fill that slot
  // afterwards, and addBands relies on finding it null.
  const ZOLIMAGE* below = &image;
  for (int level = 1; level < pyramid.levelCount; ++level) {
    ZOL_TRY(createLevel(downscaledSize(*below), Channels, image.colorMode, &pyramid.levels[level]));
    downscale<Channels>(planeOf(*below), planeOf(*pyramid.levels[level]), scratch.data());
    below = pyramid.levels[level];
  }
  return ZOLERR_OK;
}

/// What `level` adds to the level above it, in every byte of a pixel but alpha.
template <int Channels>
ZOLERROR createBand(const ZOLIMAGE& level, const ZOLIMAGE& above, uint8_t* predicted, ZOLIMAGE** band) {
  constexpr int kSkipped = Channels == 1 ? 0 : 1;
  constexpr int kSamples = Channels - kSkipped;
  // A difference of two bytes ranges from -255 to 255, which needs 16 signed bits.
  ZOL_TRY(createLevel({level.width, level.height}, kSamples * sizeof(int16_t), UTIL_COLORMODE_NONE, band));
  const ptrdiff_t width = level.width;
  for (int y = 0; y < level.height; ++y) {
    upscaleRow<Channels>(planeOf(above), y, level.width, predicted);
    const uint8_t* pixels = planeOf(level).row(y);
    int16_t* out = planeOf<int16_t>(**band).row(y);
    for (ptrdiff_t x = 0; x < width; ++x) {
      for (int c = 0; c < kSamples; ++c) {
        // The band is packed without the skipped byte. With 4 channels, the first sample of pixel
        // 2 is read at 2 * 4 + 1 = 9 and stored at 2 * 3 = 6.
        const ptrdiff_t i = x * Channels + kSkipped + c;
        out[x * kSamples + c] = static_cast<int16_t>(pixels[i] - predicted[i]);
      }
    }
  }
  return ZOLERR_OK;
}

/// Each band takes the place of its Gaussian level, from the finest up, so that the top level stays.
template <int Channels>
ZOLERROR addBands(const ZOLIMAGE& image, ZOLIMAGEMATH_PYRAMID& pyramid) {
  // A lone level is also the top one, so it holds the picture itself rather than differences.
  if (pyramid.levelCount == 1) return copyLevel<Channels>(image, &pyramid.levels[0]);
  OwnedArray<uint8_t> predicted;
  ZOL_TRY(predicted.allocate(sizeProduct(image.width, Channels)));
  for (int level = 0; level + 1 < pyramid.levelCount; ++level) {
    // Taking the Gaussian level out of its slot makes room for the band and frees the level when
    // this pass ends, even on failure. Level 0 has none, so the caller's image is used instead.
    const OwnedLevel gaussian(std::exchange(pyramid.levels[level], nullptr));
    ZOL_TRY(createBand<Channels>(gaussian ? *gaussian : image, *pyramid.levels[level + 1], predicted.data(),
                                 &pyramid.levels[level]));
  }
  return ZOLERR_OK;
}

template <int Channels>
ZOLERROR buildFiltered(const ZOLIMAGE& image, bool isLaplacian, ZOLIMAGEMATH_PYRAMID& pyramid) {
  if (!holdsPixels(&image, Channels) || !covers(image, kMinGaussianSize)) return ZOLERR_BAD_ARGUMENT;
  // The arguments are checked even when no levels are asked for. An empty Gaussian pyramid is
  // allowed, but a Laplacian one needs at least its top.
  if (pyramid.levelCount == 0) return isLaplacian ? ZOLERR_BAD_ARGUMENT : ZOLERR_OK;
  // All Gaussian levels must exist before the bands, since each band is the difference from the
  // level above.
  ZOL_TRY(addGaussianLevels<Channels>(image, pyramid));
  if (isLaplacian) return addBands<Channels>(image, pyramid);
  return Channels == 1 ? wrapAsLevel0(image, pyramid) : copyLevel<Channels>(image, &pyramid.levels[0]);
}

template <class Luma>
ZOLERROR extractLevel0(const ZOLIMAGE& image, ZOLIMAGEMATH_PYRAMID& pyramid, Luma luma) {
  ZOL_TRY(createLevel({image.width, image.height}, 1, UTIL_COLORMODE_GRAY8, &pyramid.levels[0]));
  const GrayPlane source = planeOf(image);
  const Plane<uint8_t> gray = planeOf(*pyramid.levels[0]);
  for (int y = 0; y < gray.height; ++y) {
    for (ptrdiff_t x = 0; x < gray.width; ++x) gray.row(y)[x] = luma(source.row(y) + x * kColorChannels);
  }
  return ZOLERR_OK;
}

ZOLERROR addGrayLevel0(const ZOLIMAGE& image, ZOLIMAGEMATH_PYRAMID& pyramid) {
  switch (image.colorMode) {
    case UTIL_COLORMODE_ARGB8888:
      return extractLevel0(image, pyramid, [](const uint8_t* argb) { return lumaOf(argb[1], argb[2], argb[3]); });
    case UTIL_COLORMODE_AYUV4444: return extractLevel0(image, pyramid, [](const uint8_t* ayuv) { return ayuv[1]; });
    // Takes grey images and those that begin with a luma plane. The wrapper is labelled as grey,
    // so just that first plane is seen.
    default: return wrapAsLevel0(image, pyramid);
  }
}

/// Neighbours are read as one 16-bit word, which spares a vector unit the shuffling.
void averageRows(const uint8_t* upper, const uint8_t* lower, ptrdiff_t width, uint8_t* __restrict out) {
  for (ptrdiff_t x = 0; x < width; ++x) {
    const auto a = loadLittle<uint16_t>(upper + 2 * x);
    const auto b = loadLittle<uint16_t>(lower + 2 * x);
    // The four samples add up to at most 1020, and the shift rounds down: 10, 11, 12 and 14 give
    // 47 >> 2 = 11.
    out[x] = static_cast<uint8_t>(static_cast<uint16_t>((a & 0xff) + (a >> 8) + (b & 0xff) + (b >> 8)) >> 2);
  }
}

void halve(GrayPlane source, Plane<uint8_t> dest, bool average) {
  for (int y = 0; y < dest.height; ++y) {
    if (average) {
      // Destination sides are rounded down, so the second row exists. From a source 5 high, 2 rows
      // are made out of rows 0 to 3 and the last is dropped.
      withBestVectors([=] { averageRows(source.row(2 * y), source.row(2 * y + 1), dest.width, dest.row(y)); });
    } else {
      for (int x = 0; x < dest.width; ++x) dest.at(x, y) = source.at(2 * x, 2 * y);
    }
  }
}

ZOLERROR zolimagemath_createGrayPyramid(ZOLIMAGE image, bool average, ZOLIMAGEMATH_PYRAMID& pyramid) {
  const bool isColor = image.colorMode == UTIL_COLORMODE_ARGB8888 || image.colorMode == UTIL_COLORMODE_AYUV4444;
  if (!isColor && image.colorMode != UTIL_COLORMODE_GRAY8) {
    if (!startsWithLumaPlane(image.colorMode)) return ZOLERR_NOT_SUPPORTED;
    // Luma rows are taken as tight. The image is a copy of the caller's record, so this change
    // stays local.
    image.scanline = image.width;
  }
  if (!holdsPixels(&image, isColor ? kColorChannels : 1)) return ZOLERR_BAD_ARGUMENT;
  if (pyramid.levelCount == 0) return ZOLERR_OK;
  // The top level needs at least one pixel on each side. A shorter side of 7 allows 3 levels, as 7
  // >> 2 = 1, but not 4, as 7 >> 3 = 0. The return above keeps the shift from being negative.
  if (std::min(image.width, image.height) >> (pyramid.levelCount - 1) == 0) return ZOLERR_BAD_ARGUMENT;

  ZOL_TRY(addGrayLevel0(image, pyramid));
  for (int level = 1; level < pyramid.levelCount; ++level) {
    ZOL_TRY(
        createLevel({image.width >> level, image.height >> level}, 1, UTIL_COLORMODE_GRAY8, &pyramid.levels[level]));
    halve(planeOf(*pyramid.levels[level - 1]), planeOf(*pyramid.levels[level]), average);
  }
  return ZOLERR_OK;
}

ZOLERROR build(const ZOLIMAGE& image, ZOLIMAGEMATH_PYRAMID_TYPE type, ZOLIMAGEMATH_PYRAMID& pyramid) {
  if (type == ZOLIMAGEMATH_PYRAMID_GRAY_MEAN || type == ZOLIMAGEMATH_PYRAMID_GRAY_DECIMATED) {
    return zolimagemath_createGrayPyramid(image, type == ZOLIMAGEMATH_PYRAMID_GRAY_MEAN, pyramid);
  }
  const bool isLaplacian = type == ZOLIMAGEMATH_PYRAMID_LAPLACIAN;
  if (!isLaplacian && type != ZOLIMAGEMATH_PYRAMID_GAUSSIAN) return ZOLERR_BAD_ARGUMENT;
  if (image.colorMode == UTIL_COLORMODE_GRAY8) return buildFiltered<1>(image, isLaplacian, pyramid);
  if (isColorMode(image.colorMode)) return buildFiltered<kColorChannels>(image, isLaplacian, pyramid);
  return ZOLERR_NOT_SUPPORTED;
}

template <int Channels>
ZOLERROR upscaleImage(const ZOLIMAGE* source, ZOLIMAGE* dest) {
  // The source must have exactly the size that one downscaling of the destination gives, so a step
  // can't skip a level.
  if (!holdsPixels(source, Channels) || !holdsPixels(dest, Channels) || !sameSize(*source, downscaledSize(*dest))) {
    return ZOLERR_BAD_ARGUMENT;
  }
  upscale<Channels>(planeOf(*source), planeOf(*dest));
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR zolimagemath_createPyramid(const ZOLIMAGE* image, int32_t levels, ZOLIMAGEMATH_PYRAMID_TYPE type,
                                    ZOLIMAGEMATH_PYRAMID** pyramid) {
  if (image == nullptr || pyramid == nullptr || levels < 0 || levels > ZOLIMAGEMATH_MAX_LEVELS) {
    return ZOLERR_BAD_ARGUMENT;
  }
  // The new pyramid goes at once to an owner that also destroys levels, so a build that fails
  // halfway releases those already made. The caller's pointer is set only on success.
  OwnedImagePyramid built(allocate<ZOLIMAGEMATH_PYRAMID>(levels).release());
  if (!built) return ZOLERR_NO_MEMORY;
  ZOL_TRY(build(*image, type, *built));
  *pyramid = built.release();
  return ZOLERR_OK;
}

ZOLERROR zolimagemath_createPyramid_bm(const QXBITMAP* bitmap, int32_t levels, ZOLIMAGEMATH_PYRAMID_TYPE type,
                                       ZOLIMAGEMATH_PYRAMID** pyramid) {
  if (bitmap == nullptr) return ZOLERR_BAD_ARGUMENT;
  // An image's luma rows are tight, a bitmap's need not be: as grey, they keep their scanline.
  const bool wantsLuma = type == ZOLIMAGEMATH_PYRAMID_GRAY_MEAN || type == ZOLIMAGEMATH_PYRAMID_GRAY_DECIMATED;
  const ImageView view(
      {bitmap->planes[0].data, bitmap->width, bitmap->height, static_cast<ptrdiff_t>(bitmap->planes[0].scanline)},
      wantsLuma && startsWithLumaPlane(bitmap->colorMode) ? UTIL_COLORMODE_GRAY8 : bitmap->colorMode);
  // The view ends with this call. A wrapped level 0 keeps its own buffer record, but the pixels
  // remain the bitmap's.
  return zolimagemath_createPyramid(view.get(), levels, type, pyramid);
}

void zolimagemath_destroyImagePyramid(ZOLIMAGEMATH_PYRAMID* pyramid) {
  if (pyramid == nullptr) return;
  // Detaching the data first keeps the destruction of level 0 from freeing pixels that belong to
  // the caller.
  if (pyramid->wrapsCallerPixels != 0 && pyramid->levels[0] != nullptr && pyramid->levels[0]->buffer != nullptr) {
    pyramid->levels[0]->buffer->data = nullptr;
  }
  for (ZOLIMAGE* level : std::span(pyramid->levels, pyramid->levelCount)) zolimage_destroy(level);
  destroy(pyramid);
}

// The destination comes first here, whereas the grey variant below takes the source first.
ZOLERROR zolimagemath_upScaleImage(ZOLIMAGE* dest, const ZOLIMAGE* source) {
  if (source == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (source->colorMode == UTIL_COLORMODE_GRAY8) return upscaleImage<1>(source, dest);
  return isColorMode(source->colorMode) ? upscaleImage<kColorChannels>(source, dest) : ZOLERR_NOT_SUPPORTED;
}

// The result is dropped, so images that don't match leave the destination unchanged without any
// notice.
void zolimagemath_upScaleImage_GRAY8(const ZOLIMAGE* source, ZOLIMAGE* dest) { upscaleImage<1>(source, dest); }

int32_t zolimagemath_calcDownscaledDimension(int32_t size, int32_t levels) {
  // Stops early once a side no longer shrinks, so a large level count costs nothing. A count of
  // zero or less returns the size unchanged.
  for (; levels > 0 && downscaledSide(size) != size; --levels) size = downscaledSide(size);
  return size;
}

ZOLERROR createImageForDownscaling(const ZOLIMAGE* source, ZOLIMAGE** image) {
  if (source == nullptr || image == nullptr || source->width < 1 || source->height < 1) return ZOLERR_BAD_ARGUMENT;
  // The pixel size is worked out from the scanline: 44 bytes for a width of 10 give 4, and the
  // remainder is ignored as padding. The padding must therefore be shorter than the width in
  // pixels. The check above rules out division by zero.
  const int pixelBytes = saturate<int>(source->scanline / static_cast<uint32_t>(source->width));
  return createLevel(downscaledSize(*source), pixelBytes, source->colorMode, image);
}
