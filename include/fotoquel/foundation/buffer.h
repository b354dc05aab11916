/** @file
 *  Byte buffers. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

typedef struct UTIL_BUFFER {
  uint32_t size;
  uint8_t* data;
} UTIL_BUFFER;

/** A buffer that owns `size` uninitialised bytes; its data is NULL when `size` is 0. */
FOTOQUEL_API ZOLERROR util_createBuffer(uint32_t size, UTIL_BUFFER** buffer);
FOTOQUEL_API ZOLERROR util_createBufferCopy(const UTIL_BUFFER* source, UTIL_BUFFER** buffer);

/** Frees the data and the record. */
FOTOQUEL_API void util_destroyBuffer(UTIL_BUFFER* buffer);

/** 1 when the buffer, its data and its size are all non-zero. */
FOTOQUEL_API int util_isValidBuffer(const UTIL_BUFFER* buffer);

FOTOQUEL_END_DECLS
