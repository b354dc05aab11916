/** @file
 *  Pyramids of images, for blurring, registration and multiband blending. */
#pragma once

#include "fotoquel/foundation/bitmap.h"

FOTOQUEL_BEGIN_DECLS

enum { ZOLIMAGEMATH_MAX_LEVELS = 16 };

typedef int32_t ZOLIMAGEMATH_PYRAMID_TYPE;

enum {
  /* From GRAY8, ARGB8888, AYUV4444 or BGRA8888 with sides of at least 2. A side n becomes n / 2 + 1. */

  /** The top level is the Gaussian one. The others, in UTIL_COLORMODE_NONE, hold int16_t differences: one a pixel
   *  for GRAY8, else three, for all bytes but the first. */
  ZOLIMAGEMATH_PYRAMID_LAPLACIAN = 0,
  ZOLIMAGEMATH_PYRAMID_GAUSSIAN = 1,

  /* GRAY8 levels of the luma of GRAY8, ARGB8888, AYUV4444 or any of YUV420P, YUV420SP and YVU420SP. A side n becomes
   * n / 2, and must not reach 0. */

  ZOLIMAGEMATH_PYRAMID_GRAY_MEAN = 2,     /**< Each pixel is the truncated mean of four. */
  ZOLIMAGEMATH_PYRAMID_GRAY_DECIMATED = 3 /**< Each pixel is the top left one of four. */
};

typedef struct ZOLIMAGEMATH_PYRAMID {
  int32_t levelCount;
  int32_t wrapsCallerPixels;                 /**< Level 0 is a view: the source must outlive the pyramid. */
  ZOLIMAGE* levels[ZOLIMAGEMATH_MAX_LEVELS]; /**< The finest first. */
} ZOLIMAGEMATH_PYRAMID;

/** Builds up to 16 levels; only a Laplacian pyramid needs at least one. Level 0 of the other types is a view wherever
 *  the source has a plane of one byte a pixel. `*pyramid` is written on success only.
 *  @return ZOLERR_NOT_SUPPORTED for a colour mode that the type does not take. */
FOTOQUEL_API ZOLERROR zolimagemath_createPyramid(const ZOLIMAGE* image, int32_t levels, ZOLIMAGEMATH_PYRAMID_TYPE type,
                                                 ZOLIMAGEMATH_PYRAMID** pyramid);

/** The same, of a bitmap's first plane. */
FOTOQUEL_API ZOLERROR zolimagemath_createPyramid_bm(const QXBITMAP* bitmap, int32_t levels,
                                                    ZOLIMAGEMATH_PYRAMID_TYPE type, ZOLIMAGEMATH_PYRAMID** pyramid);

FOTOQUEL_API void zolimagemath_destroyImagePyramid(ZOLIMAGEMATH_PYRAMID* pyramid);

/** Interpolates a Gaussian level up to the one below it: a side of `source` must be that of `dest` / 2 + 1.
 *  @return ZOLERR_NOT_SUPPORTED for a source mode that has no Gaussian pyramid. */
FOTOQUEL_API ZOLERROR zolimagemath_upScaleImage(ZOLIMAGE* dest, const ZOLIMAGE* source);

/** The same for one byte a pixel, with the source first; sizes that do not match write nothing. Both records may
 *  describe one buffer at one scanline. */
FOTOQUEL_API void zolimagemath_upScaleImage_GRAY8(const ZOLIMAGE* source, ZOLIMAGE* dest);

/** What a side of `size` has become at level `levels` of a Gaussian pyramid. */
FOTOQUEL_API int32_t zolimagemath_calcDownscaledDimension(int32_t size, int32_t levels);

/** An uninitialised image for the Gaussian level above `source`. Destroy it with zolimage_destroy. */
FOTOQUEL_API ZOLERROR createImageForDownscaling(const ZOLIMAGE* source, ZOLIMAGE** image);

FOTOQUEL_END_DECLS
