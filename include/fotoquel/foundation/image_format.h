/** @file
 *  The codes of the image file formats. */
#pragma once

#include "fotoquel/foundation/api.h"

FOTOQUEL_BEGIN_DECLS

typedef int32_t ORBA_IMAGEFORMAT;

enum {
  ORBA_IMAGEFORMAT_JPEG = 1,
  ORBA_IMAGEFORMAT_JPS = 2, /**< A stereo JPEG. */
  ORBA_IMAGEFORMAT_PNG = 3,
  ORBA_IMAGEFORMAT_GIF = 4,
  ORBA_IMAGEFORMAT_BMP = 5,
  ORBA_IMAGEFORMAT_WBMP = 6,
  ORBA_IMAGEFORMAT_TIFF = 7,
  ORBA_IMAGEFORMAT_RAW = 8, /**< Pixels in memory. */
  ORBA_IMAGEFORMAT_UNKNOWN = 11
};

FOTOQUEL_END_DECLS
