// How a picture of one size reaches a smaller one: in the decoder, then in boxes, then by nearest neighbour.
#pragma once

#include "fotoquel/pixel/scanline.h"

namespace fotoquel {

struct Reduction {
  uint32_t decoderScale = 1;
  uint32_t boxFactor = 1;
  uint32_t xStep = 0;  ///< Q16.16 columns to a target column; 0 when nothing is resampled.
  float yStep = 1;
  bool targetIsLarger = false;  ///< The picture then keeps its size.
};

/// All sizes are positive. A target of `evenSides` counts as an exact reduction when it is one rounded to even.
Reduction planReduction(UTIL_SIZE source, UTIL_SIZE target, uint32_t maxDecoderScale, bool evenSides);

/// Reduces a band in place to the size that this sets, which is rounded up so that the edges keep their own pixels.
/// With `throughAyuv` the band first goes into `*temporary`, of which `band` becomes an AYUV4444 view.
ZOLERROR reduceBand(QXBITMAP& band, const ZOLSCANLINE_SAMPLING& sampling, uint32_t boxFactor, bool throughAyuv,
                    QXBITMAP** temporary);

}  // namespace fotoquel
