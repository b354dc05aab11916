/** @file
 *  The stepping object on which iterators are built. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXITERATOR QXITERATOR;

/** The time in milliseconds; it may wrap. */
typedef uint32_t (*QXITERATOR_CLOCK)(QXITERATOR* iterator);

typedef struct QXITERATOR_CALLBACKS {
  void (*deinit)(QXITERATOR* iterator);
  /** Answers ZOLERR_OK while steps remain and ZOLERR_FINISHED after the last. */
  ZOLERROR (*step)(QXITERATOR* iterator, uint32_t* progress);
} QXITERATOR_CALLBACKS;

/** The head of a block whose rest is the owner's context. */
struct QXITERATOR {
  uint32_t timeLimit;
  uint32_t startTime;
  QXITERATOR_CLOCK clock;
  int (*continueCheck)(QXITERATOR* iterator, uint32_t value);
  void* context; /**< NULL after qxiterator_deinit. */
  QXITERATOR_CALLBACKS callbacks;
};

enum { QXITERATOR_MAX_TIME_LIMIT = 3600000 };

/** An iterator with an uninitialised context of `contextSize` bytes. */
FOTOQUEL_API ZOLERROR qxiterator_create(const QXITERATOR_CALLBACKS* callbacks, size_t contextSize,
                                        QXITERATOR** iterator);
FOTOQUEL_API void qxiterator_destroy(QXITERATOR* iterator);

/* The same in a block of the caller's, of qxiterator_sizeOf bytes. */
FOTOQUEL_API size_t qxiterator_sizeOf(const QXITERATOR_CALLBACKS* callbacks, size_t contextSize);
FOTOQUEL_API ZOLERROR qxiterator_init(QXITERATOR* iterator, const QXITERATOR_CALLBACKS* callbacks);
FOTOQUEL_API void qxiterator_deinit(QXITERATOR* iterator);

FOTOQUEL_API void* qxiterator_context(const QXITERATOR* iterator);

/** Takes one step. `progress` may be NULL.
 *  @return the step's result, or ZOLERR_FAILED after qxiterator_deinit. */
FOTOQUEL_API ZOLERROR qxiterator_next(QXITERATOR* iterator, uint32_t* progress);

/** Takes steps, at least one, until the end or until `timeLimit` milliseconds (0: no limit) have passed on `clock`.
 *  @return the last step's result: ZOLERR_OK when the time ran out. */
FOTOQUEL_API ZOLERROR qxiterator_run(QXITERATOR* iterator, uint32_t timeLimit, QXITERATOR_CLOCK clock,
                                     uint32_t* progress);

/** Lets a step ask whether the caller wants more work done now. */
FOTOQUEL_API int qxiterator_continue(QXITERATOR* iterator, uint32_t value);

/* The continue checks and the clock that qxiterator_next and qxiterator_run install. */
FOTOQUEL_API int qxiterator_stopAlways(QXITERATOR* iterator, uint32_t value);
FOTOQUEL_API int qxiterator_continueAlways(QXITERATOR* iterator, uint32_t value);
FOTOQUEL_API int qxiterator_withinTimeLimit(QXITERATOR* iterator, uint32_t value);
FOTOQUEL_API uint32_t qxiterator_nullClock(QXITERATOR* iterator);

FOTOQUEL_END_DECLS
