/** @file
 *  Band buffers: the planar rows that a sequential decoder fills and hands to a scan processor. */
#pragma once

#include "fotoquel/foundation/bitmap.h"
#include "fotoquel/pixel/color_spacing.h"

FOTOQUEL_BEGIN_DECLS

/** How much smaller than the picture each component's plane is. */
typedef struct ZOLSCANLINE_SAMPLING {
  uint32_t componentCount;
  ORBA_COLORSPACING colorSpacing;
  uint32_t horizontalDivisor[UTIL_MAX_PLANES];
  uint32_t verticalDivisor[UTIL_MAX_PLANES];
  uint32_t horizontalShift[UTIL_MAX_PLANES]; /**< log2 of the divisor, rounded down. */
  uint32_t verticalShift[UTIL_MAX_PLANES];
} ZOLSCANLINE_SAMPLING;

/** A band owns all the memory that it points to when it is made. Its two bitmaps are views. */
typedef struct ZOLSCANLINE {
  int32_t firstRow;       /**< Among the decoder's output rows; the decoder advances it. */
  uint32_t alignedWidth;  /**< A multiple of 16, or of the width of an MCU where that is more. */
  uint32_t alignedHeight; /**< A multiple of 16. */
  uint32_t lumaPitch;     /**< The scanline of plane 0. */
  uint8_t* planeMemory;
  QXBITMAP conversion; /**< A second set of planes like `bitmap`, for converted colour; all zero unless asked for. */
  QXBITMAP bitmap;     /**< Of the size asked for, in YUV420P, YUV422P, YUV444P or OTHER_YUV; one plane a component. */
  ZOLSCANLINE_SAMPLING* sampling;
} ZOLSCANLINE;

/** Creates a band whose every sample is 128. */
FOTOQUEL_API ZOLERROR zolscanline_createYuvPlanar(ORBA_COLORSPACING spacing, int32_t width, int32_t height,
                                                  int withConversion, ZOLSCANLINE** band);
FOTOQUEL_API void zolscanline_destroy(ZOLSCANLINE* band);

/** Copies a band of any sampling into an AYUV4444 bitmap that is at least as large. */
FOTOQUEL_API void zolscanline_copyScanlineToImage_yuvp_ayuv4444(const QXBITMAP* band,
                                                                const ZOLSCANLINE_SAMPLING* sampling,
                                                                const QXBITMAP* target);

/** Makes `dest`, a 4:2:0 band of the same size, show `source`. From 4:2:0, 4:2:2 (whose colour mode it takes on) and
 *  grey it becomes a view of the source's planes; from 4:4:4 and 4:4:0 it gets a copy; any other sampling leaves it. */
FOTOQUEL_API void zolscanline_convertYuvPlanarYuv420P(const ZOLSCANLINE* source, ZOLSCANLINE* dest);

/** The same, but does nothing unless the source's colour mode is one of planar YUV. */
FOTOQUEL_API void zolscanline_convert(const ZOLSCANLINE* source, ZOLSCANLINE* dest);

FOTOQUEL_END_DECLS
