// The position keeping that all kinds of stream share.
#pragma once

#include <cstdint>

#include "fotoquel/foundation/result.h"
#include "foundation/cpp_helpers/checked.h"

namespace fotoquel {

/// The base of every kind's record.
struct StreamCursor {
  uint32_t position = 0;
  uint32_t requested = 0;
  uint32_t lockLength = 0;

  uint32_t distanceTo(uint32_t end) const { return end - std::min(position, end); }

  /// Moves past the requested bytes, or past those before `end`, and answers whether that was all of them.
  bool lockUpTo(uint32_t end, uint32_t* length) {
    lockLength = *length = std::min(requested, distanceTo(end));
    position += lockLength;
    return lockLength == requested;
  }
};

/// The slots that need only the cursor of a kind.
template <class Kind>
struct CursorSlots {
  static StreamCursor& cursor(void* impl) { return *static_cast<Kind*>(impl); }

  static ZOLERROR readRequest(void* impl, uint32_t size) {
    cursor(impl).requested = size;
    return ZOLERR_OK;
  }

  static void readRelease(void* impl, uint32_t used) {
    StreamCursor& at = cursor(impl);
    at.position -= at.lockLength - std::min(used, at.lockLength);
    at.lockLength = 0;
  }

  static ZOLERROR skip(void* impl, uint32_t count) {
    cursor(impl).position = saturate<uint32_t>(uint64_t{cursor(impl).position} + count);
    return ZOLERR_OK;
  }

  static ZOLERROR seek(void* impl, uint32_t position) {
    cursor(impl).position = position;
    cursor(impl).lockLength = 0;  // Releasing an earlier lock must not move back from here.
    return ZOLERR_OK;
  }

  static ZOLERROR tell(void* impl, uint32_t* position) {
    *position = cursor(impl).position;
    return ZOLERR_OK;
  }
};

}  // namespace fotoquel
