/** @file
 *  The stages of the JPEG encoder, for callers that bring single MCUs, coefficients or an entropy coder of their own.
 */
#pragma once

#include "fotoquel/jpeg/encoder.h"
#include "fotoquel/jpeg/huffman_encoder.h"

FOTOQUEL_BEGIN_DECLS

/* The MCU encoder turns samples into entropy-coded data. */

typedef struct VOSKEL_MCUENCODER_OPS {
  /** Called when the headers are written. */
  ZOLERROR (*init)(void* state, QXSTREAM* stream, VOSKEL_ENCODER* encoder);
  /** Encodes `count` MCUs. Those of 4:2:0, 4:2:2 and 4:4:4 lie side by side in three planes; the others follow one
   *  another at `luma`, each with its planes in a row. */
  ZOLERROR (*encodeMcus)(void* state, const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, uint32_t count);
  /** Pads the last byte, writes the end-of-image marker and flushes. */
  ZOLERROR (*finish)(void* state, ZOLCRT* crt);
  void (*destroy)(void* state);
} VOSKEL_MCUENCODER_OPS;

/** The record is an oslmem block. */
typedef struct VOSKEL_MCUENCODER {
  void* state;
  VOSKEL_MCUENCODER_OPS ops;
} VOSKEL_MCUENCODER;

FOTOQUEL_API extern const VOSKEL_MCUENCODER_OPS voskelSwMcuEncoderInterface;

FOTOQUEL_API ZOLERROR voskel_createSwMcuEncoder(VOSKEL_MCUENCODER** mcuEncoder);
FOTOQUEL_API void voskel_destroyMcuEncoder(VOSKEL_MCUENCODER* mcuEncoder);

/** On success the encoder owns `mcuEncoder`. */
FOTOQUEL_API ZOLERROR voskel_createEncoder(QXSTREAM* stream, VOSKEL_MCUENCODER* mcuEncoder, VOSKEL_ENCODER** encoder);

/** The checks and the set-up of voskel_beginEncoding; writes nothing. */
FOTOQUEL_API ZOLERROR voskel_initEncoder(VOSKEL_ENCODER* encoder);

/* Single MCUs, in place of bands. */

/** Encodes one whole MCU of pixels of the input colour mode, which must be ARGB8888 or AYUV4444. */
FOTOQUEL_API ZOLERROR voskel_addMcuBlock(ZOLCRT* crt, VOSKEL_ENCODER* encoder, const uint8_t* pixels,
                                         ptrdiff_t rowBytes);

/** Encodes one whole MCU of ARGB8888 pixels, whatever the input colour mode. */
FOTOQUEL_API ZOLERROR voskel_addMcuBlockArgb(ZOLCRT* crt, VOSKEL_ENCODER* encoder, const uint8_t* pixels,
                                             ptrdiff_t rowBytes);

/** Where the plane of each component starts among the samples of one MCU. */
FOTOQUEL_API void voskel_getComponentOffsets(const VOSKEL_ENCODER* encoder, uint32_t offsets[3]);

/* Single blocks. They go to the encoder's bit writer, which must have room. AC coefficients are clamped to +-1023 and
 * DC differences to +-2047. */

/** The tables and the DC predictor of one component. */
typedef struct VOSKEL_CODINGSTATE VOSKEL_CODINGSTATE;

/** NULL for a component that the set-up did not make. */
FOTOQUEL_API VOSKEL_CODINGSTATE* voskel_getCodingState(VOSKEL_ENCODER* encoder, uint32_t component);

/** Transforms, quantises and codes 8 x 8 samples of the component's plane of one MCU. */
FOTOQUEL_API void voskelEncodeDataUnit(VOSKEL_ENCODER* encoder, VOSKEL_CODINGSTATE* state, const uint8_t* samples);

/* 64 quantised coefficients in natural order. */
FOTOQUEL_API void voskel_huffmanEncodeDataUnit16(VOSKEL_ENCODER* encoder, VOSKEL_CODINGSTATE* state,
                                                 const int16_t* coefficients);
FOTOQUEL_API void voskel_huffmanEncodeDataUnit(VOSKEL_ENCODER* encoder, VOSKEL_CODINGSTATE* state,
                                               const int32_t* coefficients);

/** 64 quantised coefficients that are in zigzag order already. */
FOTOQUEL_API void voskel_huffmanEncodeDataUnitNonZigZag(VOSKEL_ENCODER* encoder, VOSKEL_CODINGSTATE* state,
                                                        const int32_t* coefficients);

/** Writes the symbol of `value` after `run` zeros, and the value's magnitude bits. */
FOTOQUEL_API void voskel_outputCoefficient(const HUFFMAN_ENCODER* codes, OUTPUT_BITSTREAM* writer, int32_t value,
                                           uint32_t run);

/** Another name of voskel_outputCoefficient. */
FOTOQUEL_API void voskel_otuputCoeffiecient(const HUFFMAN_ENCODER* codes, OUTPUT_BITSTREAM* writer, int32_t value,
                                            uint32_t run);

/** The number of significant bits among the low 16 of `magnitude`. */
FOTOQUEL_API uint32_t voskelGetHuffmanCategory(uint32_t magnitude);

/** Gives every baseline symbol that a table of the header lacks a code.
 *  @return ZOLERR_JPEG_HUFFMAN_TABLES when no codes are free, or a table holds a symbol that is not baseline. */
FOTOQUEL_API ZOLERROR voskel_completeHuffmanTables(ZOLJPEG_HEADER* header);

/** What takes each output of the forward transform to its true size, in units of 2^-16; natural order. */
FOTOQUEL_API extern const uint16_t binDCTCoeffs[64];

/** The forward transform of 8 x 8 samples. Output 8v + u is multiplied by `multipliers[8u + v]` / 32768 and rounded;
 *  a multiplier of binDCTCoeffs / 2q, which must not exceed 32767, quantises by q. */
FOTOQUEL_API void zoljpeg_fdct8x8(const uint8_t* samples, const uint16_t* multipliers, int16_t* coefficients,
                                  ptrdiff_t stride);

FOTOQUEL_END_DECLS
