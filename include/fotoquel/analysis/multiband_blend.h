/** @file
 *  Blending two pictures band by band, so that the transition is wide in coarse detail and narrow in fine detail. */
#pragma once

#include "fotoquel/analysis/image_pyramid.h"

FOTOQUEL_BEGIN_DECLS

/** Blends two GRAY8 images into a third of their size. `mask` is a Gaussian pyramid in which 0 keeps `a` and 255 takes
 *  `b`; its `levels` coarsest levels are used, and must be at least as large as the images' levels.
 *  @return ZOLERR_NOT_SUPPORTED for another colour mode. */
FOTOQUEL_API ZOLERROR mlb_mergeImagesUsingMask_1BPP(const ZOLIMAGE* a, const ZOLIMAGE* b,
                                                    const ZOLIMAGEMATH_PYRAMID* mask, int32_t levels, ZOLIMAGE* out);

/** The same for two YUV420P bitmaps, with one level fewer for chroma. Whatever its mode, the buffer of `out` receives
 *  the Y, U and V planes in tight rows, the last two of width / 2 by height / 2. */
FOTOQUEL_API ZOLERROR mlb_mergeImagesUsingMask_420P(const QXBITMAP* a, const QXBITMAP* b,
                                                    const ZOLIMAGEMATH_PYRAMID* mask, int32_t levels, ZOLIMAGE* out);

/** Stitches two AYUV4444 images along the seam where they differ least. The columns of `left` from `overlapStart` on,
 *  at least 6 of them and 3 rows high, show the same as the first columns of `right`, which is no lower.
 *  `levels` is lowered to what the overlap allows.
 *
 *  On success the caller owns four images of the overlap's size: the GRAY8 mask (0 left of the seam, 128 on it, 255
 *  right of it), the overlapping part of each input, and their blend. */
FOTOQUEL_API ZOLERROR mlb_createDownscaledBlend(const ZOLIMAGE* left, const ZOLIMAGE* right, int32_t overlapStart,
                                                int32_t levels, ZOLIMAGE** mask, ZOLIMAGE** leftPart,
                                                ZOLIMAGE** rightPart, ZOLIMAGE** blend);

/** Copies a rectangle of 32-bit pixels, clipped to `dest`. Columns outside `source` are mirrored into it; rows outside
 *  it are skipped. */
FOTOQUEL_API void zolmlblendCopyImageRect(ZOLIMAGE* dest, UTIL_POINT destPosition, const ZOLIMAGE* source,
                                          UTIL_POINT sourcePosition, UTIL_SIZE size);

FOTOQUEL_END_DECLS
