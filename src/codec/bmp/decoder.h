// The BMP decoder's state.
#pragma once

#include <optional>

#include "codec/framework/raster.h"
#include "fotoquel/codec/bmp.h"

namespace fotoquel::bmp {

enum Compression : uint32_t { kUncompressed, kRle8, kRle4, kBitFields };

/// Where the red, green and blue of a 16- or 32-bit pixel lie.
struct Masks {
  uint32_t red, green, blue;
  bool operator==(const Masks&) const = default;
};

/// Reads `rect` of the picture of every `step`-th pixel, which it lies inside, with its rows counted in the file's
/// order: from the bottom when the file is stored bottom-up. Resumable.
ZOLERROR streamRegion(ZOLCRT* crt, const ZOLBMP_DECODER& decoder, const UTIL_RECT& rect, uint8_t step,
                      const RegionTarget& target);

}  // namespace fotoquel::bmp

struct ZOLBMP_DECODER {
  QXSTREAM* stream;
  uint64_t dataPosition = 0;
  UTIL_SIZE size{};
  bool topDown = false;
  uint32_t bitsPerPixel = 0;
  fotoquel::bmp::Compression compression{};
  UTIL_COLORMODE colorMode = UTIL_COLORMODE_NONE;  ///< NONE for masks of a layout that has no colour mode.
  fotoquel::bmp::Masks masks{};

  std::array<uint8_t, fotoquel::kPaletteEntries * 4> filePalette{};
  uint32_t filePaletteSize = 0;
  fotoquel::RgbPalette palette{};

  bool prefetch = true;
  fotoquel::OwnedArray<uint8_t> image{};  ///< The file's rows from the top; of an RLE file, a byte for each pixel.
  std::optional<ZOLERROR> decodeResult{};

  bool canStream() const { return colorMode == UTIL_COLORMODE_BGR888; }
  bool hasOwnMasks() const { return bitsPerPixel > 8 && colorMode == UTIL_COLORMODE_NONE; }
  bool isRle() const { return compression == fotoquel::bmp::kRle8 || compression == fotoquel::bmp::kRle4; }
  uint64_t fileRowBytes() const { return fotoquel::roundUp(fotoquel::packedBytes(size.width, bitsPerPixel), 4); }
};
