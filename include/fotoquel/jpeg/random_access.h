/** @file
 *  The random-access JPEG decoder: any rectangle of a picture, at a cost in proportion to the rectangle's size.
 *
 *  Create it, prepare it (decoding_index.h), then ask for regions in any order. A scale of s means 1 / s and is 1, 2,
 *  4, 8 or a multiple of 16; the picture then measures its size / s, rounded up. */
#pragma once

#include "fotoquel/foundation/bitmap.h"
#include "fotoquel/foundation/stream.h"
#include "fotoquel/jpeg/header.h"

FOTOQUEL_BEGIN_DECLS

typedef struct VOSKEL_DECODER VOSKEL_DECODER;

/** How many coefficients of each block are decoded at the scales 1 and 2. */
enum {
  VOSKEL_DECODEMODE_BEST = 0,   /**< 64 and 25. The default. */
  VOSKEL_DECODEMODE_FAST = 1,   /**< 36 and 14. */
  VOSKEL_DECODEMODE_FASTEST = 2 /**< 21 and 10. */
};

/** The chroma of a 4:2:0 picture at the scales 2, 4 and 8. */
enum {
  VOSKEL_SUBSAMPLING_BEST = 0, /**< One sample for each pixel of an ARGB8888 or AYUV4444 target. */
  VOSKEL_SUBSAMPLING_FAST = 1  /**< One for four pixels. The default. */
};

/** A decoder over a stream that can seek and outlives it. Without a `header` the stream stands at the start of the
 *  file; a header that is given stays the caller's, and must outlive the decoder too unless it is progressive. With
 * `prefetch`, preparation keeps the coded data in memory; without, regions read it from the stream.
 *  @return the parser's code, or ZOLERR_UNSUPPORTED_FORMAT for four components. */
FOTOQUEL_API ZOLERROR voskel_createDecoder(QXSTREAM* stream, ZOLJPEG_HEADER* header, int prefetch,
                                           VOSKEL_DECODER** decoder);
FOTOQUEL_API void voskel_destroyDecoder(VOSKEL_DECODER* decoder);

/* Settings. */

/** Ignores a mode that does not exist. Blocks that are cached stay as they were decoded. */
FOTOQUEL_API void voskel_setDecodeMode(VOSKEL_DECODER* decoder, uint32_t mode);
FOTOQUEL_API ZOLERROR voskel_setSubsamplingMode(VOSKEL_DECODER* decoder, uint32_t mode);

/** Ignored once preparation has started. */
FOTOQUEL_API void voskel_setPrefetchFlag(VOSKEL_DECODER* decoder, int prefetch);

/** Makes the cache hold `mcuCount` decoded blocks (at least 1; only the low 16 bits count). It is emptied unless the
 *  count and the scale are the same as before. After a failure there is no cache, and regions give ZOLERR_NO_MEMORY. */
FOTOQUEL_API ZOLERROR voskel_setCacheSize(VOSKEL_DECODER* decoder, uint32_t mcuCount, uint32_t scale);

/** @return ZOLERR_FAILED while the size of an MCU is not known. */
FOTOQUEL_API ZOLERROR voskel_setCacheSizeInPixels(VOSKEL_DECODER* decoder, uint32_t pixels, uint32_t scale);

/* Queries. */

FOTOQUEL_API void voskel_getDecoderHeader(const VOSKEL_DECODER* decoder, ZOLJPEG_HEADER** header);

/* The pixels across and down an MCU, and its samples. A progressive picture answers 0 until its scans are read. */
FOTOQUEL_API uint32_t voskel_getDecoderMcuWidth(const VOSKEL_DECODER* decoder);
FOTOQUEL_API uint32_t voskel_getDecoderMcuHeight(const VOSKEL_DECODER* decoder);
FOTOQUEL_API uint16_t voskel_getDecoderMcuSize(const VOSKEL_DECODER* decoder);

/* Comments are not zero-terminated. One that does not exist is NULL, of length 0. */
FOTOQUEL_API uint16_t voskel_getNumberOfComments(const VOSKEL_DECODER* decoder);
FOTOQUEL_API const uint8_t* voskel_getComment(const VOSKEL_DECODER* decoder, uint32_t index);
FOTOQUEL_API uint16_t voskel_getCommentLength(const VOSKEL_DECODER* decoder, uint32_t index);

/** The stream position of the first entropy-coded byte. */
FOTOQUEL_API void voskel_getImageDataPosition(const VOSKEL_DECODER* decoder, uint32_t* position);

/** The colour mode of the last region; AYUV4444 at first. */
FOTOQUEL_API void voskel_getDecoderColormode(UTIL_COLORMODE* mode, const VOSKEL_DECODER* decoder);

/* Decoding. Each gives ZOLERR_WRONG_STATE unless the decoder is prepared, and passes on the stream's errors. What a
 * truncated file lacks comes out as the sample value 127. */

/** Decodes a rectangle of the scaled picture to the top left of `target`, which is at least as large. The part of the
 *  rectangle outside the picture is left as it was.
 *  @return ZOLERR_STEP_COLORMODE unless the target is AYUV4444, ARGB8888, BGRA8888, RGBA8888 or, for a 4:2:2 or 4:2:0
 *          picture, YUV422P. */
FOTOQUEL_API ZOLERROR voskel_getRegionScaledClipped(VOSKEL_DECODER* decoder, const UTIL_RECT* rect, uint32_t scale,
                                                    const QXBITMAP* target);

/** Decodes a rectangle inside the scaled picture to tight rows, in the colour mode of the last region.
 *  @return ZOLERR_STEP_COLORMODE when that was YUV422P. */
FOTOQUEL_API ZOLERROR voskel_getRegionScaled(VOSKEL_DECODER* decoder, uint8_t* pixels, const UTIL_RECT* rect,
                                             uint32_t scale);

/** Likewise the block, of the size of one MCU, that shows the `scale` x `scale` MCUs from `mcu` on. MCUs count row by
 *  row; only the low 8 bits of the scale count.
 *  @return ZOLERR_CORRUPT_DATA when the picture has no such MCU. */
FOTOQUEL_API ZOLERROR voskel_getMcuBlockScaled(VOSKEL_DECODER* decoder, uint8_t* pixels, ptrdiff_t stride, uint32_t mcu,
                                               uint32_t scale);

FOTOQUEL_END_DECLS
