#include "fotoquel/graph/scratch.h"

#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

namespace {

constexpr IPL_MEMORYSLOT kEmptySlot{nullptr, IPL_NO_SLOT, 0};

bool isFree(const IPL_MEMORYSLOT& slot) { return slot.index == IPL_NO_SLOT; }

void freeBuffer(IPL_MEMORYSLOT& slot) {
  oslmem_free(slot.buffer);
  slot = kEmptySlot;
}

IPL_MEMORYSLOT* bestFit(IPL_MEMORY& memory, size_t size) {
  if (memory.lastFreed != IPL_NO_SLOT) {
    IPL_MEMORYSLOT& last = memory.slots[std::exchange(memory.lastFreed, IPL_NO_SLOT)];
    if (isFree(last) && last.size == size) return &last;
  }
  IPL_MEMORYSLOT* best = nullptr;
  for (IPL_MEMORYSLOT& slot : memory.slots) {
    if (!isFree(slot) || slot.size < size) continue;
    if (slot.size == size) return &slot;
    if (best == nullptr || slot.size <= best->size) best = &slot;
  }
  return best;
}

/// All idle buffers have proved too small, so they make way for the new one.
IPL_MEMORYSLOT* replaceIdleBuffers(IPL_MEMORY& memory, size_t size) {
  IPL_MEMORYSLOT* first = nullptr;
  for (IPL_MEMORYSLOT& slot : memory.slots) {
    if (!isFree(slot)) continue;
    freeBuffer(slot);
    if (first == nullptr) first = &slot;
  }
  if (first == nullptr) return nullptr;
  first->buffer = static_cast<uint8_t*>(oslmem_alloc(size));
  if (first->buffer == nullptr) return nullptr;
  first->size = size;
  return first;
}

}  // namespace

ZOLERROR ipl_createMemory(IPL_MEMORY** memory) {
  if (memory == nullptr) return ZOLERR_BAD_ARGUMENT;
  *memory = allocate<IPL_MEMORY>().release();
  if (*memory == nullptr) return ZOLERR_NO_MEMORY;
  ipl_initMemory(*memory);
  return ZOLERR_OK;
}

void ipl_destroyMemory(IPL_MEMORY* memory) {
  if (memory == nullptr) return;
  ipl_freeMemory(memory);
  destroy(memory);
}

void ipl_initMemory(IPL_MEMORY* memory) {
  std::ranges::fill(memory->slots, kEmptySlot);
  memory->lastFreed = IPL_NO_SLOT;
}

void ipl_freeMemory(IPL_MEMORY* memory) {
  for (IPL_MEMORYSLOT& slot : memory->slots) freeBuffer(slot);
  memory->lastFreed = IPL_NO_SLOT;
}

ZOLERROR iplAlloc(IPL_MEMORY* memory, size_t size, IPL_MEMORYSLOT** slot) {
  IPL_MEMORYSLOT* chosen = bestFit(*memory, size);
  if (chosen == nullptr) chosen = replaceIdleBuffers(*memory, size);
  if (chosen == nullptr) return ZOLERR_NO_MEMORY;
  chosen->index = static_cast<int32_t>(chosen - memory->slots);
  *slot = chosen;
  return ZOLERR_OK;
}

void iplFree(IPL_MEMORY* memory, int32_t index) {
  if (index < 0 || index >= IPL_MEMORY_SLOTS) return;
  memory->slots[index].index = IPL_NO_SLOT;
  memory->lastFreed = index;
}
