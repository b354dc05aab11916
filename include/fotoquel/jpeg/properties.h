/** @file
 *  What can be told about a JPEG without decoding it. */
#pragma once

#include "fotoquel/foundation/color_mode.h"
#include "fotoquel/foundation/geometry.h"
#include "fotoquel/foundation/image_format.h"
#include "fotoquel/jpeg/header.h"

FOTOQUEL_BEGIN_DECLS

/** What every image format tells about a picture. */
typedef struct QXIMAGEPROPERTY_STANDARD {
  ORBA_IMAGEFORMAT format;
  UTIL_COLORMODE colorMode;
  uint32_t bitsPerPixel;
  uint32_t hasAlpha;
  uint32_t interlaced;
} QXIMAGEPROPERTY_STANDARD;

/** The caller owns both arrays (oslmem_free) and their buffers (util_destroyBuffer). An absent table has size 0. */
typedef struct QXIMAGEPROPERTY_JPEG {
  ORBA_COLORSPACING colorSpacing;
  uint32_t progressive;
  uint32_t huffmanTableCount;
  UTIL_BUFFER** huffmanTables; /**< DC tables 0 to 2, then AC tables 0 to 2. */
  uint32_t quantizationTableCount;
  UTIL_BUFFER** quantizationTables; /**< Tables 0 to 2, in natural order. */
  uint32_t stereo;                  /**< There is a JPS segment. Without one the views lie side by side. */
  uint32_t twoViews;
  UTIL_RECT leftView; /**< The second view of a pair may reach one pixel beyond the picture. */
  UTIL_RECT rightView;
  uint32_t interleaved; /**< The views take the rows in turn. */
  uint32_t anaglyph;
  uint32_t anaglyphLeftFirst;
  uint32_t halfHeight;
  uint32_t halfWidth;
  uint32_t hasMpf;
} QXIMAGEPROPERTY_JPEG;

FOTOQUEL_API ZOLERROR zoljpeg_getStandardProperties(const ZOLJPEG_HEADER* header, QXIMAGEPROPERTY_STANDARD* properties);

/** A failure leaves nothing to free.
 *  @return ZOLERR_UNSUPPORTED_FORMAT for an unknown JPS layout. */
FOTOQUEL_API ZOLERROR zoljpeg_getJpegProperties(const ZOLJPEG_HEADER* header, QXIMAGEPROPERTY_JPEG* properties);

/** Looks at three bytes, and consumes none. */
FOTOQUEL_API ZOLERROR zoljpeg_checkIfJpeg(QXSTREAM* stream, int* isJpeg);

/** The offset in a file of the first byte after the first scan header.
 *  @return ZOLERR_JPEG_NO_SOI, ZOLERR_CORRUPT_DATA or a file code. */
FOTOQUEL_API ZOLERROR zoljpeg_getImageDataOffset(const char* path, uint32_t* offset);

/** Unlike the above, the offset of the first scan header's length field. */
FOTOQUEL_API ZOLERROR zoljpeg_getImageDataOffsetFromBuffer(const UTIL_BUFFER* buffer, uint32_t* offset);

/** The length of the JPEG that the buffer begins with, through its end-of-image marker.
 *  @return ZOLERR_JPEG_NO_SOI; ZOLERR_CORRUPT_DATA for less than 10 bytes; ZOLERR_JPEG_TRUNCATED when the buffer ends
 *          before the first scan and ZOLERR_JPEG_SIZE_UNKNOWN when it ends later. */
FOTOQUEL_API ZOLERROR zoljpeg_getJpegFileSize(const UTIL_BUFFER* buffer, uint32_t* size);

FOTOQUEL_END_DECLS
