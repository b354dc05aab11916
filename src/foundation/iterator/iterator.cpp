/*
 * Builds an iterator out of an owner's callbacks on top of the general qxiterator object. A Work
 * record in the object's context holds the callbacks, their userData and the count of steps, and
 * the functions that need it fetch it through workOf, which turns away objects of another kind.
 * Stepping runs from zoliterator_iterate through qxiterator_next, with zoliterator_step registered
 * as the callback that does the work. The orba_ functions forward to the zoliterator_ ones, some
 * after a check for null.
 */
#include "fotoquel/foundation/iterator.h"

#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kMagic = 0xba1701a8;
constexpr uint32_t kComplete = 100;
// The step pointer doubles as a mark of kind: workOf compares it before it reads the magic word.
constexpr QXITERATOR_CALLBACKS kCallbacks = {zoliterator_deinit, zoliterator_step};

struct Work {
  uint32_t magic;
  ZOLITERATOR_ITERATE iterate;
  ZOLITERATOR_ESTIMATE estimateCount;
  ZOLITERATOR_GETDATA getData;
  ZOLITERATOR_ABORT abort;
  ZOLITERATOR_DESTROY destroy;
  void* userData;
  uint32_t steps = 0;
};

// Another kind of stepping object may have a context too small even for the magic word.
Work* workOf(ZOLITERATOR* iterator) {
  auto* work = static_cast<Work*>(qxiterator_context(iterator));
  return work != nullptr && iterator->callbacks.step == kCallbacks.step && work->magic == kMagic ? work : nullptr;
}

// Asks the owner through one of the optional callbacks; without it the answer is 0.
template <class Callback, class Answer>
ZOLERROR ask(ZOLITERATOR* iterator, Callback Work::*callback, Answer* answer) {
  Work* work = workOf(iterator);
  if (work == nullptr) return ZOLERR_FAILED;
  *answer = 0;
  // The member pointer picks which optional callback to use. The answer is zeroed beforehand, so a
  // missing callback still counts as success.
  return work->*callback != nullptr ? (work->*callback)(work->userData, answer) : ZOLERR_OK;
}

}  // namespace

ZOLERROR zoliterator_create(ZOLITERATOR** iterator, ZOLITERATOR_ITERATE iterate, ZOLITERATOR_ESTIMATE estimateCount,
                            ZOLITERATOR_GETDATA getData, ZOLITERATOR_ABORT abort, ZOLITERATOR_DESTROY destroy,
                            void* userData) {
  if (iterator == nullptr || iterate == nullptr) return ZOLERR_BAD_ARGUMENT;
  // If this fails, destroy has not been stored and is not called, so userData remains the caller's
  // to free.
  ZOL_TRY(qxiterator_create(&kCallbacks, sizeof(Work), iterator));
  new (qxiterator_context(*iterator)) Work{kMagic, iterate, estimateCount, getData, abort, destroy, userData};
  return ZOLERR_OK;
}

void zoliterator_destroy(ZOLITERATOR* iterator) { qxiterator_destroy(iterator); }

void zoliterator_deinit(ZOLITERATOR* iterator) {
  const Work* work = workOf(iterator);
  if (work != nullptr && work->destroy != nullptr) work->destroy(work->userData);
}

// Progress comes from the step count against the owner's estimate, whatever iterate itself left
// there. With an estimate of 3 the steps report 33, 66 and then 99, as 100 is kept for
// ZOLERR_FINISHED. An estimate of 0 means unknown and reports 0.
ZOLERROR zoliterator_step(ZOLITERATOR* iterator, uint32_t* progress) {
  Work* work = workOf(iterator);
  if (work == nullptr) return ZOLERR_FAILED;
  *progress = 0;
  const ZOLERROR result = work->iterate(work->userData, progress);
  // Counted whatever the result, so the finishing step and failed ones are included.
  ++work->steps;

  uint32_t estimate = 0;
  if (result == ZOLERR_FINISHED) {
    *progress = kComplete;
  } else if (zoliterator_estimateCount(iterator, &estimate) == ZOLERR_OK && estimate != 0) {
    *progress = std::min(saturate<uint32_t>(uint64_t{work->steps} * kComplete / estimate), kComplete - 1);
  } else {
    *progress = 0;
  }
  return result;
}

ZOLERROR zoliterator_iterate(ZOLITERATOR* iterator) { return qxiterator_next(iterator, nullptr); }

// Only passes the request to the owner; nothing is recorded here that would stop later steps.
ZOLERROR zoliterator_abort(ZOLITERATOR* iterator) {
  const Work* work = workOf(iterator);
  if (work == nullptr) return ZOLERR_FAILED;
  return work->abort != nullptr ? work->abort(work->userData) : ZOLERR_OK;
}

ZOLERROR zoliterator_estimateCount(ZOLITERATOR* iterator, uint32_t* count) {
  return ask(iterator, &Work::estimateCount, count);
}

ZOLERROR zoliterator_getData(ZOLITERATOR* iterator, uintptr_t* data) { return ask(iterator, &Work::getData, data); }

ZOLERROR zoliterator_getIterationCount(ZOLITERATOR* iterator, uint32_t* count) {
  const Work* work = workOf(iterator);
  if (work == nullptr) return ZOLERR_FAILED;
  *count = work->steps;
  return ZOLERR_OK;
}

// Null can mean either a foreign iterator or an owner that gave no userData.
void* zoliterator_getInternalData(ZOLITERATOR* iterator) {
  const Work* work = workOf(iterator);
  return work != nullptr ? work->userData : nullptr;
}

ZOLERROR orba_doNextIteration(ZOLITERATOR* iterator) { return zoliterator_iterate(iterator); }

void orba_destroyIterator(ZOLITERATOR* iterator) { zoliterator_destroy(iterator); }

// Null is told apart here as ZOLERR_BAD_ARGUMENT, leaving ZOLERR_FAILED for an iterator without a
// Work record.
ZOLERROR orba_abortIterator(ZOLITERATOR* iterator) {
  return iterator != nullptr ? zoliterator_abort(iterator) : ZOLERR_BAD_ARGUMENT;
}

ZOLERROR orba_estimateIterationCount(ZOLITERATOR* iterator, uint32_t* count) {
  return iterator != nullptr && count != nullptr ? zoliterator_estimateCount(iterator, count) : ZOLERR_BAD_ARGUMENT;
}

// The check of count matters, as zoliterator_getIterationCount writes through it unchecked.
ZOLERROR orba_getCurIterationCount(ZOLITERATOR* iterator, uint32_t* count) {
  return iterator != nullptr && count != nullptr ? zoliterator_getIterationCount(iterator, count) : ZOLERR_BAD_ARGUMENT;
}

ZOLERROR orba_getIterationData(ZOLITERATOR* iterator, uintptr_t* data) {
  return iterator != nullptr && data != nullptr ? zoliterator_getData(iterator, data) : ZOLERR_BAD_ARGUMENT;
}
