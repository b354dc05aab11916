/** @file
 *  Pyramids for stitching panoramas band by band.
 *
 *  - A spherical pyramid wraps around horizontally.
 *  - A masked pyramid averages only pixels whose mask is not 0. It has the levels of the mask, a Gaussian pyramid,
 *    from the one of the plane's size on.
 *  - A bounding box limits the work between levels 0 and 1: Gaussian level 1 and Laplacian level 0 are 0 outside it.
 *    Boxes are clipped to their level.
 *
 *  The builders take 1 to 16 levels and write `*pyramid` on success only; end it with qxbitmappyramid_destroy. */
#pragma once

#include "fotoquel/analysis/bitmap_pyramid.h"

FOTOQUEL_BEGIN_DECLS

/** How many levels have both sides at least 8; at most 16. */
FOTOQUEL_API uint32_t panopyr_numLevelsFromSize(int32_t width, int32_t height);

FOTOQUEL_API ZOLERROR panopyr_createGaussianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels,
                                                    QXBITMAPPYRAMID** pyramid);
FOTOQUEL_API ZOLERROR panopyr_createSphericalGaussianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels,
                                                             QXBITMAPPYRAMID** pyramid);
FOTOQUEL_API ZOLERROR panopyr_createSphericalGaussianPyramidWithBoundingBox(const QXBITMAP_PLANE* plane,
                                                                            uint32_t levels, const UTIL_RECT* box,
                                                                            QXBITMAPPYRAMID** pyramid);
FOTOQUEL_API ZOLERROR panopyr_createMaskedGaussianPyramid(const QXBITMAP_PLANE* plane, const QXBITMAPPYRAMID* mask,
                                                          QXBITMAPPYRAMID** pyramid);
FOTOQUEL_API ZOLERROR panopyr_createMaskedSphericalGaussianPyramid(const QXBITMAP_PLANE* plane,
                                                                   const QXBITMAPPYRAMID* mask,
                                                                   QXBITMAPPYRAMID** pyramid);

FOTOQUEL_API ZOLERROR panopyr_createLaplacianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels,
                                                     QXBITMAPPYRAMID** pyramid);
FOTOQUEL_API ZOLERROR panopyr_createSphericalLaplacianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels,
                                                              QXBITMAPPYRAMID** pyramid);
FOTOQUEL_API ZOLERROR panopyr_createMaskedLaplacianPyramid(const QXBITMAP_PLANE* plane, const QXBITMAPPYRAMID* mask,
                                                           QXBITMAPPYRAMID** pyramid);
FOTOQUEL_API ZOLERROR panopyr_createMaskedSphericalLaplacianPyramid(const QXBITMAP_PLANE* plane,
                                                                    const QXBITMAPPYRAMID* mask,
                                                                    QXBITMAPPYRAMID** pyramid);
FOTOQUEL_API ZOLERROR panopyr_createMaskedSphericalLaplacianPyramidWithBoundingBox(const QXBITMAP_PLANE* plane,
                                                                                   const QXBITMAPPYRAMID* mask,
                                                                                   const UTIL_RECT* box,
                                                                                   QXBITMAPPYRAMID** pyramid);

/** Rebuilds the level that has the size of `out`. A `box` limits the last step; around a box with an odd edge, the
 *  rest of the 2 x 2 blocks that it touches receives the expanded level without detail. */
FOTOQUEL_API ZOLERROR panopyr_collapseLaplacian(const QXBITMAPPYRAMID* pyramid, const UTIL_RECT* box,
                                                const QXBITMAP_PLANE* out);

/** Enters a new frame's `mask` into `coverage`, level by level. Where the mask is not 0 the coverage becomes 255, and
 *  so does the mask if nothing covered the pixel before. */
FOTOQUEL_API ZOLERROR panopyr_adjustMask(QXBITMAPPYRAMID* coverage, QXBITMAPPYRAMID* mask);

/** The same inside `maskBoxes`, and grows `coverageBoxes` to contain them. Each array is NULL or has one box a level;
 *  a box of no width or height stands for the whole level. */
FOTOQUEL_API ZOLERROR panopyr_adjustMaskWithBoundingBoxes(QXBITMAPPYRAMID* coverage, UTIL_RECT* coverageBoxes,
                                                          QXBITMAPPYRAMID* mask, const UTIL_RECT* maskBoxes);

/** Makes a plane neutral (0 in UTIL_COLORMODE_Y8, else 128) where the mask is 0, and outside `box` if one is given. */
FOTOQUEL_API ZOLERROR panopyr_applyMask(const QXBITMAP_PLANE* plane, const QXBITMAP_PLANE* mask, const UTIL_RECT* box);

/** Blends two Laplacian pyramids into a third of the same shape, which may be `first`. A mask of 0 gives `first`, one
 *  of 255 `second`. The mask may have further, finer levels. */
FOTOQUEL_API ZOLERROR panopyr_mergeLaplaciansUsingMask(const QXBITMAPPYRAMID* first, const QXBITMAPPYRAMID* second,
                                                       const QXBITMAPPYRAMID* mask, QXBITMAPPYRAMID* out);

/** The same, but below the top level only inside `boxes`: NULL, or one for each level of the mask, as above. */
FOTOQUEL_API ZOLERROR panopyr_mergeLaplaciansUsingMaskWithBoundingBoxes(const QXBITMAPPYRAMID* first,
                                                                        const QXBITMAPPYRAMID* second,
                                                                        const QXBITMAPPYRAMID* mask,
                                                                        const UTIL_RECT* boxes, QXBITMAPPYRAMID* out);

FOTOQUEL_END_DECLS
