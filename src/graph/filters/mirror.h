// Mirroring, which flips and half turns share. `axes` holds IPLFFLIP bits.
#pragma once

#include "fotoquel/graph/geometry_filters.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"

namespace fotoquel {

inline constexpr int kBothAxes = IPLFFLIP_VERTICAL | IPLFFLIP_HORIZONTAL;

/// Where a rectangle of a picture lands. A point is a rectangle without size.
inline UTIL_RECT mirrored(UTIL_RECT rect, const UTIL_RECT& picture, int axes) {
  if (axes & IPLFFLIP_HORIZONTAL) rect.x = toCoordinate(int64_t{picture.width} - rect.width - rect.x);
  if (axes & IPLFFLIP_VERTICAL) rect.y = toCoordinate(int64_t{picture.height} - rect.height - rect.y);
  return rect;
}

inline void mirrorInPlace(Plane<uint32_t> block, int axes) {
  for (int y = 0; (axes & IPLFFLIP_HORIZONTAL) && y < block.height; ++y)
    std::reverse(block.row(y), block.row(y) + block.width);
  for (int y = 0; (axes & IPLFFLIP_VERTICAL) && y < block.height / 2; ++y) {
    std::swap_ranges(block.row(y), block.row(y) + block.width, block.row(block.height - 1 - y));
  }
}

}  // namespace fotoquel
