// The canvas writers of palette indices, and of grey levels narrower than a byte.
#include <climits>
#include <cstdlib>

#include "fotoquel/pixel/canvas_writers.h"
#include "pixel/palette.h"

using namespace fotoquel;

namespace {

// Finds the entry with the smallest sum of the absolute differences in red, green and blue; alpha
// plays no part. The palette writers call it for each pixel, so the search ends at the first exact
// match. With no entries the result is 0.
uint32_t nearestEntry(Argb color, const uint8_t* palette, uint32_t entries) {
  uint32_t nearest = 0;
  int shortest = INT_MAX;
  for (uint32_t index = 0; index < entries && shortest != 0; ++index) {
    const Argb entry = paletteEntry(palette, index);
    const int distance = std::abs(color.r - entry.r) + std::abs(color.g - entry.g) + std::abs(color.b - entry.b);
    // The strict comparison keeps the lowest index on a tie: a grey of 10 is 30 away from both a
    // grey of 0 and a grey of 20, and the earlier entry wins.
    if (distance < shortest) {
      shortest = distance;
      nearest = index;
    }
  }
  return nearest;
}

/// Writes `valueOf` each pixel in `Bits` bits. The other pixels of its byte stay, so that a rectangle which begins
/// or ends inside a byte leaves its neighbours as they were.
template <class Working, int Bits, class ValueOf>
void writeFields(const uint8_t* block, uint8_t* canvas, UTIL_RECT rect, int32_t stride, ValueOf valueOf) {
  // `Bits` must divide 8, so that no field crosses into the next byte.
  constexpr unsigned kPerByte = 8 / Bits;
  constexpr unsigned kFieldMask = (1u << Bits) - 1;
  for (ptrdiff_t j = 0; j < rect.height; ++j) {
    uint8_t* row = canvas + (rect.y + j) * stride;
    // `block` moves on through all rows and is never reset, so its rows must follow each other
    // without padding. The canvas rows are placed by `stride`.
    for (int i = 0; i < rect.width; ++i, block += kWorkingPixelBytes) {
      const auto column = static_cast<unsigned>(rect.x + i);
      // The first pixel of a byte takes the lowest bits, the order that `kLowFirst` names in the
      // readers. At 4 bits, column 3 goes to byte 1 with a shift of 4.
      const unsigned shift = column % kPerByte * Bits;
      uint8_t& byte = row[column / kPerByte];
      // The old field is cleared before the new one is set: 0xAB with value 5 at shift 4 becomes
      // 0x5B. The value is not masked, so `valueOf` must return less than 1 << `Bits`, or it would
      // spill into the neighbours.
      byte = static_cast<uint8_t>((byte & ~(kFieldMask << shift)) | valueOf(Working::load(block)) << shift);
    }
  }
}

}  // namespace

// Only the low eight bits of each channel count, so 300 is searched as 44. `palette` must hold 256
// entries.
uint32_t find256ColorIndex(uint32_t r, uint32_t g, uint32_t b, const uint8_t* palette) {
  return nearestEntry(lowBytes(kOpaque, r, g, b), palette, 256);
}

uint32_t find16ColorIndex(uint32_t r, uint32_t g, uint32_t b, const uint8_t* palette) {
  return nearestEntry(lowBytes(kOpaque, r, g, b), palette, 16);
}

// The level is cut and not rounded: at 1 bit, 127 gives 0 and 128 gives 1. Taking the top bits
// also keeps the value within the field, as `writeFields` needs.
#define GRAY_WRITER(name, Working, bits)                                                                      \
  void name(const uint8_t* block, uint8_t* canvas, const UTIL_SIZE*, const UTIL_RECT* rect, int32_t stride) { \
    const auto level = [](Working::Pixel pixel) { return topBits<bits>(convertPixel<Gray>(pixel).level); };   \
    writeFields<Working, bits>(block, canvas, *rect, stride, level);                                          \
  }

// Argb pixels are first converted to find their Y, while Ayuv pixels give theirs directly.
GRAY_WRITER(CopyToCanvas_argb8888_gray4, Argb8888, 4)
GRAY_WRITER(CopyToCanvas_argb8888_gray2, Argb8888, 2)
GRAY_WRITER(CopyToCanvas_argb8888_gray1, Argb8888, 1)
GRAY_WRITER(CopyToCanvas_ayuv4444_gray4, Ayuv4444, 4)
GRAY_WRITER(CopyToCanvas_ayuv4444_gray2, Ayuv4444, 2)
GRAY_WRITER(CopyToCanvas_ayuv4444_gray1, Ayuv4444, 1)

#define PALETTE_WRITER(name, Working, bits)                                                                 \
  void name(const uint8_t* block, uint8_t* canvas, const UTIL_SIZE*, const UTIL_RECT* rect, int32_t stride, \
            const uint8_t* palette) {                                                                       \
    const auto index = [=](Working::Pixel pixel) {                                                          \
      return nearestEntry(convertPixel<Argb>(pixel), palette, 1 << (bits));                                 \
    };                                                                                                      \
    writeFields<Working, bits>(block, canvas, *rect, stride, index);                                        \
  }

PALETTE_WRITER(CopyToCanvas_argb8888_color256, Argb8888, 8)
PALETTE_WRITER(CopyToCanvas_argb8888_color16, Argb8888, 4)
PALETTE_WRITER(CopyToCanvas_ayuv4444_color256, Ayuv4444, 8)
PALETTE_WRITER(CopyToCanvas_ayuv4444_color16, Ayuv4444, 4)
