// Watching and failing the library's allocations. The linker routes its malloc and free through heap.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "fotoquel/foundation/result.h"

namespace fotoquel::test {

struct Heap {
  size_t allocations = 0;  ///< Attempts so far, failed ones included.
  size_t liveBlocks = 0;
  size_t liveBytes = 0;
  size_t peakBytes = 0;
  size_t failAt = 0;  ///< The attempt that fails, counted as `allocations` is; 0 for none.
  int fill = -1;      ///< The byte that new blocks are filled with, if not negative.
};

extern Heap heap;

/// Runs `call` with the `nth` allocation from now on failing. True when the call got that far, so that one failed.
template <class Call>
bool withFailingAllocation(size_t nth, Call&& call) {
  heap.failAt = heap.allocations + nth;
  call();
  const bool injected = heap.allocations >= heap.failAt;
  heap.failAt = 0;
  return injected;
}

/// Runs `operation` with its first allocation failing, then its second, and so on until none is left to fail.
/// Each run must answer ZOLERR_NO_MEMORY or succeed, and free all that it allocated; the last must succeed.
void failEachAllocation(const std::function<ZOLERROR()>& operation);

}  // namespace fotoquel::test
