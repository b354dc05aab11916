/** @file
 *  Small operations on whole images. Those without a result check nothing. */
#pragma once

#include "fotoquel/foundation/bitmap.h"

FOTOQUEL_BEGIN_DECLS

enum { ZOLIMAGEMATH_HISTOGRAM_BINS = 256 };

/** Blends two images of one byte a pixel over the size of `b`: a mask of 0 gives `a`, one of 255 gives `b`.
 *  `out` may be one of the inputs. */
FOTOQUEL_API void zolimagemath_blendImages(const ZOLIMAGE* a, const ZOLIMAGE* b, const ZOLIMAGE* mask, ZOLIMAGE* out);

/** Counts the luma of a rectangle inside a GRAY8, YUV420P, YUV422_Y1UY2V or AYUV4444 image, or the mean of R, G and B
 *  (where white counts at 254) of an ARGB8888 one. Any other mode leaves all counters at 0. */
FOTOQUEL_API void zolimagemath_intensityHistogram(const ZOLIMAGE* image, const UTIL_RECT* rect,
                                                  uint32_t histogram[ZOLIMAGEMATH_HISTOGRAM_BINS]);

/** Equalises an ARGB8888, AYUV4444 or YUV420P image in place. Any other mode is left as it is, with success. */
FOTOQUEL_API ZOLERROR zolimagemath_histogramEqualization(ZOLIMAGE* image);

/** The level one past the bin in which the counts reach `fraction` of `total`; at most 255, and 0 for no share. */
FOTOQUEL_API void zolimagemath_percentil(const uint32_t histogram[ZOLIMAGEMATH_HISTOGRAM_BINS], int32_t total,
                                         float fraction, uint32_t* level);

/** Blurs a GRAY8 bitmap in place. The radius counts as the power of two at or below it; under 4 nothing changes.
 *  @return the codes of zolimagemath_createPyramid. */
FOTOQUEL_API ZOLERROR zolimagemath_pyrBlur(QXBITMAP* bitmap, uint32_t radius);

/* Between interleaved chroma, in the order that the name gives, and two planes. */

FOTOQUEL_API void zolimagemath_splitInterleavedVUChroma(const uint8_t* pairs, uint32_t count, uint8_t* u, uint8_t* v);
FOTOQUEL_API void zolimagemath_splitInterleavedUVChroma(const uint8_t* pairs, uint32_t count, uint8_t* u, uint8_t* v);
FOTOQUEL_API void zolimagemath_mergeInterleavedVUChroma(const uint8_t* u, const uint8_t* v, uint32_t count,
                                                        uint8_t* pairs);
FOTOQUEL_API void zolimagemath_mergeInterleavedUVChroma(const uint8_t* u, const uint8_t* v, uint32_t count,
                                                        uint8_t* pairs);

FOTOQUEL_END_DECLS
