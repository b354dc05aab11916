/** @file
 *  Canonical Huffman codes for writing, and the code lengths that suit a set of frequencies.
 *
 *  A JPEG table is given as 16 counts, of the codes of 1 to 16 bits, and the symbols in the order of their codes. */
#pragma once

#include "fotoquel/jpeg/bit_writer.h"

FOTOQUEL_BEGIN_DECLS

/** Both arrays are indexed by symbol, and owned. */
typedef struct HUFFMAN_ENCODER {
  uint8_t* lengths; /**< 0 for a symbol without a code. */
  uint16_t* codes;
} HUFFMAN_ENCODER;

typedef struct HUFFMAN_PAIR {
  uint32_t frequency;
  uint32_t symbol;
} HUFFMAN_PAIR;

/** Builds the codes of the symbols below `capacity`.
 *  @return ZOLERR_CORRUPT_DATA when the table holds another. */
FOTOQUEL_API ZOLERROR huffman_initEncoder(HUFFMAN_ENCODER* encoder, const uint8_t* counts, const uint8_t* symbols,
                                          uint32_t capacity);

/** The same in a new record, which the caller frees with oslmem_free after huffman_destroyEncoder. */
FOTOQUEL_API ZOLERROR huffman_createEncoder(const uint8_t* counts, const uint8_t* symbols, uint32_t capacity,
                                            HUFFMAN_ENCODER** encoder);

/** Frees and clears the arrays, but not the record. */
FOTOQUEL_API void huffman_destroyEncoder(HUFFMAN_ENCODER* encoder);

/** Writes a symbol's code and returns its length. */
FOTOQUEL_API uint32_t huffman_encodeSymbol(const HUFFMAN_ENCODER* encoder, OUTPUT_BITSTREAM* writer, uint32_t symbol);

/** Writes a symbol's code without stuffing. */
FOTOQUEL_API void huffman_encodeSymbolWithoutEscape(const HUFFMAN_ENCODER* encoder, OUTPUT_BITSTREAM* writer,
                                                    uint32_t symbol);

/** The lengths of a code of minimum redundancy; 0 for a frequency of 0. They may exceed the 16 bits of JPEG. */
FOTOQUEL_API ZOLERROR huffman_createCodeLengths(const uint32_t* frequencies, uint8_t* lengths, uint32_t symbolCount);

/* These two take up to 256 symbols, of lengths up to 16. Within a length, codes rise with the symbol. */
FOTOQUEL_API ZOLERROR huffman_createEncoderFromCodeLengths(HUFFMAN_ENCODER* encoder, const uint8_t* lengths,
                                                           uint32_t symbolCount);
FOTOQUEL_API ZOLERROR huffman_createTablesFromCodeLengths(const uint8_t* lengths, uint8_t* counts, uint8_t* symbols,
                                                          uint32_t symbolCount);

/** Sorts by rising frequency, and equal frequencies by symbol. */
FOTOQUEL_API void huffman_sortPairs(HUFFMAN_PAIR* pairs, uint32_t count);

FOTOQUEL_END_DECLS
