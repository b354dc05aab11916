/** @file
 *  The decoder of wireless bitmaps of type 0: one bit a pixel, up to ZOLIMAGE_MAX_SIDE pixels a side. */
#pragma once

#include "fotoquel/foundation/geometry.h"
#include "fotoquel/foundation/resumable.h"
#include "fotoquel/foundation/stream.h"

FOTOQUEL_BEGIN_DECLS

typedef struct ZOLWBMP_DECODER ZOLWBMP_DECODER;

/** Looks at the next byte without consuming it. The format has no better signature than that byte being 0. */
FOTOQUEL_API ZOLERROR zolwbmp_checkIfWbmp(QXSTREAM* stream, int* isWbmp);

/** Reads the header. Resumable. The stream stays the caller's.
 *  @return ZOLERR_UNSUPPORTED_FORMAT for another type; ZOLERR_CORRUPT_DATA for a side of 0, or one written in more
 *          than five bytes; ZOLERR_BAD_SIZE for a side above ZOLIMAGE_MAX_SIDE. */
FOTOQUEL_API ZOLERROR zolwbmp_createDecoder(ZOLCRT* crt, QXSTREAM* stream, ZOLWBMP_DECODER** decoder);
FOTOQUEL_API void zolwbmp_destroyDecoder(ZOLWBMP_DECODER* decoder);

/** Copies the rows of (width + 7) / 8 bytes: the leftmost pixel in the highest bit, 1 for white. Resumable.
 *  @return ZOLERR_ENDED_EARLY, leaving the rest of `dest` as it was. */
FOTOQUEL_API ZOLERROR zolwbmp_decodeImage(ZOLCRT* crt, ZOLWBMP_DECODER* decoder, uint8_t* dest);

FOTOQUEL_API void zolwbmp_getImageDimensions(const ZOLWBMP_DECODER* decoder, UTIL_SIZE* size);
FOTOQUEL_API void zolwbmp_getImageInfo(const ZOLWBMP_DECODER* decoder, uint32_t* bitsPerPixel);

FOTOQUEL_END_DECLS
