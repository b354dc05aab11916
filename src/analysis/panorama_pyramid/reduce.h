// The reductions that only panoramas need: under a mask, and inside a box.
#pragma once

#include "analysis/hdr_pyramid/small_kernels.h"
#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/rect.h"

namespace fotoquel {

/// The part of a caller's box that lies in `plane`; all of the plane when there is no box.
inline UTIL_RECT clipBox(const UTIL_RECT* box, GrayPlane plane) {
  if (box == nullptr) return boundsOf(plane);
  const UTIL_RECT inside = intersection(*box, boundsOf(plane));
  return isEmpty(inside) ? UTIL_RECT{} : inside;
}

/// The samples of the next level whose 2 x 2 blocks meet a clipped box.
constexpr UTIL_RECT blocksOf(const UTIL_RECT& box) {
  return {box.x / 2, box.y / 2, divideUp(box.x + box.width, 2) - box.x / 2,
          divideUp(box.y + box.height, 2) - box.y / 2};
}

/// Fills `region` of `dest` with the rounded mean of the valid pixels of each block, or with 0 where there is none.
/// Under a `mask` without data all are valid.
void averageBlocks(GrayPlane source, GrayPlane mask, const UTIL_RECT& region, Plane<uint8_t> dest);

/// Fills `region` of `dest` as reduceSample() would.
void panopyr_reduce(GrayPlane source, GrayPlane mask, const UTIL_RECT& region, bool wrap, Plane<uint8_t> dest);

}  // namespace fotoquel
