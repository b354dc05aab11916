/** @file
 *  For those who write an effect: the steps from which the begin, set and end functions of effects.h are made.
 *
 *  An undo step is xmif_beginRevertableAction, xmif_createFilter, xmif_insertFilter and xmif_setFilterParams, with
 *  xmif_revertAction after a failure. All of these give ZOLERR_WRONG_STATE during a render. */
#pragma once

#include "fotoquel/graph/filter_stream.h"
#include "fotoquel/session/session_source.h"

FOTOQUEL_BEGIN_DECLS

/** The effect that is open. */
typedef struct XMIF_EFFECT {
  ORBA_SESSION* session;
  MHA_FILTER* filter;
  void* params;      /**< From oslmem; freed when the effect or the session ends. */
  uint32_t effectId; /**< The type ID of the filter's class. */
  uint32_t reserved;
} XMIF_EFFECT;

/** NULL when none is open. */
FOTOQUEL_API XMIF_EFFECT* xmif_getCurrentEffect(ORBA_SESSION* session);
FOTOQUEL_API ZOLERROR xmif_regAsCurrentEffect(ORBA_SESSION* session, uint32_t effectId);

/** Clears the record without freeing its parameters. */
FOTOQUEL_API void xmif_unregCurrentEffect(ORBA_SESSION* session);

FOTOQUEL_API ZOLERROR xmif_beginRevertableAction(ORBA_SESSION* session);

/** Takes back the newest step, even while undo is blocked. */
FOTOQUEL_API ZOLERROR xmif_revertAction(ORBA_SESSION* session);

/* Hooks that do nothing. */
FOTOQUEL_API ZOLERROR xmif_endRevertableAction(ORBA_SESSION* session);
FOTOQUEL_API ZOLERROR xmif_onPreApplyEffect(ORBA_SESSION* session);
FOTOQUEL_API ZOLERROR xmif_onPostApplyEffect(ORBA_SESSION* session);

/** A filter that the current undo step owns. */
FOTOQUEL_API ZOLERROR xmif_createFilter(ORBA_SESSION* session, IPL_CONSTRUCT* construct, MHA_FILTER** filter);

/** Puts it behind all earlier effects. With `preview`, screens show its changes over a cached picture of those. */
FOTOQUEL_API ZOLERROR xmif_insertFilter(ORBA_SESSION* session, MHA_FILTER* filter, int preview);

/** With `record`, success hands `params`, which must come from oslmem, over to the current undo step. */
FOTOQUEL_API ZOLERROR xmif_setFilterParams(ORBA_SESSION* session, MHA_FILTER* filter, void* params, int record);

/** The newest effect's filter, if it is of this class; else NULL. */
FOTOQUEL_API MHA_FILTER* xmif_getFilterIfCurrent(ORBA_SESSION* session, uint32_t effectId);

/** The newest filter of this class, or NULL. */
FOTOQUEL_API MHA_FILTER* xmif_getFilterIfAdded(ORBA_SESSION* session, uint32_t effectId);

/* 1 makes the calls of that name give ZOLERR_WRONG_STATE, and 0 lifts that. */
FOTOQUEL_API ZOLERROR xmif_blockUndo(ORBA_SESSION* session, int block);
FOTOQUEL_API ZOLERROR xmif_blockZoom(ORBA_SESSION* session, int block);
FOTOQUEL_API ZOLERROR xmif_blockPan(ORBA_SESSION* session, int block);

/* Metadata for the JPEGs to come, as the encoder takes it (jpeg/encoder.h). The bytes are copied; NULL clears them. */
FOTOQUEL_API ZOLERROR xmif_setEXIFData(ORBA_SESSION* session, const UTIL_BUFFER* data);
FOTOQUEL_API ZOLERROR xmif_setXMPData(ORBA_SESSION* session, const UTIL_BUFFER* data);
FOTOQUEL_API ZOLERROR xmif_setAUXData(ORBA_SESSION* session, const UTIL_BUFFER* data);

/** The same as baseapi_createSessionFromSource. */
FOTOQUEL_API ZOLERROR xmif_createSessionFromSource(QXSESSIONSOURCE* source, ORBA_SESSION** session);

FOTOQUEL_END_DECLS
