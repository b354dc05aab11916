#include "fotoquel/foundation/stack.h"

#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

struct UTIL_STACK {
  uint32_t growthStep;
  OwnedArray<void*> slots;
  int32_t count = 0;

  void** begin() const { return slots.data(); }
  void** end() const { return begin() + count; }
  bool holds(int32_t index) const { return index >= 0 && index < count; }
};

ZOLERROR util_stackConstruct(uint32_t growthStep, UTIL_STACK** stack) {
  constexpr uint32_t kDefaultGrowthStep = 8;
  if (stack == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<UTIL_STACK> made = allocate<UTIL_STACK>(growthStep != 0 ? growthStep : kDefaultGrowthStep);
  if (!made) return ZOLERR_NO_MEMORY;
  *stack = made.release();
  return ZOLERR_OK;
}

void util_stackDestruct(UTIL_STACK* stack) { destroy(stack); }

ZOLERROR util_stackPush(UTIL_STACK* stack, void* item) {
  if (stack->end() == stack->slots.end()) {
    ZOL_TRY(stack->slots.resize(uint64_t{stack->slots.size()} + stack->growthStep));
  }
  stack->slots[stack->count++] = item;
  return ZOLERR_OK;
}

void* util_stackPop(UTIL_STACK* stack) { return stack->count > 0 ? stack->slots[--stack->count] : nullptr; }

void* util_stackPeek(const UTIL_STACK* stack) { return util_stackGetAt(stack, stack->count - 1); }

int32_t util_stackSize(const UTIL_STACK* stack) { return stack->count; }

int util_stackIsEmpty(const UTIL_STACK* stack) { return stack->count == 0; }

void* util_stackGetAt(const UTIL_STACK* stack, int32_t index) {
  return stack->holds(index) ? stack->slots[index] : nullptr;
}

void* util_stackGetLast(const UTIL_STACK* stack) { return util_stackGetAt(stack, 0); }

void util_stackSetAt(UTIL_STACK* stack, void* item, int32_t index) {
  if (stack->holds(index)) stack->slots[index] = item;
}

int32_t util_stackLocate(const UTIL_STACK* stack, const void* item) {
  void** slot = std::find(stack->begin(), stack->end(), item);
  return slot != stack->end() ? static_cast<int32_t>(slot - stack->begin()) : -1;
}

ZOLERROR util_stackInsertAt(UTIL_STACK* stack, int32_t index, void* item) {
  const int32_t slot = std::clamp(index, 0, stack->count);
  ZOL_TRY(util_stackPush(stack, item));
  std::rotate(stack->begin() + slot, stack->end() - 1, stack->end());
  return ZOLERR_OK;
}

ZOLERROR util_stackInsertLast(UTIL_STACK* stack, void* item) { return util_stackInsertAt(stack, 0, item); }

ZOLERROR util_stackRemove(UTIL_STACK* stack, const void* item) {
  void** end = std::remove(stack->begin(), stack->end(), item);
  if (end == stack->end()) return ZOLERR_NOT_FOUND;
  stack->count = static_cast<int32_t>(end - stack->begin());
  return ZOLERR_OK;
}

ZOLERROR util_stackClear(UTIL_STACK* stack) {
  stack->count = 0;
  return ZOLERR_OK;
}

ZOLERROR util_stackFreeAll(UTIL_STACK* stack) {
  for (void* item : *stack) oslmem_free(item);
  return ZOLERR_OK;
}
