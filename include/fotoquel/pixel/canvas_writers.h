/** @file
 *  Canvas writers: a compact block of ARGB8888 or AYUV4444 pixels, into a rectangle of a picture in any layout.
 *
 *  The name gives the working format, then the canvas layout. `block` holds rect->width by rect->height pixels,
 *  `canvas` is the address of pixel (0, 0), and strides are in bytes. Narrow channels are truncated.
 *
 *  Nothing is checked or clipped: the caller keeps the rectangle inside the canvas. */
#pragma once

#include "fotoquel/foundation/geometry.h"

FOTOQUEL_BEGIN_DECLS

/* RGB layouts and the working formats. */

typedef void PIXCONV_WRITER(const uint8_t* block, uint8_t* canvas, const UTIL_SIZE* canvasSize, const UTIL_RECT* rect,
                            int32_t stride);

FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_argb8888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_abgr8888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_bgra8888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_rgba8888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_rgb888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_bgr888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_argb6666;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_gbrgar264462;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_bgra6666;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_rgb565;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_bgr565;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_gbrg3553;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_grbg3553;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_rgb444;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_bgr444;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_rgb565q;

FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_argb8888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_abgr8888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_bgra8888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_rgba8888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_rgb888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_bgr888;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_argb6666;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_gbrgar264462;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_bgra6666;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_rgb565;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_bgr565;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_gbrg3553;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_grbg3553;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_rgb444;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_bgr444;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_ayuv4444;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_rgb666;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_rgb666_g4b4r6g2z6b2z8;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_rgb565g0;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_bgr565g0;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_rgb3553;

/** Writes four planes A, R, G, B of one byte a pixel, each `canvasSize->height` rows of `stride` bytes. No other
 *  writer reads `canvasSize`. */
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_a8r8g8b8;

/* Grey and palette layouts. A byte's first pixel lies in its bottom bits. Only the rectangle's pixels change: a row
 * that begins or ends inside a byte leaves the other pixels of that byte as they were. */

FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_gray8;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_gray4;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_gray2;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_argb8888_gray1;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_gray8;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_gray4;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_gray2;
FOTOQUEL_API PIXCONV_WRITER CopyToCanvas_ayuv4444_gray1;

/** The palette holds 256 or 16 entries of three bytes R, G, B. */
typedef void PIXCONV_PALETTE_WRITER(const uint8_t* block, uint8_t* canvas, const UTIL_SIZE* canvasSize,
                                    const UTIL_RECT* rect, int32_t stride, const uint8_t* palette);

FOTOQUEL_API PIXCONV_PALETTE_WRITER CopyToCanvas_argb8888_color256;
FOTOQUEL_API PIXCONV_PALETTE_WRITER CopyToCanvas_argb8888_color16;
FOTOQUEL_API PIXCONV_PALETTE_WRITER CopyToCanvas_ayuv4444_color256;
FOTOQUEL_API PIXCONV_PALETTE_WRITER CopyToCanvas_ayuv4444_color16;

/* The first of the entries with the smallest sum of absolute differences. */
FOTOQUEL_API uint32_t find256ColorIndex(uint32_t r, uint32_t g, uint32_t b, const uint8_t* palette);
FOTOQUEL_API uint32_t find16ColorIndex(uint32_t r, uint32_t g, uint32_t b, const uint8_t* palette);

/* Error diffusion. */

/** Canvas pixel (0, 0) lies `originOffset` bytes into `plane`. `errorRow` carries the errors from row to row and from
 *  block to block: one word a canvas column and one more, all zero before a picture's first block. */
typedef void PIXCONV_DIFFUSING_WRITER(const uint8_t* block, const UTIL_RECT* rect, uint32_t* errorRow, uint8_t* plane,
                                      int32_t originOffset, int32_t stride);

FOTOQUEL_API PIXCONV_DIFFUSING_WRITER CopyToCanvasWithDithering_argb8888_rgb565;
FOTOQUEL_API PIXCONV_DIFFUSING_WRITER CopyToCanvasWithDithering_argb8888_bgr565;
FOTOQUEL_API PIXCONV_DIFFUSING_WRITER CopyToCanvasWithDithering_ayuv4444_rgb565;
FOTOQUEL_API PIXCONV_DIFFUSING_WRITER CopyToCanvasWithDithering_ayuv4444_bgr565;

/* YUV layouts. A chroma sample is that of the top-left pixel it covers. The rectangle's x and width are even, and for
 * 4:2:0 its y as well; there an odd last row gets no chroma. */

typedef void PIXCONV_PACKED_YUV_WRITER(const uint8_t* block, uint8_t* canvas, const UTIL_RECT* rect, int32_t stride);

FOTOQUEL_API PIXCONV_PACKED_YUV_WRITER CopyToCanvas_ayuv4444_yuv422_uy1vy2;
FOTOQUEL_API PIXCONV_PACKED_YUV_WRITER CopyToCanvas_ayuv4444_yuv422_y1uy2v;

/** Both arrays hold one entry for each plane of the layout. */
typedef void PIXCONV_PLANAR_YUV_WRITER(const uint8_t* block, uint8_t* const* planes, const UTIL_RECT* rect,
                                       const uint32_t* strides);

FOTOQUEL_API PIXCONV_PLANAR_YUV_WRITER CopyToCanvas_ayuv4444_yuv422sp;
FOTOQUEL_API PIXCONV_PLANAR_YUV_WRITER CopyToCanvas_ayuv4444_yvu422sp;
FOTOQUEL_API PIXCONV_PLANAR_YUV_WRITER CopyToCanvas_ayuv4444_yuv420sp;
FOTOQUEL_API PIXCONV_PLANAR_YUV_WRITER CopyToCanvas_ayuv4444_yvu420sp;
FOTOQUEL_API PIXCONV_PLANAR_YUV_WRITER CopyToCanvas_ayuv4444_yuv422p;
FOTOQUEL_API PIXCONV_PLANAR_YUV_WRITER CopyToCanvas_ayuv4444_yuv420p;

FOTOQUEL_END_DECLS
