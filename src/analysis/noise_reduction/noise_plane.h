// The plane records of noise reduction, as pixel loops see them.
#pragma once

#include "analysis/image_math/planes.h"
#include "fotoquel/analysis/noise_reduction_steps.h"

namespace fotoquel {

inline Plane<uint8_t> planeOf(const QXNOISEREDUCTION_PLANE& plane) {
  return {plane.data, static_cast<int>(plane.width), static_cast<int>(plane.height),
          static_cast<ptrdiff_t>(plane.stride)};
}

}  // namespace fotoquel
