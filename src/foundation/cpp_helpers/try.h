// Passing errors upward.
#pragma once

#include "fotoquel/foundation/result.h"

/// Returns the result of the expression from the enclosing function when it is an error.
#define ZOL_TRY(...)                                   \
  do {                                                 \
    const ZOLERROR zolTryResult = (__VA_ARGS__);       \
    if (ZOL_FAILED(zolTryResult)) return zolTryResult; \
  } while (false)
