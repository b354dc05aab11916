/** @file
 *  The container of the HDR and panorama pyramids. */
#pragma once

#include "fotoquel/foundation/bitmap.h"

FOTOQUEL_BEGIN_DECLS

enum { QXBITMAPPYRAMID_MAX_LEVELS = 16 };

/** From one level to the next a side n becomes (n + 1) / 2. Gaussian levels are GRAY8. Laplacian levels are GRAY16,
 *  read as int16_t, under a GRAY8 top level. */
typedef struct QXBITMAPPYRAMID {
  int32_t filled[QXBITMAPPYRAMID_MAX_LEVELS]; /**< Non-zero where hdrpyr_fillGaussianPyramid has written. */
  uint32_t levelCount;
  int32_t spherical;     /**< The left and right edges meet. */
  int32_t boxFirstLevel; /**< Level 1 is the 2 x 2 mean of level 0, and expands by repeating pixels. */
  uint32_t largeLevels;  /**< How many of the coarsest levels use the seven-tap kernels. */
  QXBITMAP* levels[QXBITMAPPYRAMID_MAX_LEVELS]; /**< The finest first; owned by the pyramid. */
} QXBITMAPPYRAMID;

/** A zero-filled pyramid of at most `levels` levels, and only of those whose sides are at least 8.
 *  When a level cannot be made, `*pyramid` holds those before it, and the caller still destroys it.
 *  @return the codes of qxbitmap_create. */
FOTOQUEL_API ZOLERROR qxbitmappyramid_create(int32_t width, int32_t height, uint32_t levels, UTIL_COLORMODE mode,
                                             int32_t spherical, int32_t boxFirstLevel, QXBITMAPPYRAMID** pyramid);

/** Sets every sample to 0. The `filled` flags stay. */
FOTOQUEL_API ZOLERROR qxbitmappyramid_clear(QXBITMAPPYRAMID* pyramid);

FOTOQUEL_API void qxbitmappyramid_destroy(QXBITMAPPYRAMID* pyramid);

FOTOQUEL_END_DECLS
