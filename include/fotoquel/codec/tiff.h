/** @file
 *  The TIFF decoder: the first picture of a file, in raw or PackBits strips. It takes grey of 1, 4 and 8 bits,
 *  palettes of 4 and 8 bits, and 8-bit RGB with or without a fourth sample; that sample is alpha when ExtraSamples
 *  says so, and associated alpha is divided out of the colours. Grey of 4 bits is spread evenly over the levels.
 *  The stream must be able to seek. */
#pragma once

#include "fotoquel/foundation/color_mode.h"
#include "fotoquel/foundation/resumable.h"
#include "fotoquel/foundation/stream.h"

FOTOQUEL_BEGIN_DECLS

typedef struct ZOLTIFF_DECODER ZOLTIFF_DECODER;

/** Looks at the next 4 bytes without consuming them. */
FOTOQUEL_API ZOLERROR zoltiff_checkIfTiff(QXSTREAM* stream, int* isTiff);

/** Reads the first directory. Resumable. The stream stays the caller's, and the file starts at its position 0.
 *  @return ZOLERR_UNSUPPORTED_FORMAT; ZOLERR_CORRUPT_DATA; ZOLERR_DOES_NOT_FIT for a tag of the wrong type or count;
 *          ZOLERR_BAD_SIZE for a side above ZOLIMAGE_MAX_SIDE. */
FOTOQUEL_API ZOLERROR zoltiff_createDecoder(ZOLCRT* crt, QXSTREAM* stream, ZOLTIFF_DECODER** decoder);
FOTOQUEL_API void zoltiff_destroyDecoder(ZOLTIFF_DECODER* decoder);

/** Decodes the picture; later calls repeat the result. Resumable.
 *  @return ZOLERR_ENDED_EARLY when the file, a strip or a PackBits run is cut short; missing samples are zeros. */
FOTOQUEL_API ZOLERROR zoltiff_decodeImage(ZOLCRT* crt, ZOLTIFF_DECODER* decoder);

/** Copies `rect` of the picture made of every `step`-th pixel, as far as it lies inside, as ARGB8888 or AYUV4444.
 *  @return ZOLERR_WRONG_STATE before decoding. */
FOTOQUEL_API ZOLERROR zoltiff_getRegionScaled(const ZOLTIFF_DECODER* decoder, uint8_t* dest, uint32_t destStride,
                                              const UTIL_RECT* rect, uint8_t step, UTIL_COLORMODE mode);

FOTOQUEL_API int32_t zoltiff_getImageWidth(const ZOLTIFF_DECODER* decoder);
FOTOQUEL_API int32_t zoltiff_getImageHeight(const ZOLTIFF_DECODER* decoder);
FOTOQUEL_API UTIL_COLORMODE zoltiff_getColorMode(const ZOLTIFF_DECODER* decoder);
FOTOQUEL_API uint32_t zoltiff_getDecoderBpp(const ZOLTIFF_DECODER* decoder);

/* The palette's R, G, B triplets and their bytes; NULL and 0 without one. */
FOTOQUEL_API const uint8_t* zoltiff_getColorMap(const ZOLTIFF_DECODER* decoder);
FOTOQUEL_API uint32_t zoltiff_getColorMapSize(const ZOLTIFF_DECODER* decoder);

/** The directory's values, which a decoder makes and frees by itself. */
typedef struct ZOLTIFF_HEADER ZOLTIFF_HEADER;
FOTOQUEL_API void zoltiff_freeHeader(ZOLTIFF_HEADER* header);

FOTOQUEL_END_DECLS
