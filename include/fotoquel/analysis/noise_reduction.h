/** @file
 *  Noise reduction for camera frames.
 *
 *  Wrap the frame as an image, process it with a handle, write its chroma back, destroy both. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

enum {
  QXNOISEREDUCTION_MIN_LEVEL = 1,
  QXNOISEREDUCTION_DEFAULT_LEVEL = 7,
  QXNOISEREDUCTION_MAX_LEVEL = 10,
  QXNOISEREDUCTION_MIN_SIDE = 256 /**< Of an image that is to be processed. */
};

typedef struct QXNOISEREDUCTION QXNOISEREDUCTION;

typedef struct QXNOISEREDUCTION_PLANE {
  uint8_t* data;
  uint32_t stride;
  uint32_t width;
  uint32_t height;
} QXNOISEREDUCTION_PLANE;

typedef struct QXNOISEREDUCTION_IMAGE {
  int32_t width;
  int32_t height;
  QXNOISEREDUCTION_PLANE y;
  QXNOISEREDUCTION_PLANE u;
  QXNOISEREDUCTION_PLANE v;
} QXNOISEREDUCTION_IMAGE;

FOTOQUEL_API ZOLERROR qxnoisereduction_create(QXNOISEREDUCTION** reduction);
FOTOQUEL_API void qxnoisereduction_destroy(QXNOISEREDUCTION* reduction);

/** Sets the strength, which is clamped to 1..10. */
FOTOQUEL_API ZOLERROR qxnoisereduction_setLevel(QXNOISEREDUCTION* reduction, uint32_t level);

/** Wraps a YVU420SP frame of even sides and tight rows. The image works on the buffer's own luma, and on a copy of its
 *  chroma. */
FOTOQUEL_API ZOLERROR qxnoisereduction_createNRImageFromYVU420SPBuffer(uint8_t* buffer, uint32_t width, uint32_t height,
                                                                       QXNOISEREDUCTION_IMAGE** image);

/** Writes the image's chroma into a YVU420SP frame, whose luma is not touched. */
FOTOQUEL_API ZOLERROR qxnoisereduction_setYVU420SPBufferFromNRImage(const QXNOISEREDUCTION_IMAGE* image,
                                                                    uint8_t* buffer);

FOTOQUEL_API void qxnoisereduction_destroyNRImage(QXNOISEREDUCTION_IMAGE* image);

/* Each denoises in place, or fails and changes nothing. The still forms work at two scales and remove spikes from the
 * luma; the faster viewfinder forms work at the fine scale alone. The chrominance forms leave the luma as it is. */

FOTOQUEL_API ZOLERROR qxnoisereduction_processImage(const QXNOISEREDUCTION* reduction, QXNOISEREDUCTION_IMAGE* image);
FOTOQUEL_API ZOLERROR qxnoisereduction_processImageChrominance(const QXNOISEREDUCTION* reduction,
                                                               QXNOISEREDUCTION_IMAGE* image);
FOTOQUEL_API ZOLERROR qxnoisereduction_processViewfinderImage(const QXNOISEREDUCTION* reduction,
                                                              QXNOISEREDUCTION_IMAGE* image);
FOTOQUEL_API ZOLERROR qxnoisereduction_processViewfinderImageChrominance(const QXNOISEREDUCTION* reduction,
                                                                         QXNOISEREDUCTION_IMAGE* image);

/** The same with the caller's thresholds in place of the level's. Detail up to `low` is noise, detail above `high` is
 *  kept whole, and low < high <= 255. Spikes are removed when `still` is 1; `viewfinder` omits the coarse scale. */
FOTOQUEL_API ZOLERROR qxnoisereduction_processImage_internal(const QXNOISEREDUCTION* reduction,
                                                             QXNOISEREDUCTION_IMAGE* image, uint32_t lumaLow,
                                                             uint32_t lumaHigh, uint32_t chromaLow, uint32_t chromaHigh,
                                                             int32_t still, int32_t viewfinder, int32_t chromaOnly);

/** The mean luma, 0 to 255, of a sparse grid of samples. Both sides must be at least 24. */
FOTOQUEL_API ZOLERROR qxnoisereduction_getBrightnessIndex(const QXNOISEREDUCTION_IMAGE* image, uint32_t* brightness);

FOTOQUEL_END_DECLS
