/** @file
 *  Colour modes and the geometry of their planes. */
#pragma once

#include "fotoquel/foundation/geometry.h"

FOTOQUEL_BEGIN_DECLS

/** Names a pixel layout. Codes from 2 to 65534 other than 8448 are valid; those not listed below have no geometry. */
typedef int32_t UTIL_COLORMODE;

enum {
  UTIL_COLORMODE_NONE = 0,     /**< Invalid; in an image it marks a plain byte raster. */
  UTIL_COLORMODE_ARGB8888 = 4, /**< A working format of rendering: bytes A, R, G, B. */
  UTIL_COLORMODE_RGB888 = 8,
  UTIL_COLORMODE_RGB161616 = 9,
  UTIL_COLORMODE_RGB444 = 16,
  UTIL_COLORMODE_RGB15 = 17,
  UTIL_COLORMODE_RGB565 = 32,
  UTIL_COLORMODE_RGB565_DITHERING = 33, /**< RGB565, written with error diffusion. */
  UTIL_COLORMODE_ARGB8565 = 34,
  UTIL_COLORMODE_RGB565_FD = 35, /**< RGB565, written with an ordered dither. */
  UTIL_COLORMODE_RGBA5658 = 36,
  UTIL_COLORMODE_AYUV4444 = 64, /**< A working format of rendering: bytes A, Y, Cb, Cr. */
  UTIL_COLORMODE_BGR888 = 128,
  UTIL_COLORMODE_BGRA8888 = 256,
  UTIL_COLORMODE_GRAY1 = 512,
  UTIL_COLORMODE_GRAY2 = 1024,
  UTIL_COLORMODE_GRAY4 = 2048,
  UTIL_COLORMODE_GRAY8 = 4096,
  UTIL_COLORMODE_COLOR256 = 4097,
  UTIL_COLORMODE_GRAYALPHA88 = 4098,
  UTIL_COLORMODE_GRAY16 = 4099,
  UTIL_COLORMODE_RGBA8888 = 4100,
  UTIL_COLORMODE_GRAYALPHA1616 = 4101,
  UTIL_COLORMODE_RGBA16161616 = 4102,
  UTIL_COLORMODE_COLOR1 = 4103,
  UTIL_COLORMODE_RGB32 = 4104,
  UTIL_COLORMODE_BGR444 = 4352,
  UTIL_COLORMODE_BGR15 = 4353,
  UTIL_COLORMODE_BGR565G0 = 4368,
  UTIL_COLORMODE_RGB666 = 4369,
  UTIL_COLORMODE_RGB3553 = 4370,
  UTIL_COLORMODE_A8R8G8B8 = 4372,
  UTIL_COLORMODE_YUV422P = 4376,
  UTIL_COLORMODE_YUV422_VY2UY1 = 4377,
  UTIL_COLORMODE_YUV420SP = 4378,
  UTIL_COLORMODE_YUV420SP32 = 4379, /**< YUV420SP with rows of a multiple of 4 bytes. */
  UTIL_COLORMODE_YVU420SP = 4380,   /**< What the camera delivers. */
  UTIL_COLORMODE_YUV422SP = 4381,
  UTIL_COLORMODE_YVU422SP = 4382,
  UTIL_COLORMODE_YUV420P = 4383,
  UTIL_COLORMODE_ABGR8888 = 4384,
  UTIL_COLORMODE_YUV444P = 4385,
  UTIL_COLORMODE_YUV422RP = 4386, /**< Chroma at full width and half height. */
  UTIL_COLORMODE_YUV420MB = 4388, /**< Tiled in macroblocks. */
  UTIL_COLORMODE_YUV422_UY1VY2 = 4480,
  UTIL_COLORMODE_BGR565 = 5120,
  UTIL_COLORMODE_BGR565_DITHERING = 5121, /**< BGR565, written with error diffusion. */
  UTIL_COLORMODE_RGB565G0 = 6144,
  UTIL_COLORMODE_COLOR2 = 8192,
  UTIL_COLORMODE_YUV888 = 8193,
  UTIL_COLORMODE_RGB666_G4B4R6G2Z6B2Z8 = 8194,
  UTIL_COLORMODE_RGB32_2 = 8196,
  UTIL_COLORMODE_ARGB6666 = 8200,
  UTIL_COLORMODE_GBRGAR264462 = 8201,
  UTIL_COLORMODE_BGRA6666 = 8208,
  UTIL_COLORMODE_GRBG3553 = 8224,
  UTIL_COLORMODE_GBRG3553 = 8256,
  UTIL_COLORMODE_YUV422_Y1UY2V = 8288,
  UTIL_COLORMODE_YUV422_Y1Y2UV = 8320,
  UTIL_COLORMODE_OTHER_YUV = 8448, /**< Invalid; marks a decoded band whose sampling has no colour mode. */
  UTIL_COLORMODE_Y8 = 8449,
  UTIL_COLORMODE_U8 = 8450,
  UTIL_COLORMODE_V8 = 8451,
  UTIL_COLORMODE_UV88 = 8452,
  UTIL_COLORMODE_VU88 = 8453,
  UTIL_COLORMODE_COLOR4 = 16384,
  UTIL_COLORMODE_COLOR16 = 32768
};

/** The resolution of chroma relative to luma. */
typedef int32_t UTIL_SUBSAMPLING;

enum {
  UTIL_SUBSAMPLING_UNDEFINED = -1,
  UTIL_SUBSAMPLING_NONE = 0,
  UTIL_SUBSAMPLING_420 = 1, /**< Half width, half height. */
  UTIL_SUBSAMPLING_422 = 2, /**< Half width. */
  UTIL_SUBSAMPLING_444 = 3, /**< Three full planes. */
  UTIL_SUBSAMPLING_440 = 4  /**< Half height. */
};

enum { UTIL_MAX_PLANES = 4 };

/** Gives the size of a plane from the size of its image. */
typedef void (*UTIL_PLANEDIMS_FUNC)(UTIL_SIZE* plane, int32_t width, int32_t height);

typedef struct UTIL_PLANE_DESC {
  uint32_t bits; /**< Of one sample; a pair of interleaved chroma values is one sample. */
  UTIL_COLORMODE colorMode;
  UTIL_PLANEDIMS_FUNC dims;
} UTIL_PLANE_DESC;

typedef struct UTIL_COLORMODE_DESC {
  UTIL_COLORMODE mode;
  UTIL_COLORMODE alias;  /**< The code that stands for this one wherever only the layout matters. */
  uint32_t bitsPerPixel; /**< Averaged over all planes. */
  UTIL_SUBSAMPLING subSampling;
  uint32_t planeCount;
  UTIL_PLANE_DESC planes[UTIL_MAX_PLANES];
} UTIL_COLORMODE_DESC;

typedef struct UTIL_SUBSAMPLING_FACTORS {
  int32_t horizontal;
  int32_t vertical;
} UTIL_SUBSAMPLING_FACTORS;

/* These answer 0, or UTIL_SUBSAMPLING_UNDEFINED, for a code they do not know. */
FOTOQUEL_API int util_isValidColorMode(UTIL_COLORMODE mode);
FOTOQUEL_API int util_isAlphaColormode(UTIL_COLORMODE mode);
FOTOQUEL_API uint32_t util_getPixelBitSize(UTIL_COLORMODE mode);
FOTOQUEL_API UTIL_SUBSAMPLING util_getSubSampling(UTIL_COLORMODE mode);
FOTOQUEL_API UTIL_COLORMODE util_getColorModeAlias(UTIL_COLORMODE mode);

/** Fills in the divisors of one plane's width and height, and returns `factors`. */
FOTOQUEL_API UTIL_SUBSAMPLING_FACTORS* util_getSubSamplingFactor(UTIL_SUBSAMPLING_FACTORS* factors,
                                                                 UTIL_SUBSAMPLING subSampling, uint32_t plane);

/** Fills all four records, clearing the unused ones, and returns the plane count. An invalid code writes nothing. */
FOTOQUEL_API uint32_t util_getPlanes(UTIL_COLORMODE mode, UTIL_PLANE_DESC planes[UTIL_MAX_PLANES]);

/** @return ZOLERR_BAD_COLORMODE for an invalid code. */
FOTOQUEL_API ZOLERROR util_getColorModeDesc(UTIL_COLORMODE mode, UTIL_COLORMODE_DESC* desc);
FOTOQUEL_API int util_isValidColorModeDesc(const UTIL_COLORMODE_DESC* desc);

/* The rules that UTIL_PLANE_DESC refers to. Halving rounds up. */
FOTOQUEL_API void util_planeDimsFull(UTIL_SIZE* plane, int32_t width, int32_t height);
FOTOQUEL_API void util_planeDimsHalfHeight(UTIL_SIZE* plane, int32_t width, int32_t height);
FOTOQUEL_API void util_planeDimsHalfWidth(UTIL_SIZE* plane, int32_t width, int32_t height);
FOTOQUEL_API void util_planeDimsHalf(UTIL_SIZE* plane, int32_t width, int32_t height);
FOTOQUEL_API void util_planeDimsAlign16(UTIL_SIZE* plane, int32_t width, int32_t height);
FOTOQUEL_API void util_planeDimsHalfAlign16x8(UTIL_SIZE* plane, int32_t width, int32_t height);
FOTOQUEL_API void util_planeDimsEvenWidth(UTIL_SIZE* plane, int32_t width, int32_t height);

FOTOQUEL_END_DECLS
