/** @file
 *  Between the samples of one JPEG minimum coded unit and a block of 32-bit pixels.
 *
 *  An MCU holds its components' planes one after the other, each in tight rows: first luma, at the size of the pixel
 *  block, then 8 x 8 samples of Cb and of Cr. Strides are in bytes. Nothing is checked, and whole blocks are written.
 */
#pragma once

#include "fotoquel/foundation/api.h"

FOTOQUEL_BEGIN_DECLS

/** Writes opaque pixels, replicating chroma. `context` is there for the codec's own converters and is not read. */
typedef void PIXCONV_MCU_DECODER(const uint8_t* mcu, uint8_t* pixels, int32_t stride, void* context);

/* 16 x 16 pixels. 4:2:0 into ARGB8888 takes sixteen fractional bits, here and from full chroma below; all other RGB
 * in this file takes seven. */
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV420ToARGB8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV420ToBGRA8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV420ToRGBA8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV420ToAYUV4444;

/* 16 x 16 pixels from three planes of 16 x 16 samples. */
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV420ToARGB8888SubsBest;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV420ToAYUV4444SubsBest;

/* 16 x 8 pixels. */
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV422ToARGB8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV422ToBGRA8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV422ToRGBA8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV422ToAYUV4444;

/* 8 x 8 pixels. The one into AYUV4444 only interleaves, so it also makes ARGB8888 of planes R, G, B. */
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV444ToARGB8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV444ToBGRA8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV444ToRGBA8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV444ToAYUV4444;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_RGB444ToAYUV4444;

/* 8 x 8 pixels from luma alone. */
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV400ToARGB8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV400ToBGRA8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV400ToRGBA8888;
FOTOQUEL_API PIXCONV_MCU_DECODER pixconv_MCU_YUV400ToAYUV4444;

/** Averages chroma across, then down, rounding up each time. Alpha is ignored. */
typedef void PIXCONV_MCU_ENCODER(const uint8_t* pixels, uint8_t* mcu, int32_t stride);

FOTOQUEL_API PIXCONV_MCU_ENCODER pixconv_MCU_AYUV4444ToYUV420;
FOTOQUEL_API PIXCONV_MCU_ENCODER pixconv_MCU_AYUV4444ToYUV422;
FOTOQUEL_API PIXCONV_MCU_ENCODER pixconv_MCU_AYUV4444ToYUV444;
FOTOQUEL_API PIXCONV_MCU_ENCODER pixconv_MCU_AYUV4444ToYUV400;

FOTOQUEL_END_DECLS
