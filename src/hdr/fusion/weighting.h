// What the weighting operations share: reading a view's luma and writing a map row by row.
#pragma once

#include "fotoquel/hdr/image_merge.h"
#include "foundation/cpp_helpers/plane.h"

namespace fotoquel {

inline Plane<const uint8_t> lumaOf(const QXIMAGEMERGE_VIEW& view) { return planeOf(view, 0); }

/// Whether a map can receive `size` rows of `size` columns.
inline bool holds(const QXBITMAP* map, const Plane<const uint8_t>& size) {
  return map != nullptr && map->planes[0].data != nullptr && map->width >= size.width && map->height >= size.height &&
         map->planes[0].scanline >= static_cast<uint32_t>(size.width);
}

/// Writes `rule` of one luma sample into every pixel of a map over the luma's size.
template <class Rule>
void mapLuma(Plane<const uint8_t> luma, QXBITMAP& map, Rule rule) {
  const Plane<uint8_t> out = planeOf(map);
  for (int y = 0; y < luma.height; ++y) {
    const uint8_t* in = luma.row(y);
    uint8_t* __restrict row = out.row(y);
    for (int x = 0; x < luma.width; ++x) row[x] = rule(in[x]);
  }
}

/// 1 for black, 129 for 128, 2 for white.
constexpr uint8_t linearWeight(uint8_t luma) {
  return static_cast<uint8_t>(129 - (luma < 128 ? 128 - luma : luma - 128));
}

}  // namespace fotoquel
