/** @file
 *  Decoders of any format, and the factories that make them.
 *
 *      qxpng_createDecoderFactory(&factory);
 *      qxdecoderfactory_createDecoder(factory, stream, &decoder);
 *      qxdecoder_parseHeader(decoder, NULL, NULL);
 *      qxdecoder_getRegionDec(decoder, &regions);
 *      qxregiondec_prepare(regions, NULL);
 *      qxregiondec_decodeRegion(regions, &rect, 1, bitmap);
 *
 *  The stream must outlive the decoder, and the decoder whatever it hands out. The factory may go at any time.
 *  A call whose optional slot is absent answers ZOLERR_NOT_SUPPORTED. */
#pragma once

#include "fotoquel/codec/region_decoder.h"
#include "fotoquel/codec/sequential_decoder.h"
#include "fotoquel/foundation/image_format.h"
#include "fotoquel/foundation/interface_id.h"
#include "fotoquel/foundation/stream.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXDECODERFACTORY QXDECODERFACTORY;
typedef struct QXDECODER QXDECODER;

/* Factories. */

/** Every slot is optional. */
typedef struct QXDECODERFACTORY_INTERFACE {
  ZOLERROR (*canParse)(QXDECODERFACTORY* factory, QXSTREAM* stream, int* isFormat);
  ZOLERROR (*createDecoder)(QXDECODERFACTORY* factory, QXSTREAM* stream, QXDECODER** decoder);
  void (*destroy)(QXDECODERFACTORY* factory);
} QXDECODERFACTORY_INTERFACE;

/** A factory with a copy of `table` and a zero-filled context of `privateSize` bytes. */
FOTOQUEL_API ZOLERROR qxdecoderfactory_create(const QXDECODERFACTORY_INTERFACE* table, size_t privateSize,
                                              QXDECODERFACTORY** factory);
FOTOQUEL_API void qxdecoderfactory_destroy(QXDECODERFACTORY* factory);

/** NULL when the private size was 0. */
FOTOQUEL_API void* qxdecoderfactory_context(const QXDECODERFACTORY* factory);

/** Looks at the stream's next bytes without consuming them.
 *  @return ZOLERR_END_OF_STREAM when there are fewer than the format's signature has. */
FOTOQUEL_API ZOLERROR qxdecoderfactory_canParse(QXDECODERFACTORY* factory, QXSTREAM* stream, int* isFormat);

/** Reads nothing yet. */
FOTOQUEL_API ZOLERROR qxdecoderfactory_createDecoder(QXDECODERFACTORY* factory, QXSTREAM* stream, QXDECODER** decoder);

/* Decoders. */

/** destroy, parseHeader and getImageSize are mandatory. */
typedef struct QXDECODER_INTERFACE {
  /** Releases what the context holds; the object itself is freed afterwards. */
  void (*destroy)(QXDECODER* decoder);
  /** Makes the iterator that parses the header. */
  ZOLERROR (*parseHeader)(QXDECODER* decoder, ZOLITERATOR** iterator, void* argument);
  ZOLERROR (*getSeqDecWithScanProc)(QXDECODER* decoder, ZOLSCANPROC* scanProc, QXSEQDEC** seqDec);
  ZOLERROR (*getRegionDec)(QXDECODER* decoder, QXREGIONDEC** regionDec);
  ZOLERROR (*interfaceContext)(QXDECODER* decoder, QXINTERFACEID id, void** answer);
  ZOLERROR (*getImageSize)(QXDECODER* decoder, UTIL_SIZE* size);
} QXDECODER_INTERFACE;

/** A decoder with a copy of `table` and a zero-filled context of `privateSize` bytes.
 *  @return ZOLERR_MISSING_SLOT. */
FOTOQUEL_API ZOLERROR qxdecoder_create(const QXDECODER_INTERFACE* table, size_t privateSize, QXDECODER** decoder);
FOTOQUEL_API void qxdecoder_destroy(QXDECODER* decoder);

/** The first half of qxdecoder_destroy: releases what the decoder holds. Only oslmem_free may follow. */
FOTOQUEL_API void qxdecoder_deinit(QXDECODER* decoder);

/** `privateSize` itself: unlike qxencoder_sizeOf, this leaves the object out. */
FOTOQUEL_API size_t qxdecoder_sizeOf(const QXDECODER_INTERFACE* table, size_t privateSize);

/** NULL when the private size was 0. */
FOTOQUEL_API void* qxdecoder_context(const QXDECODER* decoder);

/** Parses the header: at once when `iterator` is NULL, else as the caller steps the iterator. After
 *  ZOLERR_NEED_MORE_DATA, feed the stream and step or call again; only JPEG takes that code as a failure.
 *  `argument` goes to the slot; the library's own formats ignore it.
 *  @return the format's code for a file that it refuses, and ZOLERR_FAILED from then on. */
FOTOQUEL_API ZOLERROR qxdecoder_parseHeader(QXDECODER* decoder, ZOLITERATOR** iterator, void* argument);

/* These need the header. The first three answer ZOLERR_HEADER_NOT_PARSED without it. */

FOTOQUEL_API ZOLERROR qxdecoder_getImageSize(QXDECODER* decoder, UTIL_SIZE* size);

/** A new region decoder, which the caller destroys before the decoder. */
FOTOQUEL_API ZOLERROR qxdecoder_getRegionDec(QXDECODER* decoder, QXREGIONDEC** regionDec);

/** A new sequential decoder that feeds `scanProc`, which stays the caller's. Only JPEG has one. */
FOTOQUEL_API ZOLERROR qxdecoder_getSeqDecWithScanProc(QXDECODER* decoder, ZOLSCANPROC* scanProc, QXSEQDEC** seqDec);

/** A new sequential decoder that scales the picture into `target`. The one made here before can no longer decode. */
FOTOQUEL_API ZOLERROR qxdecoder_getSeqDec(QXDECODER* decoder, ZOLIMAGE* target, QXSEQDEC** seqDec);

/** The object that `id` names, which stays the decoder's.
 *  @return ZOLERR_BAD_ARGUMENT when the format has none; ZOLERR_WRONG_STATE without the header. */
FOTOQUEL_API ZOLERROR qxdecoder_interfaceContext(QXDECODER* decoder, QXINTERFACEID id, void** answer);

/* Prefetching: whether a decoder holds its data in memory or goes back to the stream for each region. */

typedef struct QXDECODERSETTINGS_PREFETCH {
  ZOLERROR (*enable)(void* context, int flag);
  void* context;
} QXDECODERSETTINGS_PREFETCH;

/** Names a QXDECODERSETTINGS_PREFETCH, which JPEG and BMP offer. */
FOTOQUEL_API extern const QXINTERFACEID QXDECODERSETTINGS_PREFETCH_IID;

/** Call it before the region decoder is prepared.
 *  @return ZOLERR_WRONG_STATE for a BMP file of other than 24 bits. */
FOTOQUEL_API ZOLERROR qxdecodersettingsprefetch_enable(const QXDECODERSETTINGS_PREFETCH* settings, int flag);

/** The hook for formats without a decoder of their own.
 *  @return ZOLERR_UNSUPPORTED_FORMAT, always. */
FOTOQUEL_API ZOLERROR orba_extDecode(QXSTREAM* stream, ORBA_IMAGEFORMAT format, ZOLIMAGE** image);

FOTOQUEL_END_DECLS
