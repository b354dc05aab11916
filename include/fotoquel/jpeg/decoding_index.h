/** @file
 *  Preparing the random-access decoder: building the index that says where each MCU's coded data lies, and each
 *  block's DC level and coded length. A progressive picture is transcoded to baseline, in memory, on the way.
 *
 *  The lengths come from decoding the scan; or faster from a compressed index (korvex_index.h); or, before both, from
 *  a stream of tags, one little-endian 16-bit length in bits for each block. A file that is cut short gives
 *  ZOLERR_ENDED_EARLY, and the decoder is prepared all the same. */
#pragma once

#include "fotoquel/jpeg/huffman_decoder.h"
#include "fotoquel/jpeg/random_access.h"

FOTOQUEL_BEGIN_DECLS

FOTOQUEL_API int voskel_isDecoderPrepared(const VOSKEL_DECODER* decoder);

/** Prepares in one call, or finishes what the steps have begun. `tags` may be NULL.
 *  @return ZOLERR_CORRUPT_DATA for more than 16 blocks in an MCU or lengths that leave the data, ZOLERR_DOES_NOT_FIT
 *          for tags or a compressed index of another picture, ZOLERR_WRONG_STATE after an abort or a failed step. */
FOTOQUEL_API ZOLERROR voskel_prepareDecoder(VOSKEL_DECODER* decoder, QXSTREAM* tags);

/** Begins to prepare in steps.
 *  @return ZOLERR_UNSUPPORTED_FORMAT for a file with more than three comments. */
FOTOQUEL_API ZOLERROR voskel_startPrepareDecoder(VOSKEL_DECODER* decoder);

/** One step, always with the same `tags`.
 *  @return ZOLERR_OK while more follow, then ZOLERR_FINISHED or ZOLERR_ENDED_EARLY. Abort after any other error. */
FOTOQUEL_API ZOLERROR voskel_iterPrepareDecoder(VOSKEL_DECODER* decoder, QXSTREAM* tags);

/** About how many steps there are. */
FOTOQUEL_API uint32_t voskel_getPrepareDecoderIterCount(const VOSKEL_DECODER* decoder);

/** Ends the steps for good, and seeks the stream to where it stood when the decoder was created. */
FOTOQUEL_API void voskel_abortPrepareDecoder(VOSKEL_DECODER* decoder);

/** Offers a compressed index, which is not copied and must outlive the preparation. An empty one is ignored. */
FOTOQUEL_API void voskel_setCompressedIndex(VOSKEL_DECODER* decoder, const UTIL_BUFFER* index, uint32_t checkValue);

/** Records the index of a prepared baseline picture again, without tags. A failure leaves the decoder unprepared. */
FOTOQUEL_API ZOLERROR voskelRebuildIndex(VOSKEL_DECODER* decoder);

/** One step of transcoding a progressive picture; repeat it after ZOLERR_NEED_MORE_DATA.
 *  @return ZOLERR_OK while more follow, then ZOLERR_FINISHED or ZOLERR_ENDED_EARLY; ZOLERR_CORRUPT_DATA for damaged
 *          scans, or coefficients that baseline JPEG cannot hold. */
FOTOQUEL_API ZOLERROR voskel_progressiveIterateTranscode(VOSKEL_DECODER* decoder);

/** All the steps that remain; none for a baseline picture. The stream's errors come back as ZOLERR_BAD_SIZE. */
FOTOQUEL_API ZOLERROR voskel_progressiveTranscode(VOSKEL_DECODER* decoder);

/* The full index spares another decoder of the same file its preparation, at the price of DC levels of 8 bits. Both
 * calls give ZOLERR_NOT_SUPPORTED for a progressive picture. */

/** Prepares the decoder if need be. The caller frees `index->data` with oslmem_free.
 *  @return ZOLERR_ENDED_EARLY for a file that is cut short; ZOLERR_DOES_NOT_FIT for an index that voskel_setFullIndex
 *          would refuse, as that of a file whose headers exceed 9000 bytes. */
FOTOQUEL_API ZOLERROR voskel_getFullIndex(VOSKEL_DECODER* decoder, UTIL_BUFFER* index);

/** Copies the index in.
 *  @return ZOLERR_CORRUPT_DATA when it is malformed or the file's headers exceed 9000 bytes, ZOLERR_WRONG_STATE once
 *          preparation has started. */
FOTOQUEL_API ZOLERROR voskel_setFullIndex(VOSKEL_DECODER* decoder, const UTIL_BUFFER* index);

/* Moving through the coded data of a prepared decoder. Bit positions count stuffed bytes. */

/** The record of a component, which holds the decoder's bit reader; NULL when there is none. */
FOTOQUEL_API ZOLJPEG_COMPONENT* voskel_getDecoderComponent(VOSKEL_DECODER* decoder, uint32_t component);

/** Puts the bit reader at the start of an MCU.
 *  @return ZOLERR_CORRUPT_DATA when the picture has no such MCU, ZOLERR_FAILED when the index lacks it. */
FOTOQUEL_API ZOLERROR voskel_seekToMcu(VOSKEL_DECODER* decoder, uint32_t mcu);

/** Puts the reader behind the block at bit `position` and returns that place. A `length` of 0 is found by decoding. */
FOTOQUEL_API int32_t voskel_seekToNextDataUnit(const ZOLJPEG_COMPONENT* component, int32_t position, int32_t length);

/** Passes over the block at the reader and returns its length in bits. */
FOTOQUEL_API int32_t voskel_skipDataUnit(INPUTSTREAM* reader, const ZOLJPEG_COMPONENT* component);

/** Passes over the DC difference of the block at the component's reader. */
FOTOQUEL_API void voskel_skipDcCoeff(const ZOLJPEG_COMPONENT* component);

FOTOQUEL_END_DECLS
