/** @file
 *  Iterators: long work, cut into steps that the caller drives.
 *
 *      while ((result = orba_doNextIteration(iterator)) == ZOLERR_OK) showProgress();
 *      orba_destroyIterator(iterator);  // result is ZOLERR_FINISHED, or an error
 *
 *  Every call answers ZOLERR_FAILED for a QXITERATOR that zoliterator_create did not make. */
#pragma once

#include "fotoquel/foundation/stepper.h"

FOTOQUEL_BEGIN_DECLS

typedef QXITERATOR ZOLITERATOR;

/* For those who are handed an iterator. */

/** @return ZOLERR_OK while steps remain, ZOLERR_FINISHED after the last, or the step's error. */
FOTOQUEL_API ZOLERROR orba_doNextIteration(ZOLITERATOR* iterator);

/** Gives the work up. The iterator must still be destroyed. */
FOTOQUEL_API ZOLERROR orba_abortIterator(ZOLITERATOR* iterator);
FOTOQUEL_API void orba_destroyIterator(ZOLITERATOR* iterator);

/** About how many steps there are in all; 0 when unknown. */
FOTOQUEL_API ZOLERROR orba_estimateIterationCount(ZOLITERATOR* iterator, uint32_t* count);

/** How many steps were taken. */
FOTOQUEL_API ZOLERROR orba_getCurIterationCount(ZOLITERATOR* iterator, uint32_t* count);

/** A word whose meaning the operation defines. */
FOTOQUEL_API ZOLERROR orba_getIterationData(ZOLITERATOR* iterator, uintptr_t* data);

/* For those who make one. */

typedef ZOLERROR (*ZOLITERATOR_ITERATE)(void* userData, uint32_t* progress);
typedef ZOLERROR (*ZOLITERATOR_ESTIMATE)(void* userData, uint32_t* count);
typedef ZOLERROR (*ZOLITERATOR_GETDATA)(void* userData, uintptr_t* data);
typedef ZOLERROR (*ZOLITERATOR_ABORT)(void* userData);
typedef void (*ZOLITERATOR_DESTROY)(void* userData);

/** All callbacks but `iterate` may be NULL. `destroy` runs once, with the iterator's end; not when this call fails. */
FOTOQUEL_API ZOLERROR zoliterator_create(ZOLITERATOR** iterator, ZOLITERATOR_ITERATE iterate,
                                         ZOLITERATOR_ESTIMATE estimateCount, ZOLITERATOR_GETDATA getData,
                                         ZOLITERATOR_ABORT abort, ZOLITERATOR_DESTROY destroy, void* userData);
FOTOQUEL_API void zoliterator_destroy(ZOLITERATOR* iterator);
FOTOQUEL_API ZOLERROR zoliterator_iterate(ZOLITERATOR* iterator);
FOTOQUEL_API ZOLERROR zoliterator_abort(ZOLITERATOR* iterator);
FOTOQUEL_API ZOLERROR zoliterator_estimateCount(ZOLITERATOR* iterator, uint32_t* count);
FOTOQUEL_API ZOLERROR zoliterator_getIterationCount(ZOLITERATOR* iterator, uint32_t* count);
FOTOQUEL_API ZOLERROR zoliterator_getData(ZOLITERATOR* iterator, uintptr_t* data);

/** The `userData` given at creation. */
FOTOQUEL_API void* zoliterator_getInternalData(ZOLITERATOR* iterator);

/* The iterator's QXITERATOR_CALLBACKS. Progress is in percent, and reaches 100 only with the last step. */
FOTOQUEL_API ZOLERROR zoliterator_step(ZOLITERATOR* iterator, uint32_t* progress);
FOTOQUEL_API void zoliterator_deinit(ZOLITERATOR* iterator);

FOTOQUEL_END_DECLS
