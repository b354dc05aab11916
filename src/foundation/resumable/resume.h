// Writing a resumable function.
#pragma once

#include <cassert>

#include "fotoquel/foundation/resumable.h"
#include "foundation/cpp_helpers/owned.h"
#include "foundation/cpp_helpers/scope_guard.h"

namespace fotoquel {

/// Releases what the frames from `first` inward own, innermost first, and marks them as not started.
void abandonFrames(ZOLCRT& crt, int first);

/// Runs `body(State&)` in the next frame of `crt`.
///
/// The state starts value-initialised and lives until the body answers something other than ZOLERR_NEED_MORE_DATA,
/// or the frames are destroyed. The body notes in it how far it has come, and goes on from there when called again.
template <class State, class Body>
ZOLERROR resume(ZOLCRT* crt, Body body) {
  constexpr uint32_t kStarted = 1;
  assert(crt->depth + 1 < ZOLCRT_MAX_FRAMES);
  const int frame = ++crt->depth;
  const ScopeGuard leave([&] { --crt->depth; });

  if (crt->label[frame] == 0) {
    Owned<State> state = allocate<State>();
    if (!state) return ZOLERR_NO_MEMORY;
    crt->label[frame] = kStarted;
    zolcrt_takeOwnership(crt, state.release(), destroyErased<State>);
  } else if (crt->destroyer[frame] != destroyErased<State>) {
    return ZOLERR_WRONG_STATE;  // Another function waits in this frame.
  }

  const ZOLERROR result = body(*static_cast<State*>(crt->object[frame]));
  if (result != ZOLERR_NEED_MORE_DATA) abandonFrames(*crt, frame);
  return result;
}

}  // namespace fotoquel
