/** @file
 *  Resumable-call frames.
 *
 *  A parser whose stream answers ZOLERR_NEED_MORE_DATA returns that code with its place kept in a ZOLCRT. Supply more
 *  data and repeat the call with the same arguments, until anything else comes back. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

enum { ZOLCRT_MAX_FRAMES = 8 };

typedef void (*ZOLCRT_DESTROYER)(void* object);

/** One frame for each resumable function on the call path. */
typedef struct ZOLCRT {
  int32_t depth;                     /**< The frame of the running function; -1 between calls. */
  uint32_t label[ZOLCRT_MAX_FRAMES]; /**< Where each function waits; 0 when it has not started. */
  void* saved[ZOLCRT_MAX_FRAMES];    /**< What each keeps between calls. */
  ZOLCRT_DESTROYER destroyer[ZOLCRT_MAX_FRAMES];
  void* object[ZOLCRT_MAX_FRAMES]; /**< What to release when the operation is abandoned. */
} ZOLCRT;

FOTOQUEL_API ZOLERROR zolcrt_create(ZOLCRT** crt);

/** Releases what suspended functions still own, innermost first. */
FOTOQUEL_API void zolcrt_destroy(ZOLCRT* crt);

/* Set and clear the object of the running function's frame. */
FOTOQUEL_API void zolcrt_takeOwnership(ZOLCRT* crt, void* object, ZOLCRT_DESTROYER destroyer);
FOTOQUEL_API void zolcrt_removeOwnership(ZOLCRT* crt);

/** The destroyer for a plain oslmem block. */
FOTOQUEL_API void zolcrt_genericDestroyer(void* object);

FOTOQUEL_END_DECLS
