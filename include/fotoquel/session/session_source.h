/** @file
 *  Session sources: what a session reads its picture from. The functions of session.h make them as needed. */
#pragma once

#include "fotoquel/codec/decoder.h"
#include "fotoquel/graph/filter.h"
#include "fotoquel/jpeg/random_access.h"
#include "fotoquel/session/session.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXSESSIONSOURCE QXSESSIONSOURCE;

/** Only getFilter is mandatory. Without their slot, the other calls give ZOLERR_NOT_SUPPORTED or do nothing. */
typedef struct QXSESSIONSOURCE_INTERFACE {
  void (*destroyContext)(QXSESSIONSOURCE* source);
  /** The last filter of the source's own graph, which stays the source's. */
  ZOLERROR (*getFilter)(QXSESSIONSOURCE* source, IPLFilter** filter);
  /** A new sequential decoder, for renders that need no graph. */
  ZOLERROR (*getSeqDec)(QXSESSIONSOURCE* source, ZOLSCANPROC* scanProc, QXSEQDEC** seqDec);
  /** The source's own region decoder, which a render prepares in its first steps. */
  ZOLERROR (*getRegionDec)(QXSESSIONSOURCE* source, QXREGIONDEC** regionDec);
  ZOLERROR (*setBackgroundBlendingMode)(QXSESSIONSOURCE* source, int blend);
  ZOLERROR (*interfaceContext)(QXSESSIONSOURCE* source, QXINTERFACEID id, void** answer);
} QXSESSIONSOURCE_INTERFACE;

/** A source with a copy of `table` and an uninitialised context of `contextSize` bytes. */
FOTOQUEL_API ZOLERROR qxsessionsource_create(const QXSESSIONSOURCE_INTERFACE* table, size_t contextSize,
                                             QXSESSIONSOURCE** source);
FOTOQUEL_API void qxsessionsource_destroy(QXSESSIONSOURCE* source);
FOTOQUEL_API void* qxsessionsource_context(const QXSESSIONSOURCE* source);

FOTOQUEL_API ZOLERROR qxsessionsource_getFilter(QXSESSIONSOURCE* source, IPLFilter** filter);
FOTOQUEL_API ZOLERROR qxsessionsource_getSeqDec(QXSESSIONSOURCE* source, ZOLSCANPROC* scanProc, QXSEQDEC** seqDec);
FOTOQUEL_API ZOLERROR qxsessionsource_getRegionDec(QXSESSIONSOURCE* source, QXREGIONDEC** regionDec);
FOTOQUEL_API ZOLERROR qxsessionsource_setBackgroundBlendingMode(QXSESSIONSOURCE* source, int blend);
FOTOQUEL_API ZOLERROR qxsessionsource_interfaceContext(QXSESSIONSOURCE* source, QXINTERFACEID id, void** answer);

/** On success the session owns the source. */
FOTOQUEL_API ZOLERROR baseapi_createSessionFromSource(QXSESSIONSOURCE* source, ORBA_SESSION** session);

/* The library's kinds. What each is made over stays the caller's. All but the filter kind offer QXIMAGEPROPERTY_IID. */

FOTOQUEL_API ZOLERROR qxsessionsourcedecoder_create(QXDECODER* decoder, QXSESSIONSOURCE** source);
FOTOQUEL_API ZOLERROR qxsessionsourceimage_create(const ZOLIMAGE* image, QXSESSIONSOURCE** source);
FOTOQUEL_API ZOLERROR qxsessionsourcebitmap_create(const QXBITMAP* bitmap, QXSESSIONSOURCE** source);
FOTOQUEL_API ZOLERROR qxsessionsourcefilter_create(IPL_CONSTRUCT* construct, const void* params,
                                                   QXSESSIONSOURCE** source);

/** Over the random-access JPEG decoder. It also offers VOSKEL_HEADER_IID and QXDECODERSETTINGS_PREFETCH_IID. */
FOTOQUEL_API ZOLERROR qxsessionsourcevoskel_create(QXSTREAM* stream, QXSESSIONSOURCE** source);

typedef struct QXSESSIONSOURCEVOSKEL QXSESSIONSOURCEVOSKEL;

/** Names the QXSESSIONSOURCEVOSKEL of such a source. */
FOTOQUEL_API extern const QXINTERFACEID QXSESSIONSOURCEVOSKEL_IID;

/** What a caller can add to a JPEG source. The source owns all that it points to. */
typedef struct QXSESSIONSOURCEVOSKEL_DREL {
  uintptr_t callerWords[5];
  UTIL_BUFFER* compressedIndex;
  int32_t useThumbnail;
  VOSKEL_DECODER* thumbnailDecoder; /**< Prepared, and of the picture reduced by a power of two. */
  uintptr_t callerWord;
  uint32_t compressedIndexCheck;
  UTIL_BUFFER* buffer; /**< Kept alive for the thumbnail decoder, as is the stream. */
  QXSTREAM* stream;
} QXSESSIONSOURCEVOSKEL_DREL;

/** Copies the record in. What an earlier one pointed to goes back to the caller. */
FOTOQUEL_API ZOLERROR qxsessionsourcevoskel_setInternalDrelObject(QXSESSIONSOURCEVOSKEL* jpeg,
                                                                  const QXSESSIONSOURCEVOSKEL_DREL* drel);
FOTOQUEL_API QXSESSIONSOURCEVOSKEL_DREL* qxsessionsourcevoskel_getInternalDrelHandle(QXSESSIONSOURCEVOSKEL* jpeg);
FOTOQUEL_API ZOLERROR qxsessionsourcevoskel_getMainDecoder(const QXSESSIONSOURCEVOSKEL* jpeg, VOSKEL_DECODER** decoder);

FOTOQUEL_API ZOLERROR qxsessionsourcevoskel_setKorvexIndex(QXSESSIONSOURCEVOSKEL* jpeg, QXSTREAM* tags);
FOTOQUEL_API ZOLERROR qxsessionsourcevoskel_setUseThumbnail(QXSESSIONSOURCEVOSKEL* jpeg, int use);
FOTOQUEL_API ZOLERROR qxsessionsourcevoskel_setCacheSize(QXSESSIONSOURCEVOSKEL* jpeg, uint16_t kilobytes);
FOTOQUEL_API ZOLERROR qxsessionsourcevoskel_setPrefetch(QXSESSIONSOURCEVOSKEL* jpeg, int prefetch);

/* Building the decoder's index in steps, as a render does. After a failure both give ZOLERR_WRONG_STATE. */
FOTOQUEL_API ZOLERROR qxsessionsourcevoskel_startPreparing(QXSESSIONSOURCEVOSKEL* jpeg);

/** @return ZOLERR_OK while steps remain, then ZOLERR_FINISHED or, for a file cut short, ZOLERR_ENDED_EARLY. */
FOTOQUEL_API ZOLERROR qxsessionsourcevoskel_iteratePrepare(QXSESSIONSOURCEVOSKEL* jpeg);
FOTOQUEL_API int qxsessionsourcevoskel_isPrepared(const QXSESSIONSOURCEVOSKEL* jpeg);

FOTOQUEL_END_DECLS
