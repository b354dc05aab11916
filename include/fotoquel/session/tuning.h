/** @file
 *  Tuning how a session decodes and renders, and the library's version. */
#pragma once

#include "fotoquel/pixel/color_spacing.h"
#include "fotoquel/session/screen.h"

FOTOQUEL_BEGIN_DECLS

FOTOQUEL_API const char* orba_getVersion(void);
FOTOQUEL_API const char* orba_uthGetProductIdentifier(void);

/** Sixteen characters by which to find the library in a binary. */
FOTOQUEL_API extern const char ORBA_IDENTIFIER[17];

/** Blocks of 2^shiftX by 2^shiftY pixels, each shift from 3 to 10; 7 and 4 at first. A JPEG render leaves the nearest
 *  size that its encoder takes. */
FOTOQUEL_API ZOLERROR orba_uthSetRenderBlockSize(ORBA_SESSION* session, int32_t shiftX, int32_t shiftY);

/** How coarse a source may be when the output is smaller than it. */
enum { ORBA_QUALITY_FAST = 0, ORBA_QUALITY_NORMAL = 1, ORBA_QUALITY_BEST = 2 /**< The default. */ };
FOTOQUEL_API ZOLERROR orba_uthSetRenderQuality(ORBA_SESSION* session, int32_t quality);

/** How later renders, and screens made later, reduce what the source delivers. */
enum { ORBA_SAMPLING_FOUR_POINTS = 2, ORBA_SAMPLING_BILINEAR = 3 /**< The default. */ };
FOTOQUEL_API ZOLERROR orba_uthSetSamplingMode(ORBA_SESSION* session, int32_t mode);

/** Grey, 4:4:4, 4:2:2 or, as at first, 4:2:0. The block size changes to suit it. */
FOTOQUEL_API ZOLERROR orba_uthSetJpegColorspacing(ORBA_SESSION* session, ORBA_COLORSPACING spacing);

/** Whether a JPEG or BMP source is held in memory, as files are at first, or read again for each block, as buffers
 *  are. It counts until the first render.
 *  @return ZOLERR_WRONG_STATE for any other source. */
FOTOQUEL_API ZOLERROR orba_uthSetPrefetchFlag(ORBA_SESSION* session, int flag);

/** The cache of decoded JPEG blocks; 2000 kilobytes at first.
 *  @return ZOLERR_WRONG_STATE when the source is no JPEG. */
FOTOQUEL_API ZOLERROR orba_uthSetVoskelCacheSize(ORBA_SESSION* session, uint16_t kilobytes);

enum {
  ORBA_DECODE_BEST = 0,
  ORBA_DECODE_THUMBNAIL = 1, /**< Reduced renders use the source's thumbnail decoder, if it was given one. */
  ORBA_DECODE_FAST = 2,      /**< The same, and fewer coefficients are decoded. */
  ORBA_DECODE_FASTEST = 3
};

/** @return ZOLERR_WRONG_STATE when the source is no JPEG. */
FOTOQUEL_API ZOLERROR orba_uthSetJpegDecodeMode(ORBA_SESSION* session, uint32_t mode);

/** The same levels of effort for the thumbnail decoder; nothing happens without one. */
FOTOQUEL_API ZOLERROR orba_uthSetDrelDecodeMode(ORBA_SESSION* session, uint32_t mode);

/** Turns the effect preview off for good: screens then render every change from the source. */
FOTOQUEL_API ZOLERROR orba_uthDisableDSO(ORBA_SESSION* session);

/** Whether a pan may shift the screen's pixels instead of drawing all of them anew. */
FOTOQUEL_API ZOLERROR orba_uthSetPanCacheStatus(ORBA_SCREEN* screen, int enable);

/** `*usable` is 1 when the next pan would do so. */
FOTOQUEL_API ZOLERROR orba_uthGetPanCacheStatus(const ORBA_SCREEN* screen, int* usable);

FOTOQUEL_END_DECLS
