/** @file
 *  Sequential decoders: a whole picture from top to bottom, band by band, into a scan processor. */
#pragma once

#include "fotoquel/foundation/iterator.h"
#include "fotoquel/pixel/scan_processor.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXSEQDEC QXSEQDEC;

/** prepare is optional. */
typedef struct QXSEQDEC_INTERFACE {
  /** Releases what the context holds; the object itself is freed afterwards. */
  void (*destroy)(QXSEQDEC* seqDec);
  /** Makes the iterator that decodes. */
  ZOLERROR (*decode)(QXSEQDEC* seqDec, ZOLSCANPROC* scanProc, ZOLITERATOR** iterator);
  ZOLERROR (*prepare)(QXSEQDEC* seqDec);
} QXSEQDEC_INTERFACE;

/** A sequential decoder with a copy of `table` and a zero-filled context of `privateSize` bytes.
 *  `scanProc` stays the caller's, and is handed to the decode slot. */
FOTOQUEL_API ZOLERROR qxseqdec_create(const QXSEQDEC_INTERFACE* table, size_t privateSize, ZOLSCANPROC* scanProc,
                                      QXSEQDEC** seqDec);
FOTOQUEL_API void qxseqdec_destroy(QXSEQDEC* seqDec);

/** NULL when the private size was 0. */
FOTOQUEL_API void* qxseqdec_context(const QXSEQDEC* seqDec);

/** Comes first, once. */
FOTOQUEL_API ZOLERROR qxseqdec_prepare(QXSEQDEC* seqDec);

/** Decodes the picture, once: at once when `iterator` is NULL, else as the caller steps the iterator.
 *  @return ZOLERR_WRONG_STATE before preparing; ZOLERR_ENDED_EARLY for a picture that is cut short. */
FOTOQUEL_API ZOLERROR qxseqdec_decode(QXSEQDEC* seqDec, ZOLITERATOR** iterator);

FOTOQUEL_END_DECLS
