/** @file
 *  The PNG decoder. It decodes the whole picture into memory, and verifies no checksum. */
#pragma once

#include "fotoquel/foundation/color_mode.h"
#include "fotoquel/foundation/resumable.h"
#include "fotoquel/foundation/stream.h"

FOTOQUEL_BEGIN_DECLS

typedef struct ZOLPNG_DECODER ZOLPNG_DECODER;

/** Looks at the next 16 bytes without consuming them. */
FOTOQUEL_API ZOLERROR zolpng_checkIfPng(QXSTREAM* stream, int* isPng);

/** Reads up to the image data. Resumable. The stream stays the caller's.
 *  @return ZOLERR_CORRUPT_DATA; ZOLERR_BAD_SIZE for a method, or a pair of type and depth, that PNG does not define,
 *          and for a side above ZOLIMAGE_MAX_SIDE. */
FOTOQUEL_API ZOLERROR zolpng_createDecoder(ZOLCRT* crt, QXSTREAM* stream, ZOLPNG_DECODER** decoder);
FOTOQUEL_API void zolpng_destroyDecoder(ZOLPNG_DECODER* decoder);

/** Decodes the picture; later calls repeat the result. Resumable. After a failure the missing rows are zeros.
 *  @return ZOLERR_ENDED_EARLY, or ZOLERR_END_OF_STREAM for data that stop between two compressed blocks;
 *          ZOLERR_CORRUPT_DATA; ZOLERR_BAD_SIZE for a palette picture without a palette. */
FOTOQUEL_API ZOLERROR zolpng_decodeImage(ZOLCRT* crt, ZOLPNG_DECODER* decoder);

/** Copies `rect` of the picture made of every `step`-th pixel, as far as it lies inside, as ARGB8888 or AYUV4444. */
FOTOQUEL_API void zolpng_getRegionScaled(const ZOLPNG_DECODER* decoder, uint8_t* dest, uint32_t destStride,
                                         const UTIL_RECT* rect, uint8_t step, UTIL_COLORMODE mode);

/** The same from any rows in the layout of the decoder's image. */
FOTOQUEL_API void zolpng_copyRegion(const ZOLPNG_DECODER* decoder, const uint8_t* source, const UTIL_SIZE* sourceSize,
                                    uint32_t sourceStride, uint8_t* dest, uint32_t destStride, const UTIL_RECT* rect,
                                    uint8_t step, UTIL_COLORMODE mode);

FOTOQUEL_API const UTIL_SIZE* zolpng_getImageDimension(const ZOLPNG_DECODER* decoder);

/** The layout of the file's samples. */
FOTOQUEL_API UTIL_COLORMODE zolpng_getColorMode(const ZOLPNG_DECODER* decoder);
FOTOQUEL_API int zolpng_hasAlpha(const ZOLPNG_DECODER* decoder);
FOTOQUEL_API int zolpng_isInterlaced(const ZOLPNG_DECODER* decoder);

/** The decoded rows: in the file's layout, or ARGB8888 when it is interlaced. NULL until decoding starts. */
FOTOQUEL_API const uint8_t* zolpng_getImage(const ZOLPNG_DECODER* decoder);
FOTOQUEL_API uint32_t zolpng_getScanlineWidth(const ZOLPNG_DECODER* decoder);

/* The bytes of the PLTE and tRNS chunks; NULL and 0 without one. */
FOTOQUEL_API const uint8_t* zolpng_getPalette(const ZOLPNG_DECODER* decoder);
FOTOQUEL_API uint32_t zolpng_getPaletteSize(const ZOLPNG_DECODER* decoder);
FOTOQUEL_API const uint8_t* zolpng_getTransparency(const ZOLPNG_DECODER* decoder);
FOTOQUEL_API uint32_t zolpng_getTransparencyLength(const ZOLPNG_DECODER* decoder);

enum { ZOLPNG_WINDOW_SIZE = 32768 };

/** Undoes the filter of the `length` bytes at `position` of a circular window of ZOLPNG_WINDOW_SIZE bytes.
 *  `previous` is the row above, or NULL for zeros.
 *  @return ZOLERR_CORRUPT_DATA for a filter type above 4. */
FOTOQUEL_API ZOLERROR pngInverseFilterRow(uint8_t* dest, uint8_t filterType, const uint8_t* window, uint32_t position,
                                          const uint8_t* previous, uint32_t length, uint32_t bytesPerPixel);

FOTOQUEL_END_DECLS
