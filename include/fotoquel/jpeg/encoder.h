/** @file
 *  The baseline JPEG encoder, which is fed a band of pixels at a time.
 *
 *  Create it, give it the default configuration and change what you like; then voskel_beginEncoding,
 *  voskel_addIPLFilterBlock for each band, voskel_endEncoding. When the stream fails one of these three, its code
 *  comes back, and the same call may be repeated: it goes on where it stopped and writes nothing twice. The encoder
 *  keeps that place itself, whatever the code, so their `crt` only travels on to the MCU encoder. */
#pragma once

#include "fotoquel/foundation/bitmap.h"
#include "fotoquel/foundation/resumable.h"
#include "fotoquel/foundation/stream.h"
#include "fotoquel/jpeg/header.h"

FOTOQUEL_BEGIN_DECLS

typedef struct VOSKEL_ENCODER VOSKEL_ENCODER;

/** An encoder that writes to `stream`, which must outlive it. */
FOTOQUEL_API ZOLERROR voskel_createSwEncoder(QXSTREAM* stream, VOSKEL_ENCODER** encoder);
FOTOQUEL_API void voskel_destroyEncoder(VOSKEL_ENCODER* encoder);

/* Settings. They count as they stand at voskel_beginEncoding. */

/** Sets the size, AYUV4444 input, the sampling, the standard Huffman tables and the quality in percent. */
FOTOQUEL_API ZOLERROR voskel_setEncoderDefaultConfig(VOSKEL_ENCODER* encoder, uint32_t width, uint32_t height,
                                                     uint32_t quality, ORBA_COLORSPACING spacing);

/** Each side is 1 to 65535. */
FOTOQUEL_API ZOLERROR voskel_setEncoderDims(VOSKEL_ENCODER* encoder, uint32_t width, uint32_t height);

/** ARGB8888 or AYUV4444 with any sampling, YUV422P with 4:2:2, or YUV420P with 4:2:0. */
FOTOQUEL_API void voskel_setEncoderInputColorMode(VOSKEL_ENCODER* encoder, UTIL_COLORMODE mode);

/** Grey, or three components with factors of 1, 2 or 4 and at most 10 blocks in an MCU. */
FOTOQUEL_API ZOLERROR voskel_setEncoderColorSpacing(VOSKEL_ENCODER* encoder, ORBA_COLORSPACING spacing);
FOTOQUEL_API ORBA_COLORSPACING voskel_getEncoderColorSpacing(const VOSKEL_ENCODER* encoder);

/** The encoder's own header, for the setters of tables and quality. Never destroy it. */
FOTOQUEL_API void voskel_getEncoderHeader(VOSKEL_ENCODER* encoder, ZOLJPEG_HEADER** header);

/* These three blocks stay the caller's and must outlive voskel_beginEncoding. NULL or a length of 0 means none. */

/** Takes the place of the JFIF segment: either an APP1 payload that begins with "Exif", or one complete segment. */
FOTOQUEL_API void voskel_setExifDataBlock(VOSKEL_ENCODER* encoder, const uint8_t* data, uint32_t length);

/** The payload of a second APP1 segment. */
FOTOQUEL_API void voskel_setXmpDataBlock(VOSKEL_ENCODER* encoder, const uint8_t* data, uint32_t length);

/** Complete segments, written as they stand after the others. */
FOTOQUEL_API void voskel_setAuxDataBlock(VOSKEL_ENCODER* encoder, const uint8_t* data, uint32_t length);

/** Adds a copy of `text` as a comment segment.
 *  @return ZOLERR_DOES_NOT_FIT above 65533 bytes. */
FOTOQUEL_API ZOLERROR voskel_addComment(VOSKEL_ENCODER* encoder, const void* text, uint32_t length);

/* Encoding. */

/** Checks the settings and writes the headers.
 *  @return ZOLERR_BAD_ARGUMENT for the size or the sampling, ZOLERR_BAD_COLORMODE for the input mode,
 *          ZOLERR_CORRUPT_DATA for a table that is missing or holds a zero quantiser, ZOLERR_DOES_NOT_FIT for a
 *          block that makes no segment. */
FOTOQUEL_API ZOLERROR voskel_beginEncoding(ZOLCRT* crt, VOSKEL_ENCODER* encoder);

/* In pixels; 0 until encoding has begun. */
FOTOQUEL_API uint32_t voskel_getEncoderMcuWidth(const VOSKEL_ENCODER* encoder);
FOTOQUEL_API uint32_t voskel_getEncoderMcuHeight(const VOSKEL_ENCODER* encoder);

/** Encodes the next band, from left to right and from top to bottom. A band is of the input colour mode, one MCU
 *  high and a whole number of MCUs wide, except at the picture's edges, where the encoder fills it up by reflection.
 *  @return ZOLERR_WRONG_STATE unless encoding has begun and MCUs are missing; ZOLERR_BAD_ARGUMENT for a band of
 *          another colour mode, or one that is narrower or lower than that anywhere else. */
FOTOQUEL_API ZOLERROR voskel_addIPLFilterBlock(ZOLCRT* crt, VOSKEL_ENCODER* encoder, const QXBITMAP* band);

/** Ends the file and flushes the stream.
 *  @return ZOLERR_WRONG_STATE while MCUs are missing. */
FOTOQUEL_API ZOLERROR voskel_endEncoding(ZOLCRT* crt, VOSKEL_ENCODER* encoder);

FOTOQUEL_END_DECLS
