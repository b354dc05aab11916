/*
 * Drives a step callback, either once or repeatedly until a step answers something other than
 * ZOLERR_OK or the continue check says no. The iterator and its context share one block, and a
 * non-null context marks the iterator as usable. Single steps and runs share one loop, and each
 * installs its own clock and check before entering it.
 */
#include "fotoquel/foundation/stepper.h"

#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

namespace {

constexpr size_t kContextOffset = roundUp(sizeof(QXITERATOR), alignof(std::max_align_t));

// Takes a step, and more for as long as the continue check asks for them.
ZOLERROR takeSteps(QXITERATOR* iterator, uint32_t* progress) {
  // qxiterator_deinit() clears the context, so a finished iterator fails here and `progress` stays
  // untouched.
  if (iterator->context == nullptr) return ZOLERR_FAILED;
  uint32_t reached = 0;
  ZOLERROR result = ZOLERR_OK;
  do {
    result = iterator->callbacks.step(iterator, &reached);
  } while (result == ZOLERR_OK && qxiterator_continue(iterator, reached));
  if (progress != nullptr) *progress = reached;
  return result;
}

}  // namespace

size_t qxiterator_sizeOf(const QXITERATOR_CALLBACKS*, size_t contextSize) {
  // Caps at SIZE_MAX where the sum would otherwise wrap round to a small size.
  return kContextOffset + std::min(contextSize, SIZE_MAX - kContextOffset);
}

// The block must hold qxiterator_sizeOf() bytes, since the context pointer is aimed behind the
// header unchecked.
ZOLERROR qxiterator_init(QXITERATOR* iterator, const QXITERATOR_CALLBACKS* callbacks) {
  if (iterator == nullptr || callbacks == nullptr || callbacks->step == nullptr) return ZOLERR_BAD_ARGUMENT;
  *iterator = {.clock = qxiterator_nullClock,
               .continueCheck = qxiterator_stopAlways,
               .context = reinterpret_cast<uint8_t*>(iterator) + kContextOffset,
               .callbacks = *callbacks};
  return ZOLERR_OK;
}

ZOLERROR qxiterator_create(const QXITERATOR_CALLBACKS* callbacks, size_t contextSize, QXITERATOR** iterator) {
  if (callbacks == nullptr || iterator == nullptr) return ZOLERR_BAD_ARGUMENT;
  *iterator = nullptr;
  Owned<QXITERATOR> made(static_cast<QXITERATOR*>(oslmem_alloc(qxiterator_sizeOf(callbacks, contextSize))));
  if (!made) return ZOLERR_NO_MEMORY;
  ZOL_TRY(qxiterator_init(made.get(), callbacks));
  *iterator = made.release();
  return ZOLERR_OK;
}

void qxiterator_deinit(QXITERATOR* iterator) {
  if (qxiterator_context(iterator) == nullptr) return;
  // The callback runs while the context is still set; clearing it afterwards makes a second call
  // do nothing.
  if (iterator->callbacks.deinit != nullptr) iterator->callbacks.deinit(iterator);
  iterator->context = nullptr;
}

void qxiterator_destroy(QXITERATOR* iterator) {
  qxiterator_deinit(iterator);
  destroy(iterator);
}

void* qxiterator_context(const QXITERATOR* iterator) { return iterator != nullptr ? iterator->context : nullptr; }

ZOLERROR qxiterator_next(QXITERATOR* iterator, uint32_t* progress) {
  if (iterator == nullptr) return ZOLERR_BAD_ARGUMENT;
  iterator->continueCheck = qxiterator_stopAlways;
  iterator->clock = qxiterator_nullClock;
  return takeSteps(iterator, progress);
}

ZOLERROR qxiterator_run(QXITERATOR* iterator, uint32_t timeLimit, QXITERATOR_CLOCK clock, uint32_t* progress) {
  // A limit of 0 means none: `clock` may then be null, and only a step's result ends the run.
  const bool limited = timeLimit != 0;
  if (iterator == nullptr || (limited && clock == nullptr)) return ZOLERR_BAD_ARGUMENT;
  iterator->continueCheck = limited ? qxiterator_withinTimeLimit : qxiterator_continueAlways;
  iterator->clock = limited ? clock : qxiterator_nullClock;
  iterator->timeLimit = std::min<uint32_t>(timeLimit, QXITERATOR_MAX_TIME_LIMIT);
  // Reads the clock just installed, so it must follow that assignment.
  iterator->startTime = iterator->clock(iterator);
  return takeSteps(iterator, progress);
}

int qxiterator_continue(QXITERATOR* iterator, uint32_t value) {
  return iterator != nullptr ? iterator->continueCheck(iterator, value) : 0;
}

int qxiterator_stopAlways(QXITERATOR*, uint32_t) { return 0; }

int qxiterator_continueAlways(QXITERATOR*, uint32_t) { return 1; }

int qxiterator_withinTimeLimit(QXITERATOR* iterator, uint32_t) {
  // With a start of 100 and a limit of 10, a reading of 109 continues and 110 stops.
  return iterator->clock(iterator) - iterator->startTime < iterator->timeLimit;
}

uint32_t qxiterator_nullClock(QXITERATOR*) { return 0; }
