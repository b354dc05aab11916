/*
 * Creates and tears down the stack of frames in which resume() keeps the state of suspended
 * functions, each frame pairing an object with its destroyer.
 */
#include "fotoquel/foundation/resumable.h"

#include "foundation/resumable/resume.h"

using namespace fotoquel;

void fotoquel::abandonFrames(ZOLCRT& crt, int first) {
  for (int frame = ZOLCRT_MAX_FRAMES - 1; frame >= first; --frame) {
    // Both slots are emptied before the destroyer runs, so the frame no longer refers to a dying
    // object.
    const ZOLCRT_DESTROYER destroyer = std::exchange(crt.destroyer[frame], nullptr);
    void* object = std::exchange(crt.object[frame], nullptr);
    if (destroyer != nullptr && object != nullptr) destroyer(object);
    crt.label[frame] = 0;
    crt.saved[frame] = nullptr;
  }
}

// A depth of -1 means that no frame is running; resume() raises it to 0 for the outermost.
ZOLERROR zolcrt_create(ZOLCRT** crt) {
  if (crt == nullptr) return ZOLERR_BAD_ARGUMENT;
  *crt = allocate<ZOLCRT>(ZOLCRT{.depth = -1}).release();
  return *crt != nullptr ? ZOLERR_OK : ZOLERR_NO_MEMORY;
}

void zolcrt_destroy(ZOLCRT* crt) {
  if (crt == nullptr) return;
  abandonFrames(*crt, 0);
  destroy(crt);
}

// Replaces the running frame's entry without destroying the object it held.
void zolcrt_takeOwnership(ZOLCRT* crt, void* object, ZOLCRT_DESTROYER destroyer) {
  assert(crt->depth >= 0 && crt->depth < ZOLCRT_MAX_FRAMES);
  crt->object[crt->depth] = object;
  crt->destroyer[crt->depth] = destroyer;
}

void zolcrt_removeOwnership(ZOLCRT* crt) { zolcrt_takeOwnership(crt, nullptr, nullptr); }

void zolcrt_genericDestroyer(void* object) { oslmem_free(object); }
