/** @file
 *  Huffman decoding. An invalid code never stops it: it reads as symbol 0 and takes no bits. */
#pragma once

#include "fotoquel/jpeg/dct.h"
#include "fotoquel/jpeg/input_stream.h"

FOTOQUEL_BEGIN_DECLS

typedef struct HUFFMAN_DECODER HUFFMAN_DECODER;

/** All that is needed to decode the blocks (data units) of one frame component. It owns nothing. */
typedef struct ZOLJPEG_COMPONENT {
  INPUTSTREAM* reader;
  HUFFMAN_DECODER* dcDecoder;
  HUFFMAN_DECODER* acDecoder;
  const uint8_t* quantization; /**< In natural order. */
  ZOLJPEG_DEQUANTIZER dequantizer8x8;
  uint16_t dequantizer4x4[ZOLJPEG_CORNER_SIZE];
  uint32_t planeStride; /**< The width of the component's samples in an MCU. */
  uint32_t blocksPerMcu;
  int32_t dcPredictor; /**< Dequantised, and offset by ZOLJPEG_DC_OFFSET. */
} ZOLJPEG_COMPONENT;

/* A decoder for 16 code counts and their symbols. End it with huffman_destroyDecoder and then oslmem_free.
 * ZOLERR_JPEG_BAD_SEGMENT: there are more codes than their lengths allow. */
FOTOQUEL_API ZOLERROR huffman_createDcDecoderHelper(HUFFMAN_DECODER** decoder, const uint8_t* table);
FOTOQUEL_API ZOLERROR huffman_createAcDecoderHelper(HUFFMAN_DECODER** decoder, const uint8_t* table);

/** Lets an AC decoder skip several codes at a time. Repeating it costs nothing. */
FOTOQUEL_API ZOLERROR huffman_createSkipTableFast(HUFFMAN_DECODER* decoder);

/** Frees what the decoder holds, but not the decoder. */
FOTOQUEL_API void huffman_destroyDecoder(HUFFMAN_DECODER* decoder);

/** 1 when every symbol is one of 8-bit JPEG. */
FOTOQUEL_API int huffman_ensuresValidJpegCategoryAndCodeLength(const HUFFMAN_DECODER* decoder, int isAc);

/** Reads one code, and not the magnitude bits that may follow it. */
FOTOQUEL_API uint8_t huffman_decodeSymbol(const HUFFMAN_DECODER* decoder, INPUTSTREAM* reader);

/** Reads a DC difference. */
FOTOQUEL_API int32_t huffman_decodeDC(const HUFFMAN_DECODER* decoder, INPUTSTREAM* reader);

/** Passes over AC codes until the block ends or `positions` coefficients, at most 63, are behind. */
FOTOQUEL_API void huffman_SkipACs(HUFFMAN_DECODER* decoder, INPUTSTREAM* reader, uint32_t positions);

/** Reads the AC codes of a block that begin below zigzag position `limit` into 64 cleared coefficients in natural
 *  order.
 *  @return the zigzag position reached; 64 after an end-of-block code. */
FOTOQUEL_API uint32_t zoljpeg_huffmanDecodeDataUnit32(const ZOLJPEG_COMPONENT* component, int32_t* coefficients,
                                                      uint32_t limit);

/** The same from the start of a block, whose DC difference is passed over in favour of `dc`. The reader ends at the
 *  next block, which it finds by `bitLength`, the coded length of this one, or by decoding when that is 0. */
FOTOQUEL_API void zoljpeg_huffmanDecodeDataUnit(const ZOLJPEG_COMPONENT* component, int16_t* coefficients,
                                                uint32_t limit, uint32_t bitLength, int16_t dc);

FOTOQUEL_END_DECLS
