// The canvas writers that pass the bits which 565 drops on to the neighbouring pixels.
#include <bit>

#include "fotoquel/pixel/canvas_writers.h"
#include "pixel/layouts.h"

using namespace fotoquel;

namespace {

/// The error row's words are ARGB8888 pixels of these bits.
constexpr uint32_t kDroppedBits = std::bit_cast<uint32_t>(Argb{0, 7, 3, 7});

Argb addSaturated(Argb color, Argb carry) {
  return {color.a, clampToByte(color.r + carry.r), clampToByte(color.g + carry.g), clampToByte(color.b + carry.b)};
}

template <class Working, class Layout>
void diffuse(const uint8_t* block, UTIL_RECT rect, uint32_t* errorRow, uint8_t* canvas, int32_t stride) {
  for (ptrdiff_t j = 0; j < rect.height; ++j) {
    uint8_t* row = canvas + (rect.y + j) * stride;
    Argb carry{};
    for (ptrdiff_t x = rect.x; x < rect.x + rect.width; ++x, block += kWorkingPixelBytes) {
      const Argb color = addSaturated(convertPixel<Argb, TruncatingForm>(Working::load(block)), carry);
      Layout::store(row + x * Layout::kBytes, color);
      errorRow[x] = std::bit_cast<uint32_t>(color) & kDroppedBits;
      // The next pixel gets half of this one's error and a quarter of that above it. No channel reaches another.
      carry = std::bit_cast<Argb>((2 * errorRow[x] + errorRow[x + 1]) / 4 & kDroppedBits);
    }
  }
}

}  // namespace

#define DIFFUSING_WRITER(name, Working, Layout)                                                                    \
  void name(const uint8_t* block, const UTIL_RECT* rect, uint32_t* errorRow, uint8_t* plane, int32_t originOffset, \
            int32_t stride) {                                                                                      \
    diffuse<Working, Layout>(block, *rect, errorRow, plane + originOffset, stride);                                \
  }

DIFFUSING_WRITER(CopyToCanvasWithDithering_argb8888_rgb565, Argb8888, Rgb565)
DIFFUSING_WRITER(CopyToCanvasWithDithering_argb8888_bgr565, Argb8888, Bgr565)
DIFFUSING_WRITER(CopyToCanvasWithDithering_ayuv4444_rgb565, Ayuv4444, Rgb565)
DIFFUSING_WRITER(CopyToCanvasWithDithering_ayuv4444_bgr565, Ayuv4444, Bgr565)
