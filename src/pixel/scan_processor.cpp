/*
 * Makes and frees a record of callbacks with their context. A failed creation leaves null in the
 * caller's pointer; destruction hands the context to its destroy callback, if one is set, before
 * freeing the record.
 */
#include "fotoquel/pixel/scan_processor.h"

#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

ZOLERROR zolscanproc_create(void* context, ZOLSCANPROC_DESTROY* destroy, ZOLSCANPROC_SCANLINE* scanline,
                            ZOLSCANPROC_START* start, ZOLSCANPROC_END* end, ZOLSCANPROC** processor) {
  if (processor == nullptr) return ZOLERR_BAD_ARGUMENT;
  *processor = allocate<ZOLSCANPROC>(context, scanline, start, end, destroy).release();
  return *processor != nullptr ? ZOLERR_OK : ZOLERR_NO_MEMORY;
}

void zolscanproc_destroy(ZOLSCANPROC* processor) {
  if (processor != nullptr && processor->destroy != nullptr) processor->destroy(processor->context);
  destroy(processor);
}
