/** @file
 *  Bitmaps: pictures whose planes are addressed one by one. */
#pragma once

#include "fotoquel/foundation/image.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXBITMAP_SLOT {
  uint32_t scanline; /**< Bytes from one row to the next. */
  uint8_t* data;
} QXBITMAP_SLOT;

/** A bitmap either owns one block that holds its planes, or is a view of memory that must outlive it. */
typedef struct QXBITMAP {
  UTIL_COLORMODE colorMode; /**< Always the alias of the mode that was asked for. */
  int32_t width;
  int32_t height;
  QXBITMAP_SLOT planes[UTIL_MAX_PLANES];
  void* ownedData; /**< NULL in a view. */
} QXBITMAP;

typedef struct QXBITMAP_PLANE {
  uint8_t* data;
  int32_t width;
  int32_t height;
  uint32_t scanline;
  UTIL_COLORMODE colorMode;
} QXBITMAP_PLANE;

/* Constructors. Each gives ZOLERR_BAD_COLORMODE for a mode that it cannot represent. */

/** A bitmap that owns uninitialised planes, with every row rounded up to a multiple of 4 bytes. */
FOTOQUEL_API ZOLERROR qxbitmap_create(int32_t width, int32_t height, UTIL_COLORMODE mode, QXBITMAP** bitmap);

/** A view of one plane. A `scanline` of 0 means tight rows. */
FOTOQUEL_API ZOLERROR qxbitmap_createFromData(void* data, int32_t width, int32_t height, uint32_t scanline,
                                              UTIL_COLORMODE mode, QXBITMAP** bitmap);

/** A view of several planes; both arrays hold one unchecked entry a plane. */
FOTOQUEL_API ZOLERROR qxbitmap_createFromDataPlanar(uint8_t* const* planeData, const uint32_t* planeScanlines,
                                                    int32_t width, int32_t height, UTIL_COLORMODE mode,
                                                    QXBITMAP** bitmap);

/** A view of an image. Images in YUV444P, YUV422RP and YUV420MB have none. */
FOTOQUEL_API ZOLERROR qxbitmap_createFromImage(const ZOLIMAGE* image, QXBITMAP** bitmap);

/** A view of another bitmap. */
FOTOQUEL_API ZOLERROR qxbitmaputil_createFromBitmap(const QXBITMAP* source, QXBITMAP** bitmap);

/** A bitmap that owns a copy of a single-plane image. */
FOTOQUEL_API ZOLERROR qxbitmaputil_createFromImageCopy(const ZOLIMAGE* image, QXBITMAP** bitmap);

FOTOQUEL_API void qxbitmap_destroy(QXBITMAP* bitmap);

/* The same views, in a record of the caller's that needs no destroying. */

FOTOQUEL_API ZOLERROR qxbitmaputil_initFromData(void* data, int32_t width, int32_t height, uint32_t scanline,
                                                UTIL_COLORMODE mode, QXBITMAP* bitmap);
FOTOQUEL_API ZOLERROR qxbitmaputil_initFromDataPlanar(uint8_t* const* planeData, const uint32_t* planeScanlines,
                                                      int32_t width, int32_t height, UTIL_COLORMODE mode,
                                                      QXBITMAP* bitmap);
FOTOQUEL_API ZOLERROR qxbitmaputil_initFromImage(const ZOLIMAGE* image, QXBITMAP* bitmap);

/** Points `image` and its existing buffer record at the bitmap's memory, which the image then does not own.
 *  Several planes read back rightly only when they are contiguous and their rows are tight.
 *  @return ZOLERR_FAILED when the result is no valid image. */
FOTOQUEL_API ZOLERROR qxbitmaputil_initImageWithBitmap(const QXBITMAP* bitmap, ZOLIMAGE* image);

/* Queries. They answer 0 or NULL for a plane that does not exist. Each looks the mode up: keep them out of loops. */

FOTOQUEL_API UTIL_COLORMODE qxbitmap_getColorMode(const QXBITMAP* bitmap);
FOTOQUEL_API UTIL_SIZE* qxbitmap_getDims(UTIL_SIZE* dims, const QXBITMAP* bitmap);
FOTOQUEL_API uint32_t qxbitmap_getPlaneCount(const QXBITMAP* bitmap);
FOTOQUEL_API QXBITMAP_PLANE* qxbitmap_getPlane(QXBITMAP_PLANE* plane, const QXBITMAP* bitmap, uint32_t index);

/** The address of a plane's first byte. */
FOTOQUEL_API uint8_t* qxbitmap_getPlaneOffset(const QXBITMAP* bitmap, uint32_t index);

/** The address of a plane's sample (x, y), or of row y when samples are smaller than a byte. */
FOTOQUEL_API uint8_t* qxbitmaputil_getPlaneOffsetAt(const QXBITMAP* bitmap, uint32_t index, int32_t x, int32_t y);

/** The bytes of all planes, row padding included. */
FOTOQUEL_API uint32_t qxbitmaputil_getByteSize(const QXBITMAP* bitmap);

/** The bytes from a plane's first sample to the end of its last. */
FOTOQUEL_API uint32_t qxbitmaputil_getPlaneByteSize(const QXBITMAP* bitmap, uint32_t index);

/** 1 when the size is positive and each plane has data and rows long enough. The mode itself is not checked. */
FOTOQUEL_API int qxbitmaputil_isValidBitmap(const QXBITMAP* bitmap);
FOTOQUEL_API int qxbitmaputil_isValidPlane(const QXBITMAP_PLANE* plane);

/** 1 when layout, size and scanlines agree, whatever the pixels. */
FOTOQUEL_API int qxbitmaputil_isEqual(const QXBITMAP* a, const QXBITMAP* b);

/** 1 when the pixels agree as well; row padding is ignored. */
FOTOQUEL_API int qxbitmaputil_isEqualPixelWise(const QXBITMAP* a, const QXBITMAP* b);

FOTOQUEL_END_DECLS
