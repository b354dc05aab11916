// Exposure fusion with one bitmap for an exposure's weights and its ghost mask.
#pragma once

#include "fotoquel/analysis/hdr_pyramid.h"

namespace fotoquel {

/// Writes the ghost mask of the exposure that is being added into `mask`.
using GhostWriter = ZOLERROR (*)(void* context, QXBITMAP* mask);

/// As zolhdrpyramid_addLaplacianPyramid, where `mask` holds the weights and then, once they are taken, receives the
/// ghost mask from `writeGhost` (NULL for none). A full-size bitmap fewer is alive while the exposure is added.
ZOLERROR addLaplacianPyramidReusingMask(const QXBITMAP* exposure, QXBITMAP* mask, GhostWriter writeGhost,
                                        void* ghostContext, uint32_t textureLevels, ZOLHDRPYRAMID* pyramid);

}  // namespace fotoquel
