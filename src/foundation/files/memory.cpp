#include "fotoquel/foundation/memory.h"

#include <cstdlib>
#include <cstring>

// Out of line, or the compiler would turn oslmem_allocReset into a call of calloc, past this one door to the heap.
[[gnu::noinline]] void* oslmem_alloc(size_t size) { return std::malloc(size); }

ZOLERROR oslmem_allocReset(size_t size, void** block) {
  *block = oslmem_alloc(size);
  if (*block == nullptr) return ZOLERR_NO_MEMORY;
  std::memset(*block, 0, size);
  return ZOLERR_OK;
}

void oslmem_free(void* block) { std::free(block); }
