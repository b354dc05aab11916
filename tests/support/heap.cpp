/*
 * Stands in for the library's malloc and free, counting blocks and bytes in one shared record and
 * refusing the attempt that failAt names. failEachAllocation uses this to move a single failure
 * through an operation, one attempt further in each run.
 */
#include "tests/support/heap.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>

namespace fotoquel::test {

constinit Heap heap;

void failEachAllocation(const std::function<ZOLERROR()>& operation) {
  for (size_t nth = 1;; ++nth) {
    const size_t liveBefore = heap.liveBlocks;
    ZOLERROR result = ZOLERR_OK;
    const bool injected = withFailingAllocation(nth, [&] { result = operation(); });

    ASSERT_EQ(heap.liveBlocks, liveBefore) << "leak when allocation " << nth << " fails";
    ASSERT_TRUE(!ZOL_FAILED(result) || (injected && result == ZOLERR_NO_MEMORY))
        << "result " << result << (injected ? " when failing allocation " : " with no failure, in run ") << nth;
    // An operation with two allocations runs three times: the third run meets no failure and ends
    // the loop.
    if (!injected) return;
  }
}

}  // namespace fotoquel::test

using fotoquel::test::heap;

extern "C" {

void* __real_malloc(size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size) {
  // Counting comes first, so a failAt of 0 matches no attempt.
  if (++heap.allocations == heap.failAt) return nullptr;
  void* block = __real_malloc(size);
  if (block == nullptr) return nullptr;
  if (heap.fill >= 0) std::memset(block, heap.fill, size);
  ++heap.liveBlocks;
  // The usable size can be asked for again when the block is freed; the requested size cannot.
  heap.liveBytes += malloc_usable_size(block);
  heap.peakBytes = std::max(heap.peakBytes, heap.liveBytes);
  return block;
}

void __wrap_free(void* block) {
  if (block == nullptr) return;
  --heap.liveBlocks;
  heap.liveBytes -= malloc_usable_size(block);
  __real_free(block);
}
}
