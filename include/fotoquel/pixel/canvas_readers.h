/** @file
 *  Canvas readers: a rectangle of a picture in any layout, into a block of ARGB8888 or AYUV4444 pixels.
 *
 *  The name gives the source layout, then the working format. `rect` counts destination pixels: pixel (i, j) of the
 *  block comes from source pixel (step * (x + i), step * (y + j)), with a `step` of at least 1. `source` is the
 *  address of pixel (0, 0) and `sourceSize` the size of the whole picture. Strides are in bytes; without a
 *  `destStride` the block is compact, 4 * width bytes a row. Layouts without alpha read as opaque.
 *
 *  Nothing is checked: the caller keeps the rectangle inside the source, and palettes hold every index used. */
#pragma once

#include "fotoquel/foundation/bitmap.h"

FOTOQUEL_BEGIN_DECLS

/* RGB layouts and the working formats. */

typedef void PIXCONV_STRIDED_READER(const uint8_t* source, uint8_t* dest, uint32_t destStride,
                                    const UTIL_SIZE* sourceSize, const UTIL_RECT* rect, uint8_t step,
                                    int32_t sourceStride);

/* The fourth byte of RGBE is ignored. From RGB888 and BGR888 into ARGB8888, `destStride` is rounded down to 4. */
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_argb8888_argb8888;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_argb8888_ayuv4444;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgba8888_argb8888;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgba8888_ayuv4444;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_bgra8888_argb8888;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_bgra8888_ayuv4444;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgbe8888_argb8888;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgbe8888_ayuv4444;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgb888_argb8888;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgb888_ayuv4444;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_bgr888_argb8888;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_bgr888_ayuv4444;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgb161616_argb8888;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgb161616_ayuv4444;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgba16161616_argb8888;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgba16161616_ayuv4444;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgb565_argb8888;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_rgb565_ayuv4444;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_ayuv4444_ayuv4444;

typedef void PIXCONV_COMPACT_READER(const uint8_t* source, uint8_t* dest, const UTIL_SIZE* sourceSize,
                                    const UTIL_RECT* rect, uint8_t step, int32_t sourceStride);

FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_rgb565q_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_rgb565q_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_rgb565g0_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_rgb565g0_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_bgr565_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_bgr565_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_gbrg3553_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_gbrg3553_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_grbg3553_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_grbg3553_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_rgb444_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_rgb444_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_bgr444_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_bgr444_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_argb6666_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_argb6666_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_gbrgar264462_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_gbrgar264462_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_bgra6666_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_bgra6666_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_abgr8888_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_bgr565g0_ayuv4444;
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_rgb3553_ayuv4444;

/** Reads four planes A, R, G, B of one byte a pixel, each `sourceSize->height` rows of `sourceStride` bytes. */
FOTOQUEL_API PIXCONV_COMPACT_READER CopyFromCanvas_a8r8g8b8_ayuv4444;

/* Grey and palette layouts. A reader named _rev takes a byte's first pixel from its top bits, as PNG and TIFF have
 * it, the others from its bottom bits. To the readers of grey levels and to those with an alpha table, a
 * `sourceStride` of 0 means rows of exactly `sourceSize->width` pixels. */

/** The grey level of each sample value. */
FOTOQUEL_API extern const uint8_t gray1bpp[2];
FOTOQUEL_API extern const uint8_t gray2bpp[4];
FOTOQUEL_API extern const uint8_t gray4bpp[16];

/** `bits` is 1, 2, 4 or 8, or for the _rev readers also 16 (big-endian); any other depth writes nothing. */
typedef void PIXCONV_GRAY_READER(const uint8_t* source, uint8_t* dest, uint32_t destStride, const UTIL_SIZE* sourceSize,
                                 const UTIL_RECT* rect, uint8_t step, uint8_t bits, int32_t sourceStride);

FOTOQUEL_API PIXCONV_GRAY_READER CopyFromCanvas_gray_argb;
FOTOQUEL_API PIXCONV_GRAY_READER CopyFromCanvas_gray_ayuv;
FOTOQUEL_API PIXCONV_GRAY_READER CopyFromCanvas_gray_argb_rev;
FOTOQUEL_API PIXCONV_GRAY_READER CopyFromCanvas_gray_ayuv_rev;

FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_grayalpha88_argb;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_grayalpha88_ayuv;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_grayalpha1616_argb;
FOTOQUEL_API PIXCONV_STRIDED_READER CopyFromCanvas_grayalpha1616_ayuv;

/** A palette holds three bytes R, G, B an entry. */
typedef void PIXCONV_PALETTE_READER(const uint8_t* source, uint8_t* dest, uint32_t destStride,
                                    const UTIL_SIZE* sourceSize, const UTIL_RECT* rect, uint8_t step,
                                    int32_t sourceStride, const uint8_t* palette);

FOTOQUEL_API PIXCONV_PALETTE_READER CopyFromCanvas_color256_argb8888;
FOTOQUEL_API PIXCONV_PALETTE_READER CopyFromCanvas_color256_ayuv4444;
FOTOQUEL_API PIXCONV_PALETTE_READER CopyFromCanvas_color16_argb8888_rev;
FOTOQUEL_API PIXCONV_PALETTE_READER CopyFromCanvas_color16_ayuv4444_rev;

typedef void PIXCONV_COMPACT_PALETTE_READER(const uint8_t* source, uint8_t* dest, const UTIL_SIZE* sourceSize,
                                            const UTIL_RECT* rect, uint8_t step, int32_t sourceStride,
                                            const uint8_t* palette);

FOTOQUEL_API PIXCONV_COMPACT_PALETTE_READER CopyFromCanvas_color16_argb8888;
FOTOQUEL_API PIXCONV_COMPACT_PALETTE_READER CopyFromCanvas_color16_ayuv4444;

/** Pixels of `transparentIndex` become transparent black; an index outside 0..255 matches none. */
typedef void PIXCONV_KEYED_PALETTE_READER(const uint8_t* source, uint8_t* dest, uint32_t destStride,
                                          const UTIL_SIZE* sourceSize, const UTIL_RECT* rect, uint8_t step,
                                          int32_t sourceStride, const uint8_t* palette, int32_t transparentIndex);

FOTOQUEL_API PIXCONV_KEYED_PALETTE_READER CopyFromCanvas_color256_argb8888_transparency;
FOTOQUEL_API PIXCONV_KEYED_PALETTE_READER CopyFromCanvas_color256_ayuv4444_transparency;

/** Indices of 1, 2, 4 or 8 `bits`. One past the alpha table is opaque; one past the palette leaves the colour bytes of
 *  its destination pixel as they were. */
typedef void PIXCONV_ALPHA_PALETTE_READER(const uint8_t* source, uint8_t* dest, uint32_t destStride,
                                          const UTIL_SIZE* sourceSize, const UTIL_RECT* rect, uint8_t step,
                                          uint8_t bits, int32_t sourceStride, const uint8_t* palette,
                                          uint32_t paletteBytes, const uint8_t* alphas, uint32_t alphaCount);

FOTOQUEL_API PIXCONV_ALPHA_PALETTE_READER copyFromCanvas_color_argb8888_rev;
FOTOQUEL_API PIXCONV_ALPHA_PALETTE_READER copyFromCanvas_color_ayuv4444_rev;

/* Masks. */

/** Reads grey samples of 1, 2, 4 or 8 `bits` into the alpha bytes of a compact block, and leaves its colour. */
FOTOQUEL_API void Merge_gray_axxx(const uint8_t* source, uint8_t* dest, const UTIL_SIZE* sourceSize,
                                  const UTIL_RECT* rect, uint8_t step, uint8_t bits, int32_t sourceStride);

/** Copies a compact block, with the Y or R bytes of the block `gray` for its alpha. */
FOTOQUEL_API void Pixconv_axxx_gray_axxx(const uint8_t* source, const uint8_t* gray, uint8_t* dest,
                                         const UTIL_SIZE* size);

/** Draws a COLOR1 mask, reduced by `factor`, in its ARGB colour or, when `useArgb` is 0, its AYUV colour. Alpha is the
 *  colour's own alpha times the share of set bits in each box, and the colour's own where the share is above 192 of
 *  255: it grows with the share up to the colour's, never above. */
FOTOQUEL_API void CopyFromCanvas_color1_alfa(const ZOLIMAGE* mask, uint8_t* dest, const UTIL_RECT* rect, int32_t factor,
                                             uint32_t useArgb);

/* YUV layouts. Each pixel takes the chroma sample that covers it. */

typedef void PIXCONV_PACKED_YUV_READER(const uint8_t* source, uint8_t* dest, const UTIL_RECT* rect, uint32_t step,
                                       int32_t sourceStride);

FOTOQUEL_API PIXCONV_PACKED_YUV_READER CopyFromCanvas_yuv422_uy1vy2_ayuv4444;
FOTOQUEL_API PIXCONV_PACKED_YUV_READER CopyFromCanvas_yuv422_y1uy2v_ayuv4444;
FOTOQUEL_API PIXCONV_PACKED_YUV_READER CopyFromCanvas_yuv422_vy2uy1_ayuv4444;
FOTOQUEL_API PIXCONV_PACKED_YUV_READER CopyFromCanvas_yuv422_y1y2uv_ayuv4444;

/** Both arrays hold one entry for each plane of the layout. */
typedef void PIXCONV_PLANAR_YUV_READER(const uint8_t* const* planes, const uint32_t* strides, uint8_t* dest,
                                       const UTIL_RECT* rect, uint32_t step);

FOTOQUEL_API PIXCONV_PLANAR_YUV_READER CopyFromCanvas_yuv422p_ayuv4444;
FOTOQUEL_API PIXCONV_PLANAR_YUV_READER CopyFromCanvas_yuv420p_ayuv4444;
FOTOQUEL_API PIXCONV_PLANAR_YUV_READER CopyFromCanvas_yuv422sp_ayuv4444;
FOTOQUEL_API PIXCONV_PLANAR_YUV_READER CopyFromCanvas_yvu422sp_ayuv4444;

FOTOQUEL_API void CopyFromCanvas_yvu420sp_ayuv4444(const QXBITMAP* source, uint8_t* dest, const UTIL_RECT* rect,
                                                   uint32_t step);

/** Alone among the readers, averages each box of `factor` by `factor` pixels. The source's edges may cut the boxes. */
FOTOQUEL_API void CopyFromCanvas_yuv420sp_ayuv4444(const QXBITMAP* source, uint8_t* dest, const UTIL_RECT* rect,
                                                   uint32_t factor);

/** All planes follow one another in one buffer: YUV420SP32 with rows of a multiple of 4 bytes, YUV420P tight. */
typedef void PIXCONV_YUV_BUFFER_READER(const uint8_t* source, uint8_t* dest, const UTIL_RECT* rect, uint32_t step,
                                       const UTIL_SIZE* sourceSize);

FOTOQUEL_API PIXCONV_YUV_BUFFER_READER CopyFromCanvas_yuv420sp32_ayuv4444;
FOTOQUEL_API PIXCONV_YUV_BUFFER_READER CopyFromCanvas_yuv420p_argb8888;

FOTOQUEL_END_DECLS
