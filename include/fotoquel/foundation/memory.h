/** @file
 *  The library's only allocator. A block that the library may free or replace must come from here. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

/** An uninitialised block aligned for any type, or NULL. */
FOTOQUEL_API void* oslmem_alloc(size_t size);

/** A zero-filled block; `*block` is NULL on failure. */
FOTOQUEL_API ZOLERROR oslmem_allocReset(size_t size, void** block);

/** NULL is allowed, as it is for every destroy function of the library. */
FOTOQUEL_API void oslmem_free(void* block);

FOTOQUEL_END_DECLS
