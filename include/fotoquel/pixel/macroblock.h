/** @file
 *  Copies between planar and macroblock-tiled YUV 4:2:0.
 *
 *  YUV420MB stores each 16 x 16 macroblock, in raster order, as 256 bytes of plane 0 and 128 bytes of Cb, Cr pairs in
 *  plane 1: the tile's left half and then its right half, both in rows of 8 bytes. The planar side has tight rows.
 *  The scanlines of neither bitmap are used. */
#pragma once

#include "fotoquel/foundation/bitmap.h"

FOTOQUEL_BEGIN_DECLS

/* The target is at least as large as the source. Both give ZOLERR_UNSUPPORTED_FORMAT unless the source's sides are
 * multiples of 16. */
FOTOQUEL_API ZOLERROR CopyBitmap_yuv420p_to_yuv420mb(const QXBITMAP* source, const QXBITMAP* target);
FOTOQUEL_API ZOLERROR CopyBitmap_yuv420mb_to_yuv420p(const QXBITMAP* source, const QXBITMAP* target);

/** Chooses one of the two for bitmaps of equal size.
 *  @return ZOLERR_BAD_COLORMODE for any other pair of modes. */
FOTOQUEL_API ZOLERROR qxbitmap_convertBitmap(const QXBITMAP* source, const QXBITMAP* target);

FOTOQUEL_END_DECLS
