// The PNG decoder's state.
#pragma once

#include <optional>

#include "codec/framework/raster.h"
#include "fotoquel/codec/png.h"

namespace fotoquel::png {

enum ColorType : uint8_t { kGray = 0, kRgb = 2, kIndexed = 3, kGrayAlpha = 4, kRgba = 6 };

struct SampleLayout {
  ColorType colorType;
  uint8_t depth;
  uint8_t channels;
  UTIL_COLORMODE colorMode;

  uint32_t bitsPerPixel() const { return uint32_t{channels} * depth; }
};

/// As copyRegion, of rows in the file's layout, with its palette and its transparency.
void convertSamples(const ZOLPNG_DECODER& decoder, Raster samples, const UTIL_RECT& rect, uint8_t step,
                    const RegionTarget& target);

}  // namespace fotoquel::png

struct ZOLPNG_DECODER {
  QXSTREAM* stream;
  UTIL_SIZE size{};
  fotoquel::png::SampleLayout layout{};
  bool interlaced = false;
  uint32_t firstIdatLength = 0;

  fotoquel::RgbPalette palette{};
  uint32_t paletteSize = 0;
  std::array<uint8_t, fotoquel::kPaletteEntries> transparency{};
  uint32_t transparencyLength = 0;

  uint32_t scanline = 0;
  fotoquel::OwnedArray<uint8_t> image{};  ///< In the file's layout, but ARGB8888 when interlaced.
  std::optional<ZOLERROR> decodeResult{};
};
