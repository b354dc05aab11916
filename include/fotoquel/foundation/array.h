/** @file
 *  A growable array of fixed-size objects, kept in a chain of chunks so that an object never moves. */
#pragma once

#include "fotoquel/foundation/buffer.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXARRAY QXARRAY;

/** The first chunk has `initialCount` slots and each further one `growthCount`; with 0 the array cannot grow. */
FOTOQUEL_API ZOLERROR qxarray_create(uint32_t initialCount, uint32_t objectSize, uint32_t growthCount, QXARRAY** array);
FOTOQUEL_API void qxarray_destroy(QXARRAY* array);

/** The bytes that qxarray_init needs; SIZE_MAX when that is more than can be addressed. */
FOTOQUEL_API size_t qxarray_sizeOf(uint32_t initialCount, uint32_t objectSize);

/** Sets an array up at `memory`, aligned as by oslmem_alloc, and returns the address just past it. */
FOTOQUEL_API void* qxarray_init(void* memory, uint32_t initialCount, uint32_t objectSize, uint32_t growthCount);
FOTOQUEL_API void qxarray_deinit(QXARRAY* array);

/* `objectSize` must be the array's. When memory runs out, the objects stored so far stay. */
FOTOQUEL_API ZOLERROR qxarray_append(QXARRAY* array, uint32_t objectSize, const void* object);
FOTOQUEL_API ZOLERROR qxarray_appendObjects(QXARRAY* array, uint32_t objectSize, uint32_t number, const void* objects);

/** Appends `number` uninitialised objects. */
FOTOQUEL_API ZOLERROR qxarray_reserve(QXARRAY* array, uint32_t objectSize, uint32_t number);

/** Moves the last object to `object`. Does nothing on an empty array. */
FOTOQUEL_API void qxarray_pop(QXARRAY* array, void* object);

/* The address of the last object, or of the one at `index`; NULL when there is none. */
FOTOQUEL_API void qxarray_peek(const QXARRAY* array, void** object);
FOTOQUEL_API void qxarray_object(const QXARRAY* array, uint32_t index, void** object);

/** Does nothing, and succeeds. */
FOTOQUEL_API ZOLERROR qxarray_getObject(const QXARRAY* array, uint32_t index, void* object);

FOTOQUEL_API uint32_t qxarray_getNumObjects(const QXARRAY* array);
FOTOQUEL_API uint32_t qxarray_getByteSize(const QXARRAY* array);

/* Walks the chunks: `span` views the objects of one and `count` is their number; both are empty at the end. */
FOTOQUEL_API void qxarray_beginIterator(QXARRAY* array);
FOTOQUEL_API void qxarray_nextChunk(QXARRAY* array, UTIL_BUFFER* span, uint32_t* count);

/** Views all slots, used or not, of the chunk that receives appends. */
FOTOQUEL_API void qxarray_getCurrentChunk(const QXARRAY* array, UTIL_BUFFER* span);

/** Copies the first `byteCount` bytes of the slots, or as many as there are, into a buffer that is large enough. */
FOTOQUEL_API void qxarray_copyToBuffer(const QXARRAY* array, uint32_t byteCount, UTIL_BUFFER* buffer);

FOTOQUEL_END_DECLS
