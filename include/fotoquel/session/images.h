/** @file
 *  Images and buffers for the callers of sessions: the foundation's own, with their arguments checked. */
#pragma once

#include "fotoquel/foundation/image.h"

FOTOQUEL_BEGIN_DECLS

/** See util_createImage. A buffer given must hold the pixels: ZOLERR_BAD_ARGUMENT when it is too small, and it
 *  stays the caller's. */
FOTOQUEL_API ZOLERROR orba_createImage(UTIL_BUFFER* buffer, int32_t width, int32_t height, uint32_t scanline,
                                       UTIL_COLORMODE mode, ZOLIMAGE** image);
FOTOQUEL_API void orba_destroyImage(ZOLIMAGE* image);

FOTOQUEL_API uint32_t orba_pixelBitSize(UTIL_COLORMODE mode);

/** Rounded down; 0 for the 4:2:0 modes that are not tiled. */
FOTOQUEL_API uint32_t orba_pixelByteSize(UTIL_COLORMODE mode);

/** The bytes of an image with the given scanline or, for 0, with tight rows. */
FOTOQUEL_API ZOLERROR orba_calculateRawSize(int32_t width, int32_t height, uint32_t scanline, UTIL_COLORMODE mode,
                                            uint32_t* size);

FOTOQUEL_API ZOLERROR orba_createBuffer(uint32_t size, UTIL_BUFFER** buffer);
FOTOQUEL_API ZOLERROR orba_createBufferCopy(const UTIL_BUFFER* buffer, UTIL_BUFFER** copy);
FOTOQUEL_API void orba_destroyBuffer(UTIL_BUFFER* buffer);
FOTOQUEL_API ZOLERROR orba_getBufferData(const UTIL_BUFFER* buffer, uint8_t** data);
FOTOQUEL_API ZOLERROR orba_getBufferSize(const UTIL_BUFFER* buffer, uint32_t* size);

FOTOQUEL_END_DECLS
