/** @file
 *  Scan processors: what receives a sequential decoder's bands, and the one that makes a picture of them.
 *
 *  A decoder calls `start` once, then `scanline` for each band from the top, and `end` if it stops early. An error
 *  from any of them stops the decoder. */
#pragma once

#include "fotoquel/pixel/scanline.h"

FOTOQUEL_BEGIN_DECLS

/** Chooses the scale, from 1 to `maxScale`, by which the decoder reduces a picture of the given size. */
typedef ZOLERROR ZOLSCANPROC_START(void* context, int32_t width, int32_t height, uint32_t maxScale,
                                   ORBA_COLORSPACING spacing, uint32_t* scale);

/** Takes one band, whose samples it may overwrite. The last band may reach past the picture. */
typedef ZOLERROR ZOLSCANPROC_SCANLINE(void* context, ZOLSCANLINE* band);

/** No further band will come. After a complete picture it changes nothing. */
typedef ZOLERROR ZOLSCANPROC_END(void* context);
typedef void ZOLSCANPROC_DESTROY(void* context);

typedef struct ZOLSCANPROC {
  void* context;
  ZOLSCANPROC_SCANLINE* scanline;
  ZOLSCANPROC_START* start;
  ZOLSCANPROC_END* end;
  ZOLSCANPROC_DESTROY* destroy;
} ZOLSCANPROC;

/** On success the processor owns `context`. */
FOTOQUEL_API ZOLERROR zolscanproc_create(void* context, ZOLSCANPROC_DESTROY* destroy, ZOLSCANPROC_SCANLINE* scanline,
                                         ZOLSCANPROC_START* start, ZOLSCANPROC_END* end, ZOLSCANPROC** processor);
FOTOQUEL_API void zolscanproc_destroy(ZOLSCANPROC* processor);

/** A processor that reduces the picture to the size of `image`, whose pixels must outlive it. It never enlarges: a
 *  larger image gets the picture at its top left. Rows that never arrive turn grey at `end`.
 *
 *  A YUV420P image must be a power-of-two reduction, rounded to even; else `scanline` gives ZOLERR_NOT_SUPPORTED.
 *  @return ZOLERR_STEP_COLORMODE unless the mode is ARGB8888, BGRA8888, RGBA8888, AYUV4444, YUV420P or one of RGB565,
 *  which always gets the ordered dither. */
FOTOQUEL_API ZOLERROR zolimagescanproc_create(const ZOLIMAGE* image, ZOLSCANPROC** processor);
FOTOQUEL_API ZOLERROR zolbitmapscanproc_create(const QXBITMAP* bitmap, ZOLSCANPROC** processor);

/* The two kinds of that processor, whatever the target's colour mode says, and their operations. */

FOTOQUEL_API ZOLERROR imagescanproc_createInterleaved(const QXBITMAP* target, ZOLSCANPROC** processor);
FOTOQUEL_API ZOLERROR imagescanproc_createYUV420P(const QXBITMAP* target, ZOLSCANPROC** processor);
FOTOQUEL_API ZOLSCANPROC_START imagescanproc_start;
FOTOQUEL_API ZOLSCANPROC_SCANLINE imagescanproc_processScanlinesInterleaved;
FOTOQUEL_API ZOLSCANPROC_SCANLINE imagescanproc_processScanlinesYUV420P;
FOTOQUEL_API ZOLSCANPROC_END imagescanproc_finishInterleaved;
FOTOQUEL_API ZOLSCANPROC_END imagescanproc_finishYUV420P;
FOTOQUEL_API ZOLSCANPROC_DESTROY imagescanproc_destroy;

/* The steps of one band. What the decoder cannot reduce is averaged in boxes of `boxFactor`, a power of two up to 16;
 * what is then left is resampled, `yStep` rows to a target row. */

/** The target rows whose source row lies in the band. `decoderScale` is not read. */
FOTOQUEL_API void imagescanproc_calcOutputRect(int32_t firstRow, uint32_t decoderScale, uint32_t boxFactor,
                                               int32_t bandWidth, int32_t bandHeight, int32_t targetWidth,
                                               int32_t targetHeight, float yStep, UTIL_RECT* rect);

/** Reduces an AYUV4444 bitmap or a planar band in place, and divides its size by `boxFactor`, rounding down. */
FOTOQUEL_API void imagescanproc_downscale(QXBITMAP* bitmap, const ZOLSCANLINE_SAMPLING* sampling, uint32_t boxFactor);

/** Reduces a band in place and converts it into an interleaved target, as a PIXCONV_SCALED_CONVERTER does or, with an
 *  `xStep` of 0, into `clip` unscaled. A band in OTHER_YUV goes through `*temporary`, which is made when it is NULL
 *  and is the caller's to destroy. */
FOTOQUEL_API ZOLERROR imagescanproc_fillIn(const QXBITMAP* band, uint32_t boxFactor, const UTIL_RECT* output,
                                           const UTIL_RECT* clip, uint32_t xStep, uint32_t inverseXStep, float yStep,
                                           int32_t rowOffset, const ZOLSCANLINE_SAMPLING* sampling,
                                           QXBITMAP** temporary, const QXBITMAP* target);

FOTOQUEL_END_DECLS
