/** @file
 *  A picture as a set of channels, one a plane. */
#pragma once

#include "fotoquel/foundation/bitmap.h"

FOTOQUEL_BEGIN_DECLS

typedef QXBITMAP QXIMAGECHANNELS;

typedef struct QXIMAGECHANNELS_CHANNEL {
  UTIL_COLORMODE colorMode; /**< The plane's own: Y8, U8 or V8 in a planar picture. */
  int32_t width;
  int32_t height;
  uint32_t scanline;
  uint8_t* data;
} QXIMAGECHANNELS_CHANNEL;

/** Channels that own uninitialised memory. @return the codes of qxbitmap_create. */
FOTOQUEL_API ZOLERROR qximagechannels_create(int32_t width, int32_t height, UTIL_COLORMODE mode,
                                             QXIMAGECHANNELS** channels);

/** Channels over the caller's planes: one record for ARGB8888, AYUV4444, BGRA8888 and RGBA8888, three for YUV422P and
 *  YUV420P. Each must have its plane's mode and size (halves round up), and a scanline that is a multiple of 4. */
FOTOQUEL_API ZOLERROR qximagechannels_createFromImages(int32_t width, int32_t height, UTIL_COLORMODE mode,
                                                       const QXIMAGECHANNELS_CHANNEL* records,
                                                       QXIMAGECHANNELS** channels);

FOTOQUEL_API void qximagechannels_destroy(QXIMAGECHANNELS* channels);

FOTOQUEL_API ZOLERROR qximagechannels_getDims(const QXIMAGECHANNELS* channels, UTIL_SIZE* dims);
FOTOQUEL_API ZOLERROR qximagechannels_getColorMode(const QXIMAGECHANNELS* channels, UTIL_COLORMODE* mode);
FOTOQUEL_API uint32_t qximagechannels_getNumChannels(const QXIMAGECHANNELS* channels);

/** `index` is below 4; a channel that the picture does not have is a record of zeros. */
FOTOQUEL_API ZOLERROR qximagechannels_getChannel(const QXIMAGECHANNELS* channels, uint32_t index,
                                                 QXIMAGECHANNELS_CHANNEL* record);

FOTOQUEL_END_DECLS
