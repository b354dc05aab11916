/** @file
 *  Finding the whole-pixel translation between two pictures of one scene, however differently they are exposed.
 *
 *  The `offset` is {dx, dy}: what lies at (x, y) in the first picture lies at (x - dx, y - dy) in the second.
 *  Both pictures have one size, and `maxShift` is at most half its smaller side. With 2^n the power of two at or below
 *  `maxShift`, offsets up to 2^n - 1 can be found; the last quarter of that range is not reliable.
 *  The `confidence`, from 0 to 1, is the share of the overlap in which the gradients agree.
 *  Outputs are written on success only. */
#pragma once

#include "fotoquel/analysis/image_pyramid.h"

FOTOQUEL_BEGIN_DECLS

/** The first plane of both bitmaps must be GRAY8 or Y8. */
FOTOQUEL_API ZOLERROR zolgradientfield_registerBitmaps(const QXBITMAP* first, const QXBITMAP* second, uint32_t maxShift,
                                                       int32_t offset[2]);

/** @return ZOLERR_NOT_SUPPORTED for a colour mode that has no grey pyramid. */
FOTOQUEL_API ZOLERROR zolgradientfield_registerImages(const ZOLIMAGE* first, const ZOLIMAGE* second, uint32_t maxShift,
                                                      int32_t offset[2]);
FOTOQUEL_API ZOLERROR zolgradientfield_registerImagesEx(const ZOLIMAGE* first, const ZOLIMAGE* second,
                                                        uint32_t maxShift, int32_t offset[2], float* confidence);

/** For callers who register a picture more than once: grey pyramids of at least n levels. */
FOTOQUEL_API ZOLERROR zolgradientfield_registerPyramids(const ZOLIMAGEMATH_PYRAMID* first,
                                                        const ZOLIMAGEMATH_PYRAMID* second, uint32_t maxShift,
                                                        int32_t offset[2]);
FOTOQUEL_API ZOLERROR zolgradientfield_registerPyramidsEx(const ZOLIMAGEMATH_PYRAMID* first,
                                                          const ZOLIMAGEMATH_PYRAMID* second, uint32_t maxShift,
                                                          int32_t offset[2], float* confidence);

FOTOQUEL_END_DECLS
