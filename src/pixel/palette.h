// Palettes: three bytes R, G, B an entry.
#pragma once

#include "pixel/layouts.h"

namespace fotoquel {

inline Argb paletteEntry(const uint8_t* palette, unsigned index) {
  return Rgb888::load(palette + index * Rgb888::kBytes);
}

}  // namespace fotoquel
