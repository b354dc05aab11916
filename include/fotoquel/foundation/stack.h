/** @file
 *  A growable list of pointers, used as a stack and as an ordered list. It does not own its items.
 *
 *  Index 0 is the bottom, which these functions call "last". A missing item reads as NULL. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

typedef struct UTIL_STACK UTIL_STACK;

/** An empty stack that grows by `growthStep` slots at a time (0: by 8). */
FOTOQUEL_API ZOLERROR util_stackConstruct(uint32_t growthStep, UTIL_STACK** stack);
FOTOQUEL_API void util_stackDestruct(UTIL_STACK* stack);

FOTOQUEL_API ZOLERROR util_stackPush(UTIL_STACK* stack, void* item);
FOTOQUEL_API void* util_stackPop(UTIL_STACK* stack);
FOTOQUEL_API void* util_stackPeek(const UTIL_STACK* stack);

FOTOQUEL_API int32_t util_stackSize(const UTIL_STACK* stack);
FOTOQUEL_API int util_stackIsEmpty(const UTIL_STACK* stack);
FOTOQUEL_API void* util_stackGetAt(const UTIL_STACK* stack, int32_t index);
FOTOQUEL_API void* util_stackGetLast(const UTIL_STACK* stack);

/** Does nothing for an index outside the stack. */
FOTOQUEL_API void util_stackSetAt(UTIL_STACK* stack, void* item, int32_t index);

/** The index of the first slot that holds `item`, or -1. */
FOTOQUEL_API int32_t util_stackLocate(const UTIL_STACK* stack, const void* item);

/** An index outside the stack means its nearer end. */
FOTOQUEL_API ZOLERROR util_stackInsertAt(UTIL_STACK* stack, int32_t index, void* item);
FOTOQUEL_API ZOLERROR util_stackInsertLast(UTIL_STACK* stack, void* item);

/** Removes every slot that holds `item`.
 *  @return ZOLERR_NOT_FOUND when there is none. */
FOTOQUEL_API ZOLERROR util_stackRemove(UTIL_STACK* stack, const void* item);
FOTOQUEL_API ZOLERROR util_stackClear(UTIL_STACK* stack);

/** Hands every item to oslmem_free, and leaves them in the stack. */
FOTOQUEL_API ZOLERROR util_stackFreeAll(UTIL_STACK* stack);

FOTOQUEL_END_DECLS
