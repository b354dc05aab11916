/** @file
 *  The standard JPEG tables, putting tables into a header, and writing a header out. */
#pragma once

#include "fotoquel/jpeg/header.h"

FOTOQUEL_BEGIN_DECLS

enum { ZOLJPEG_STANDARD_DC_SIZE = 28, ZOLJPEG_STANDARD_AC_SIZE = 178, ZOLJPEG_ZIGZAG_SIZE = 80 };

/* The Huffman tables of ITU-T T.81, Annex K. */
FOTOQUEL_API extern const uint8_t huffman_dc_luminance[ZOLJPEG_STANDARD_DC_SIZE];
FOTOQUEL_API extern const uint8_t huffman_ac_luminance[ZOLJPEG_STANDARD_AC_SIZE];
FOTOQUEL_API extern const uint8_t huffman_dc_chrominance[ZOLJPEG_STANDARD_DC_SIZE];
FOTOQUEL_API extern const uint8_t huffman_ac_chrominance[ZOLJPEG_STANDARD_AC_SIZE];

/* From natural index to zigzag position, and back. Eight entries of 63 and eight of 0 follow the 64, so that a run
 * which overshoots the block stays inside the table. */
FOTOQUEL_API extern const uint8_t zigzagOrder[ZOLJPEG_ZIGZAG_SIZE];
FOTOQUEL_API extern const uint8_t deZigzagOrder[ZOLJPEG_ZIGZAG_SIZE];

/** Replaces all Huffman tables by the standard ones: 0 for the first component, 1 for the next two. A failure leaves
 *  the header with none. */
FOTOQUEL_API ZOLERROR zoljpeg_setDefaultHuffmanTables(ZOLJPEG_HEADER* header);

/** Stores a copy of 16 code counts and their symbols. A failure keeps the old table.
 *  @return ZOLERR_CORRUPT_DATA for a symbol that 8-bit JPEG does not have; ZOLERR_JPEG_BAD_SEGMENT for a repeated
 *          symbol or more codes than their lengths allow. */
FOTOQUEL_API ZOLERROR zoljpeg_setHuffmanTable(ZOLJPEG_HUFFMANTABLES* tables, const uint8_t* table, uint32_t id,
                                              int isAc);

/** Stores a copy of 64 entries in natural order. A failure keeps the old table.
 *  @return ZOLERR_CORRUPT_DATA when an entry is 0. */
FOTOQUEL_API ZOLERROR zoljpeg_setQuantizationTable(ZOLJPEG_HEADER* header, const uint8_t* table, uint32_t id);

/** Sets quantisation tables 0 and 1 for a quality of 1 to 100. At 50 they are those of Annex K. */
FOTOQUEL_API ZOLERROR zoljpeg_setEncoderQuality(ZOLJPEG_HEADER* header, uint32_t quality);

/** Estimates the quality that the quantisation tables were made for; 0 when there are none. */
FOTOQUEL_API uint32_t zoljpeg_getDecoderQuality(const ZOLJPEG_HEADER* header);

/** Copies size, sampling, tables and selectors. The Exif block is only borrowed: `decoder` must outlive its use. */
FOTOQUEL_API ZOLERROR zoljpeg_cloneEncoderHeadersFromDecoder(ZOLJPEG_HEADER* encoder, const ZOLJPEG_HEADER* decoder);

/** Writes a baseline header, from the start of the image through the scan header. `xmp` is the payload of an APP1
 *  segment and `extra` holds complete segments; either may be NULL. An Exif block that does not begin with "Exif"
 *  must be a complete segment.
 *  @return ZOLERR_NOT_SUPPORTED for four components; ZOLERR_DOES_NOT_FIT for a block that is no segment or too long
 *          for one; or the stream's code. */
FOTOQUEL_API ZOLERROR zoljpeg_outputHeader(QXSTREAM* stream, ZOLJPEG_HEADER* header, const UTIL_BUFFER* xmp,
                                           const UTIL_BUFFER* extra);

FOTOQUEL_END_DECLS
