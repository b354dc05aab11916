// A decoded picture in its file's own layout, and the way from there to the working formats.
#pragma once

#include <array>

#include "fotoquel/foundation/color_mode.h"
#include "fotoquel/foundation/image.h"
#include "foundation/cpp_helpers/owned.h"
#include "foundation/cpp_helpers/rect.h"
#include "pixel/color_forms.h"

namespace fotoquel {

inline constexpr int kPaletteEntries = 256;
inline constexpr int kRgbBytes = 3;

/// R, G, B triplets for every index that a pixel can hold; those that the file leaves out are black.
using RgbPalette = std::array<uint8_t, kPaletteEntries * kRgbBytes>;

/// The layout R, G, B and a byte to ignore, which has no colour mode.
inline constexpr UTIL_COLORMODE kRgbeLayout = -1;

/// Samples smaller than a byte start at its top bits, and 16-bit samples with their high byte.
struct Raster {
  const uint8_t* pixels = nullptr;
  UTIL_SIZE size{};
  uint32_t stride = 0;
  UTIL_COLORMODE layout = UTIL_COLORMODE_NONE;
  const uint8_t* palette = nullptr;   ///< As an RgbPalette.
  std::span<const uint8_t> alphas{};  ///< Of the first palette entries.
  int32_t transparentIndex = -1;      ///< Of a COLOR256 picture without `alphas`.
};

/// Where the pixels of a region go.
struct RegionTarget {
  uint8_t* pixels;
  uint32_t stride;
  UTIL_COLORMODE mode;

  uint8_t* row(int y) const { return pixels + static_cast<size_t>(y) * stride; }
};

constexpr bool isWorkingFormat(UTIL_COLORMODE mode) {
  return mode == UTIL_COLORMODE_ARGB8888 || mode == UTIL_COLORMODE_AYUV4444;
}

/// Offsets into a decoded picture fit 31 bits on every processor.
inline constexpr uint64_t kMaxRasterBytes = INT32_MAX;

/// Every format refuses a picture, or a canvas, of more than ZOLIMAGE_MAX_SIDE a side with this code when it reads
/// the header, before anything of that size is allocated.
constexpr ZOLERROR checkPictureSize(int64_t width, int64_t height) {
  return std::max(width, height) <= ZOLIMAGE_MAX_SIDE ? ZOLERR_OK : ZOLERR_BAD_SIZE;
}

/// A zero-filled picture, or ZOLERR_NO_MEMORY for more than kMaxRasterBytes.
inline ZOLERROR allocateRaster(OwnedArray<uint8_t>& pixels, uint64_t bytes) {
  return bytes <= kMaxRasterBytes ? pixels.allocateZeroed(bytes) : ZOLERR_NO_MEMORY;
}

/// The bytes that hold `count` values of `bits` each.
constexpr uint64_t packedBytes(int32_t count, uint32_t bits) { return divideUp(sizeProduct(count, bits), 8); }

/// A side of the picture made of every `step`-th pixel, counted from the top left: the first pixel and every
/// `step`-th after it, so that a region reads the same pixels however the file stores its rows.
constexpr int32_t reducedSide(int32_t side, int step) { return divideUp(side, step); }

/// `rect` without what lies right of or below the picture of every `step`-th pixel. Empty when it starts outside.
UTIL_RECT clipToReduced(const UTIL_RECT& rect, UTIL_SIZE size, int step);

/// Converts as much of `rect` as lies inside the picture of every `step`-th pixel, and returns that part.
/// A raster without pixels, or a target in no working format, has none.
UTIL_RECT copyRegion(const Raster& raster, const UTIL_RECT& rect, uint8_t step, const RegionTarget& target);

}  // namespace fotoquel
