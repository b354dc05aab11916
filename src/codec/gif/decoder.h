// The GIF decoder's state.
#pragma once

#include <optional>

#include "codec/framework/raster.h"
#include "fotoquel/codec/gif.h"
#include "foundation/cpp_helpers/list.h"

namespace fotoquel::gif {

inline constexpr uint32_t kMaxCodeBits = 12;
inline constexpr uint32_t kMaxCodes = 1 << kMaxCodeBits;

struct GraphicControl {
  uint32_t disposal;
  uint32_t delay;
  int32_t transparentIndex;
};

/// The order in which a frame's rows are stored.
template <class Visit>
void forEachStoredRow(int32_t height, bool interlaced, Visit visit) {
  struct Pass {
    int32_t first, step;
  };
  static constexpr Pass kPlain[] = {{0, 1}};
  static constexpr Pass kInterlaced[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
  for (const Pass& pass : interlaced ? std::span<const Pass>(kInterlaced) : kPlain) {
    for (int32_t y = pass.first; y < height; y += pass.step) visit(y);
  }
}

}  // namespace fotoquel::gif

struct ZOLGIF_HEADER {
  UTIL_SIZE screen;
  uint32_t indexBits;
  uint8_t backgroundIndex;
  fotoquel::RgbPalette colors;
};

struct ZOLGIF_IMAGE {
  UTIL_RECT rect;  ///< Inside the screen, unless it is empty.
  bool interlaced;
  uint32_t indexBits;  ///< Of the colour table that it uses.
  fotoquel::Owned<fotoquel::RgbPalette> localColors;
  std::optional<fotoquel::gif::GraphicControl> control;
  uint32_t dataPosition;
};

struct ZOLGIF_DECODER {
  QXSTREAM* stream;
  fotoquel::Owned<ZOLGIF_HEADER, zolgif_destroyHeader> header{};
  fotoquel::List<fotoquel::Owned<ZOLGIF_IMAGE, zolgif_destroyImage>> frames{};
  fotoquel::Owned<ZOLGIF_LZW, zolgif_destroyLzw> lzw{};
  bool composite = false;  ///< Frames show through one another in ways that one palette cannot express.

  size_t pixelBytes() const { return composite ? fotoquel::kWorkingPixelBytes : 1; }
};
