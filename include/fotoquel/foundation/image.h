/** @file
 *  Images: all pixels of a picture in one buffer. */
#pragma once

#include "fotoquel/foundation/buffer.h"
#include "fotoquel/foundation/color_mode.h"

FOTOQUEL_BEGIN_DECLS

/** The one size limit of the library, in pixels a side: every image, every picture that a session opens or a decoder
 *  reads, and every render, screen and crop are 1 to this many pixels a side, so that a picture that opens can be
 *  rendered at its own size. A larger picture in a file is refused with ZOLERR_BAD_SIZE, a larger size that a caller
 *  passes with ZOLERR_BAD_ARGUMENT. */
enum { ZOLIMAGE_MAX_SIDE = 16384 };

/** In a single-plane mode, row y starts at byte y * scanline. In a multi-plane mode the planes follow one another
 *  with tight rows, and the scanline is only a figure such that height * scanline covers them. */
typedef struct ZOLIMAGE {
  UTIL_BUFFER* buffer; /**< Owned by the image. */
  int32_t width;
  int32_t height;
  uint32_t scanline;
  UTIL_COLORMODE colorMode;
  uint32_t* maskColorArgb; /**< The colour that a COLOR1 mask paints, in each working format; else NULL. */
  uint32_t* maskColorAyuv;
} ZOLIMAGE;

/** Creates an image. It adopts `buffer`, unchecked and only on success; NULL allocates uninitialised pixels.
 *  A `scanline` of 0 asks for the smallest multiple of 4; UTIL_COLORMODE_NONE needs one from 1 to 65536.
 *  @return ZOLERR_BAD_COLORMODE for an invalid mode. */
FOTOQUEL_API ZOLERROR util_createImage(UTIL_BUFFER* buffer, int32_t width, int32_t height, uint32_t scanline,
                                       UTIL_COLORMODE mode, ZOLIMAGE** image);
FOTOQUEL_API void util_destroyImage(ZOLIMAGE* image);

/** Like util_createImage, but stores its arguments as they are and makes no mask colours. */
FOTOQUEL_API ZOLERROR zolimage_create(UTIL_BUFFER* buffer, int32_t width, int32_t height, uint32_t scanline,
                                      UTIL_COLORMODE mode, ZOLIMAGE** image);

/** Destroys an image made by zolimage_create. */
FOTOQUEL_API void zolimage_destroy(ZOLIMAGE* image);

/** 1 when the size is in range, the mode is valid or NONE, and the buffer holds every row and plane. */
FOTOQUEL_API int util_isValidImage(const ZOLIMAGE* image);
FOTOQUEL_API int util_isValidImageDims(int32_t width, int32_t height);

/** The bytes of one row, by the mode's average bits a pixel; 0 for a bad mode or width. */
FOTOQUEL_API uint32_t util_getSimpleScanline(UTIL_COLORMODE mode, int32_t width);

/** The fewest bytes that hold an image; 0 for a bad mode or size. */
FOTOQUEL_API uint32_t util_calcMinimumByteSize(int32_t width, int32_t height, UTIL_COLORMODE mode);

FOTOQUEL_END_DECLS
