/** @file
 *  Tone curves on YVU 4:2:0 semi-planar pictures, in place. They report nothing, and leave a picture that they
 *  cannot handle as it is: a side beyond ZOLIMAGE_MAX_SIDE is logged as an error, and nothing is read. */
#pragma once

#include "fotoquel/foundation/api.h"

extern "C" {

/** Spreads the luma between two percentiles over the picture's own range of luma. The percentiles come from the
 *  properties "persist.camera.hdr.condark" and "persist.camera.hdr.conbright", 0.5 when missing or not above 0. */
FOTOQUEL_API void contrastAutoEnhance(unsigned char* luma, int width, int height);

/** 1 when a picture is dark enough for real_lowlight: when luma up to 30 is over 15 % of luma up to 128. */
FOTOQUEL_API int lowlightDetection(unsigned char* luma, int width, int height);

/** Brightens luma and chroma by a global logarithmic tone operator with an automatic key, and marks the result in
 *  its bottom-right corner with green. The chroma follows the luma. Sides must be even; a picture of one luma is
 *  left as it is. */
FOTOQUEL_API void real_lowlight(unsigned char* buffer, int width, int height);

/** Gamma 0.8 on the luma. */
FOTOQUEL_API void gammaStd(unsigned char* luma, int width, int height);

/** `a` to the power `b`, for `a` >= 0, within a few percent: an interpolation between powers of two. */
FOTOQUEL_API double powAcc(double a, double b);
}
