/** @file
 *  Region decoders: any rectangle of a picture, in any order, at a reduction of 1 to 128. */
#pragma once

#include "fotoquel/foundation/bitmap.h"
#include "fotoquel/foundation/iterator.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXREGIONDEC QXREGIONDEC;

enum { QXREGIONDEC_MAX_SCALE = 128 };

/** prepare and getDecodeResult are optional. */
typedef struct QXREGIONDEC_INTERFACE {
  /** Releases what the context holds; the object itself is freed afterwards. */
  void (*destroy)(QXREGIONDEC* regionDec);
  /** Makes the iterator that prepares; `argument` is NULL. */
  ZOLERROR (*prepare)(QXREGIONDEC* regionDec, ZOLITERATOR** iterator, void* argument);
  /** Gets checked arguments, but a rectangle that may reach beyond the picture. */
  ZOLERROR (*decodeRegion)(QXREGIONDEC* regionDec, const UTIL_RECT* rect, uint32_t scale, QXBITMAP* target);
  ZOLERROR (*getDecodeResult)(QXREGIONDEC* regionDec, ZOLERROR* result);
  /** AYUV4444 is asked of decodeRegion for any target that this refuses. */
  int (*isColorModeSupported)(QXREGIONDEC* regionDec, UTIL_COLORMODE mode);
} QXREGIONDEC_INTERFACE;

/** A region decoder with a copy of `table` and a zero-filled context of `privateSize` bytes. */
FOTOQUEL_API ZOLERROR qxregiondec_create(const QXREGIONDEC_INTERFACE* table, int32_t width, int32_t height,
                                         size_t privateSize, QXREGIONDEC** regionDec);
FOTOQUEL_API void qxregiondec_destroy(QXREGIONDEC* regionDec);

/** NULL when the private size was 0. */
FOTOQUEL_API void* qxregiondec_context(const QXREGIONDEC* regionDec);
FOTOQUEL_API ZOLERROR qxregiondec_getImageSize(const QXREGIONDEC* regionDec, UTIL_SIZE* size);

/** Builds a JPEG's index, or decodes the whole picture of another format: at once when `iterator` is NULL, else as
 *  the caller steps the iterator. A picture that is cut short succeeds; see qxregiondec_getDecodeResult.
 *  @return ZOLERR_ENDED_EARLY for a cut TIFF file, which can be read all the same. */
FOTOQUEL_API ZOLERROR qxregiondec_prepare(QXREGIONDEC* regionDec, ZOLITERATOR** iterator);

/** Decodes `rect` of the picture reduced by `scale`, a power of two, to the top left corner of `target`.
 *  The reduced picture's sides are rounded up, and nothing is written for what lies outside it.
 *  The target is ARGB8888, AYUV4444, RGBA8888 or BGRA8888, with address and scanline multiples of 4.
 *  @return ZOLERR_WRONG_STATE before preparing; ZOLERR_BAD_COLORMODE for a YUV422P target that the format lacks. */
FOTOQUEL_API ZOLERROR qxregiondec_decodeRegion(QXREGIONDEC* regionDec, const UTIL_RECT* rect, uint32_t scale,
                                               QXBITMAP* target);

/** ZOLERR_OK in `result` for a whole picture; ZOLERR_ENDED_EARLY or another code for one that was usable in part. */
FOTOQUEL_API ZOLERROR qxregiondec_getDecodeResult(QXREGIONDEC* regionDec, ZOLERROR* result);

FOTOQUEL_END_DECLS
