/** @file
 *  Undo for the edits of filter streams.
 *
 *  mha_setUndoStep opens a step with a tag. Each edit then adds a segment, and mha_undo takes back all of them, the
 *  newest first. Edits before the first tag are not recorded. What was undone is forgotten: there is nothing to redo.
 */
#pragma once

#include "fotoquel/graph/filter_stream.h"

FOTOQUEL_BEGIN_DECLS

typedef struct MHAUR_MODULE MHAUR_MODULE;
typedef struct MHA_CUSTOMURDATA MHA_CUSTOMURDATA;

/** `flag` is always 1. */
typedef ZOLERROR (*MHA_URFUNC)(MHA_CONTEXT* owner, MHA_CUSTOMURDATA* record, int32_t flag);
typedef void (*MHA_URDESTROYFUNC)(MHA_CONTEXT* owner, MHA_CUSTOMURDATA* record);

/** A caller's own piece of a step. It is either undone or purged, never both. Any function may be NULL. */
struct MHA_CUSTOMURDATA {
  MHA_URFUNC undo; /**< The record is freed after this. */
  MHA_URFUNC redo;
  MHA_URDESTROYFUNC destroy; /**< Called by a purge, and must free the record. Without it the purge does that. */
  void* a;
  void* b;
  void* c;
  void* extra;
};

/** With the meaning of a segment's `handle` and `value`. */
typedef enum MHAUR_TYPE {
  MHAUR_TAG = 1,
  MHAUR_CUSTOM = 2,
  MHAUR_STREAM_CONNECTED = 3,    /**< The connection point. */
  MHAUR_STREAM_DISCONNECTED = 4, /**< The former connection point. */
  MHAUR_INSERT_POINT = 5,        /**< The new point; the old one. */
  MHAUR_FILTER_INSERTED = 6,     /**< The filter; the insert mode. */
  MHAUR_FILTER_REMOVED = 7,      /**< The filter; the handle that preceded it. */
  MHAUR_FILTER_ENABLED = 9       /**< The filter; whether it was enabled before. */
} MHAUR_TYPE;

typedef struct MHAUR_SEGMENT {
  MHAUR_TYPE type;
  MHA_CONTEXT* owner;
  MHA_STREAM* stream;
  MHA_FILTER* handle;
  uintptr_t value;
  MHA_CUSTOMURDATA* custom;
} MHAUR_SEGMENT;

FOTOQUEL_API ZOLERROR mha_setUndoStep(MHA_CONTEXT* context);

/** Takes back the whole step even when a piece fails, and returns the first error.
 *  @return ZOLERR_WRONG_STATE during a render. */
FOTOQUEL_API ZOLERROR mha_undo(MHA_CONTEXT* context);
/** An undone step is freed, not kept for redo, so there is never anything to repeat: mha_redo() returns ZOLERR_OK
 *  without effect and mha_canRedo() 0. */
FOTOQUEL_API ZOLERROR mha_redo(MHA_CONTEXT* context);
FOTOQUEL_API int mha_canUndo(const MHA_CONTEXT* context);
FOTOQUEL_API int mha_canRedo(const MHA_CONTEXT* context);

/* Recording is on at first. These do not nest. */
FOTOQUEL_API void mha_suspendUR(MHA_CONTEXT* context);
FOTOQUEL_API void mha_resumeUR(MHA_CONTEXT* context);
FOTOQUEL_API void mha_enableUndo(MHA_CONTEXT* context);

/** Purges, then suspends. */
FOTOQUEL_API void mha_disableUndo(MHA_CONTEXT* context);

/** Forgets all steps. */
FOTOQUEL_API void mha_purgeURStacks(MHA_CONTEXT* context);

FOTOQUEL_API ZOLERROR mha_createCustomURData(MHA_URFUNC undo, MHA_URFUNC redo, MHA_URDESTROYFUNC destroy, void* a,
                                             void* b, void* c, MHA_CUSTOMURDATA** record);
FOTOQUEL_API void mha_destroyCustomURData(MHA_CUSTOMURDATA* record);

/** Takes the record over, with or without a tag. It stays the caller's on failure and while recording is suspended. */
FOTOQUEL_API ZOLERROR mha_addCustomUndoOp(MHA_CONTEXT* context, MHA_CUSTOMURDATA* record);

/* The module behind these functions. A context has one of its own. */

FOTOQUEL_API ZOLERROR MHAURInit(MHA_CONTEXT* owner, MHAUR_MODULE** module);

/** Does not destroy custom records: purge first. */
FOTOQUEL_API void MHAURDestroy(MHAUR_MODULE* module);
FOTOQUEL_API void MHAURSuspendModule(MHAUR_MODULE* module);
FOTOQUEL_API void MHAURResumeModule(MHAUR_MODULE* module);
FOTOQUEL_API void MHAUREnableModule(MHAUR_MODULE* module, int enable);
FOTOQUEL_API ZOLERROR MHAURAddSegment(MHAUR_MODULE* module, MHAUR_TYPE type, MHA_STREAM* stream, MHA_FILTER* handle,
                                      uintptr_t value);
FOTOQUEL_API ZOLERROR MHAURAddCustomSegment(MHAUR_MODULE* module, MHA_CUSTOMURDATA* record);
FOTOQUEL_API ZOLERROR MHAURTagUndoStack(MHAUR_MODULE* module);

/* Take back or repeat one edit, unrecorded. */
FOTOQUEL_API ZOLERROR MHAURUndoSegment(MHAUR_MODULE* module, MHAUR_SEGMENT* segment);
FOTOQUEL_API ZOLERROR MHAURRedoSegment(MHAUR_MODULE* module, MHAUR_SEGMENT* segment);

FOTOQUEL_API ZOLERROR MHAURUndoToTag(MHAUR_MODULE* module);
/* The redo stack stays empty: see mha_redo(). */
FOTOQUEL_API ZOLERROR MHAURRedoStep(MHAUR_MODULE* module);
FOTOQUEL_API void MHAURPurgeUndoStack(MHAUR_MODULE* module);
FOTOQUEL_API void MHAURPurgeRedoStack(MHAUR_MODULE* module);
FOTOQUEL_API int32_t MHAURGetUndoOpCount(const MHAUR_MODULE* module);
FOTOQUEL_API int32_t MHAURGetRedoOpCount(const MHAUR_MODULE* module);

FOTOQUEL_END_DECLS
