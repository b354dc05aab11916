// Offering an operation both step by step and in one call.
#pragma once

#include "foundation/cpp_helpers/handles.h"

namespace fotoquel {

/// Hands the iterator out when the caller asked for it. Otherwise runs it to its end and returns the first error.
inline ZOLERROR handOutOrRun(OwnedIterator iterator, ZOLITERATOR** wanted) {
  if (wanted != nullptr) {
    *wanted = iterator.release();
  } else {
    ZOL_TRY(qxiterator_run(iterator.get(), 0, nullptr, nullptr));
  }
  return ZOLERR_OK;
}

}  // namespace fotoquel
