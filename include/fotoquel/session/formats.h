/** @file
 *  Recognising a picture's format, and making the codec for one. */
#pragma once

#include "fotoquel/codec/decoder.h"
#include "fotoquel/codec/encoder.h"
#include "fotoquel/foundation/file.h"

FOTOQUEL_BEGIN_DECLS

/* By content, which is left unread. A first byte of 0 is taken for WBMP, and JPS for JPEG.
 * Other data, however short, gives ZOLERR_UNSUPPORTED_FORMAT. A stream fed in pieces answers ZOLERR_NEED_MORE_DATA
 * until it holds 16 bytes or has ended. */

FOTOQUEL_API ZOLERROR orba_getImageType(QXSTREAM* stream, ORBA_IMAGEFORMAT* format);
FOTOQUEL_API ZOLERROR orba_getImageTypeFromHdrMem(UTIL_BUFFER* buffer, ORBA_IMAGEFORMAT* format);
FOTOQUEL_API ZOLERROR orba_getImageTypeFromHdrFileHandle(OSLFILE* file, ORBA_IMAGEFORMAT* format);
FOTOQUEL_API ZOLERROR orba_getImageTypeFromHdrFile(const char* path, ORBA_IMAGEFORMAT* format);

/** By the name's ending, in any case: jpg, jpeg, jpe, jfif, mpo, jps, png, gif, bmp, dib, wbmp, tif or
 *  tiff.
 *  @return ZOLERR_UNSUPPORTED_FORMAT */
FOTOQUEL_API ZOLERROR orba_getImageTypeFromExt(const char* name, ORBA_IMAGEFORMAT* format);

/* The same two ways, which succeed with ORBA_IMAGEFORMAT_UNKNOWN for what they do not know. */
FOTOQUEL_API ZOLERROR baseapi_imageFormatFromHeader(QXSTREAM* stream, ORBA_IMAGEFORMAT* format);
FOTOQUEL_API ZOLERROR baseapi_imageFormatFromExtension(const char* name, ORBA_IMAGEFORMAT* format);

FOTOQUEL_API int baseapi_canCreateQXDecoder(ORBA_IMAGEFORMAT format);

/* Both give ZOLERR_UNSUPPORTED_FORMAT for a format without a decoder; the first refuses codes that name no format. */
FOTOQUEL_API ZOLERROR orba_createDecoderFromFormat(QXSTREAM* stream, ORBA_IMAGEFORMAT format, QXDECODER** decoder);
FOTOQUEL_API ZOLERROR baseapi_createQXDecoder(QXSTREAM* stream, ORBA_IMAGEFORMAT format, QXDECODER** decoder);

/** Only ORBA_IMAGEFORMAT_JPEG has one. */
FOTOQUEL_API ZOLERROR orba_createEncoderFromFormat(QXSTREAM* stream, ORBA_IMAGEFORMAT format, QXENCODER** encoder);

FOTOQUEL_END_DECLS
