/** @file
 *  Gaussian and Laplacian pyramids of an 8-bit plane, and the accumulator of exposure fusion.
 *
 *  The builders take 1 to 16 levels and write `*pyramid` on success only; end it with qxbitmappyramid_destroy. */
#pragma once

#include "fotoquel/analysis/bitmap_pyramid.h"

FOTOQUEL_BEGIN_DECLS

/** How many levels have both sides at least 8; at most 16. */
FOTOQUEL_API uint32_t hdrpyr_numLevelsFromSize(int32_t width, int32_t height);

/** Each of the `largeLevels` coarsest levels is reduced to the next with the seven-tap kernel, whose results need
 *  sides of at least 4; the finer ones with the 3 x 3 binomial kernel. */
FOTOQUEL_API ZOLERROR hdrpyr_createGaussianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels, uint32_t largeLevels,
                                                   QXBITMAPPYRAMID** pyramid);

FOTOQUEL_API ZOLERROR hdrpyr_createLaplacianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels,
                                                    QXBITMAPPYRAMID** pyramid);

/** Replaces the `limit` finest levels of a Gaussian pyramid by those of `plane`, and marks them `filled`.
 *  Level 0 is replaced even by a limit of 0. */
FOTOQUEL_API ZOLERROR hdrpyr_fillGaussianPyramid(const QXBITMAP_PLANE* plane, uint32_t limit, QXBITMAPPYRAMID* pyramid);

/** Undoes hdrpyr_createLaplacianPyramid exactly. `out` has the size of level 0. */
FOTOQUEL_API ZOLERROR hdrpyr_collapseLaplacian(const QXBITMAPPYRAMID* pyramid, const QXBITMAP_PLANE* out);

/** Collapses a pyramid of sums: all its levels are GRAY16, and all but level 0 carry four fraction bits. */
FOTOQUEL_API ZOLERROR hdrpyr_collapseScaledLaplacian(const QXBITMAPPYRAMID* pyramid, const QXBITMAP_PLANE* out);

/** The seven-tap reduction alone. `dest` is half of `source`, rounded up, with sides of at least 4, or nothing is
 *  written. `scratch` holds at least one row of `source`. */
FOTOQUEL_API void scaleDownGaussianLarge(const QXBITMAP_PLANE* source, const QXBITMAP_PLANE* dest, uint8_t* scratch);

/** Adds the bands of one plane to `sum`, under the levels of `weights` from the one of the plane's size on.
 *  The finest band is added whole where its weight is at least 128. A band whose weights are `filled` is added in
 *  proportion to them. Every other band, and the top level, joins a running mean whose denominator is `weightSum`. */
FOTOQUEL_API ZOLERROR hdrpyr_addLaplacianPyramid(const QXBITMAP_PLANE* plane, const QXBITMAPPYRAMID* weights,
                                                 const QXBITMAPPYRAMID* weightSum, QXBITMAPPYRAMID* sum);

/** Adds GRAY8 `weights` to the GRAY16 `weightSum`: once an exposure, after all of its planes. */
FOTOQUEL_API ZOLERROR hdrpyr_add(const QXBITMAPPYRAMID* weights, QXBITMAPPYRAMID* weightSum);

/** Create it cleared, add each exposure, collapse it as often as you like, destroy it. */
typedef struct ZOLHDRPYRAMID {
  int32_t levelCount;
  QXBITMAPPYRAMID* weightSum;
  QXBITMAPPYRAMID* ySum;
  QXBITMAPPYRAMID* uSum; /**< Of half the size, and one level fewer. */
  QXBITMAPPYRAMID* vSum;
} ZOLHDRPYRAMID;

/** To take exposures, both modes must be GRAY16 and both sides at least 16. Of an odd side, the last
 *  chroma column or row is neither read nor written.
 *  @return the codes of qxbitmap_create. */
FOTOQUEL_API ZOLERROR zolhdrpyramid_create_clear(int32_t width, int32_t height, UTIL_COLORMODE weightMode,
                                                 UTIL_COLORMODE planeMode, ZOLHDRPYRAMID** pyramid);

/** Holds the plain Laplacian pyramids of one YUV420P exposure and the Gaussian pyramid of its weights. These are not
 *  sums: collapse them with hdrpyr_collapseLaplacian. */
FOTOQUEL_API ZOLERROR zolhdrpyramid_create_init(const QXBITMAP* exposure, const QXBITMAP* weight,
                                                ZOLHDRPYRAMID** pyramid);

/** Adds a YUV420P exposure under a GRAY8 weight map. A GRAY8 `ghost` map, if given, takes the weights' place on the
 *  `textureLevels` finest levels. All have the pyramid's size. A failure may leave the exposure partly added. */
FOTOQUEL_API ZOLERROR zolhdrpyramid_addLaplacianPyramid(const QXBITMAP* exposure, const QXBITMAP* weight,
                                                        const QXBITMAP* ghost, uint32_t textureLevels,
                                                        ZOLHDRPYRAMID* pyramid);

/** Writes the fused picture into a YUV420P bitmap of the pyramid's size. */
FOTOQUEL_API ZOLERROR zolhdrpyramid_collapse_multiScaled(const ZOLHDRPYRAMID* pyramid, QXBITMAP* result);

FOTOQUEL_API void zolhdrpyramid_destroy(ZOLHDRPYRAMID* pyramid);

FOTOQUEL_END_DECLS
