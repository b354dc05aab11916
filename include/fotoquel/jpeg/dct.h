/** @file
 *  The inverse discrete cosine transforms of JPEG, in fixed point. Coefficients are 64 values in natural order. */
#pragma once

#include "fotoquel/jpeg/header.h"

FOTOQUEL_BEGIN_DECLS

enum {
  /** The 8 x 8 and 4 x 4 inverses take coefficient 0 dequantised and raised by this: the level shift of 128 and half
   *  a level for rounding, both in eighths. */
  ZOLJPEG_DC_OFFSET = 1028,
  ZOLJPEG_CORNER_SIZE = 16
};

/** A quantisation table as the decoders' 8 x 8 inverse uses it: column by column, each multiplier in two parts. */
typedef struct ZOLJPEG_DEQUANTIZER {
  int16_t limit[ZOLJPEG_BLOCK_SIZE]; /**< The largest coefficient whose product fits 16 bits. */
  int16_t whole[ZOLJPEG_BLOCK_SIZE];
  int16_t fraction[ZOLJPEG_BLOCK_SIZE]; /**< In 65536ths. */
} ZOLJPEG_DEQUANTIZER;

/* Fold the scale factors of an inverse transform into a quantisation table, giving 64 or 16 transposed entries. */
FOTOQUEL_API void zoljpeg_preMultChenQuantization(const uint8_t* quantization, uint16_t* table);
FOTOQUEL_API void zoljpeg_preMultChen4x4(const uint8_t* quantization, uint16_t* table);

/* Inverses at full and half size, with the tables made above. They use the low 16 bits of each coefficient. */
FOTOQUEL_API void zoljpeg_idct8x8(const int32_t* coefficients, const uint16_t* table, uint8_t* pixels,
                                  ptrdiff_t stride);
FOTOQUEL_API void zoljpeg_idct4x4(const int32_t* coefficients, const uint16_t* table, uint8_t* pixels,
                                  ptrdiff_t stride);

/** The inverse at quarter size. It dequantises coefficient 0 like the others, and adds no level shift. */
FOTOQUEL_API void zoljpeg_idct2x2(const int32_t* coefficients, const uint8_t* quantization, uint8_t* pixels,
                                  ptrdiff_t stride);

FOTOQUEL_END_DECLS
