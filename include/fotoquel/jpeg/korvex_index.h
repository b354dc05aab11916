/** @file
 *  The Korvex compressed index: the coded lengths of a baseline picture's blocks, small enough to be stored with it.
 *
 *  It is made from tags: for each block in the order of the scan, its length in bits as a little-endian 16-bit number,
 *  counting stuffed bytes but neither restart markers nor their padding. Lengths below a threshold are mostly left
 *  out, as such blocks are quick to decode; with a threshold of 0 all are kept. */
#pragma once

#include "fotoquel/foundation/geometry.h"
#include "fotoquel/foundation/stream.h"
#include "fotoquel/jpeg/header.h"

FOTOQUEL_BEGIN_DECLS

/** Compresses the tags of the file at the stream's position, for voskel_setCompressedIndex. The caller frees
 *  `index->data` with oslmem_free. `size` and `adler`, the Adler-32 of the first 1024 bytes of coded data, identify
 *  the picture.
 *  @return ZOLERR_BAD_ARGUMENT unless the picture is baseline, more than two MCUs wide and high, grey or with one
 *          block of each chroma to 1, 2 or 4 of luma, and has complete DC tables and enough tags, none more than 2047
 *          from the one before; ZOLERR_END_OF_STREAM when fewer than 1024 bytes follow the headers. */
FOTOQUEL_API ZOLERROR voskel_compressKorvexIndex(QXSTREAM* stream, const UTIL_BUFFER* tags, uint32_t threshold,
                                                 UTIL_BUFFER* index, uint32_t* checkValue, UTIL_SIZE* size,
                                                 uint32_t* adler);

/** 1 when the DC table of every component, in whose codes the index is written, has all 12. */
FOTOQUEL_API int voskelCanCompressIndex(const ZOLJPEG_HEADER* header);

FOTOQUEL_END_DECLS
