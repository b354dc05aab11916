/** @file
 *  The BMP decoder. It prefetches the whole picture into memory or, for 24-bit files and when told to, reads each
 *  region from the stream. Every pixel is opaque. */
#pragma once

#include "fotoquel/foundation/color_mode.h"
#include "fotoquel/foundation/resumable.h"
#include "fotoquel/foundation/stream.h"

FOTOQUEL_BEGIN_DECLS

typedef struct ZOLBMP_DECODER ZOLBMP_DECODER;

/** Looks at the next 2 bytes without consuming them. */
FOTOQUEL_API ZOLERROR zolbmp_checkIfBmp(QXSTREAM* stream, int* isBmp);

/** Reads the headers and the palette. Resumable. The stream stays the caller's.
 *  @return ZOLERR_UNSUPPORTED_FORMAT for a header of other than 12, 40 or 108 bytes, an unknown depth, or bit-field
 *          masks that are empty, share bits, have gaps or reach beyond the pixel; ZOLERR_CORRUPT_DATA;
 *          ZOLERR_BAD_SIZE for a side above ZOLIMAGE_MAX_SIDE. */
FOTOQUEL_API ZOLERROR zolbmp_createDecoder(ZOLCRT* crt, QXSTREAM* stream, ZOLBMP_DECODER** decoder);
FOTOQUEL_API void zolbmp_destroyDecoder(ZOLBMP_DECODER* decoder);

/** Prefetch is on at first. Only a 24-bit file lets it be switched off. */
FOTOQUEL_API void zolbmp_setPrefetchFlag(ZOLBMP_DECODER* decoder, int flag);
FOTOQUEL_API void zolbmp_getPrefetchFlag(const ZOLBMP_DECODER* decoder, int* flag);

/** Decodes the picture, if prefetch is on. Resumable.
 *  @return ZOLERR_ENDED_EARLY or ZOLERR_CORRUPT_DATA, with zeros for what is missing. */
FOTOQUEL_API ZOLERROR zolbmp_decodeImage(ZOLCRT* crt, ZOLBMP_DECODER* decoder);

/** Copies `rect` of the prefetched picture made of every `step`-th pixel, as far as it lies inside, as ARGB8888 or
 *  AYUV4444. */
FOTOQUEL_API ZOLERROR zolbmp_getRegionScaled(const ZOLBMP_DECODER* decoder, const UTIL_RECT* rect, uint8_t step,
                                             UTIL_COLORMODE mode, uint8_t* dest, uint32_t destStride);

/** Reads a region of a 24-bit file from a stream that can seek, into tight ARGB8888 rows, the top one first.
 *  The picture is that of every `step`-th pixel from the top left, as zolbmp_getRegionScaled copies it, and `rect`
 *  counts its rows in the order of the file; it is first cut to the picture. Resumable.
 *  @return ZOLERR_ENDED_EARLY, with opaque black for what is missing, as a prefetched picture shows it. */
FOTOQUEL_API ZOLERROR zolbmp_decodeRegionScaledClipped(ZOLCRT* crt, ZOLBMP_DECODER* decoder, const UTIL_RECT* rect,
                                                       uint8_t step, uint8_t* dest);

FOTOQUEL_API void zolbmp_getImageDimensions(const ZOLBMP_DECODER* decoder, UTIL_SIZE* size);
/** UTIL_COLORMODE_NONE for bit fields of a layout that has no colour mode; they are still read by their masks. */
FOTOQUEL_API UTIL_COLORMODE zolbmp_getColorMode(const ZOLBMP_DECODER* decoder);
FOTOQUEL_API void zolbmp_getDecoderBpp(const ZOLBMP_DECODER* decoder, uint32_t* bitsPerPixel);

/** 1 when the file stores its top row first. */
FOTOQUEL_API void zolbmp_getFlippedStatus(const ZOLBMP_DECODER* decoder, int* topDown);

FOTOQUEL_API int zolbmp_hasColorMap(const ZOLBMP_DECODER* decoder);

/** A copy of the file's B, G, R(, x) entries, for util_destroyBuffer; NULL without a palette. */
FOTOQUEL_API ZOLERROR zolbmp_getColorMap(const ZOLBMP_DECODER* decoder, UTIL_BUFFER** colorMap);

FOTOQUEL_END_DECLS
