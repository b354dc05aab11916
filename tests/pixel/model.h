// Plain, slow statements of what the converters compute, for the tests to compare them with.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "fotoquel/foundation/bitmap.h"
#include "tests/support/check.h"
#include "tests/support/data.h"

namespace fotoquel::test {

/// Alpha, then R, G, B or Y, Cb, Cr.
using Color = std::array<int, 4>;

inline Color clamped(Color c) {
  for (int& channel : c) channel = std::clamp(channel, 0, 255);
  return c;
}

inline Color unchanged(Color c) { return c; }

inline Color forward(Color c) {
  const auto [a, r, g, b] = c;
  return {a, (19595 * r + 38470 * g + 7471 * b + 32767) >> 16, (-11056 * r - 21712 * g + 32768 * b + 8421375) >> 16,
          (32768 * r - 27440 * g - 5328 * b + 8421375) >> 16};
}

inline Color exact(Color c) {
  const auto [a, y, u, v] = c;
  return clamped({a, y + ((91881 * v - 11728000) >> 16), (65536 * y - 22554 * u - 46802 * v + 8910335) >> 16,
                  (32768 * y + 58065 * u - 7415936) >> 15});
}

inline Color sevenBitUnclamped(Color c) {
  const auto [a, y, u, v] = c;
  return {a, y + ((179 * v - 22848) >> 7), y - ((44 * u + 91 * v - 17216) >> 7), y + ((226 * u - 28864) >> 7)};
}

inline Color sevenBit(Color c) { return clamped(sevenBitUnclamped(c)); }

inline Color colorAt(const uint8_t* pixel) { return {pixel[0], pixel[1], pixel[2], pixel[3]}; }

/// A pixel layout as a number: from its top bit down, each letter is the next bit of that channel.
struct Bits {
  std::string_view letters;
  bool bigEndian = false;

  int size() const { return static_cast<int>(letters.size() / 8); }
  int byteOf(size_t bit) const { return static_cast<int>(bigEndian ? bit / 8 : size() - 1 - bit / 8); }

  void put(uint8_t* pixel, Color color) const {
    std::fill_n(pixel, size(), 0);
    for (size_t bit = 0; bit < letters.size(); ++bit) {
      const size_t channel = std::string_view("argb").find(letters[bit]);
      if (channel >= color.size()) continue;
      pixel[byteOf(bit)] |= (color[channel] & 0x80) >> bit % 8;
      color[channel] <<= 1;
    }
  }
};

inline constexpr Bits kArgb{"aaaaaaaarrrrrrrrggggggggbbbbbbbb", true};
inline constexpr Bits kBgra{"bbbbbbbbggggggggrrrrrrrraaaaaaaa", true};
inline constexpr Bits kRgba{"rrrrrrrrggggggggbbbbbbbbaaaaaaaa", true};
inline constexpr Bits k565{"rrrrrggggggbbbbb"};
inline constexpr Bits k8565{"rrrrrggggggbbbbbaaaaaaaa"};
inline constexpr Bits k5658{"aaaaaaaarrrrrggggggbbbbb"};

/// A bitmap of random bytes. Each plane is a block of its own that ends with its last sample.
struct Noise {
  Noise(UTIL_COLORMODE mode, int width, int height, int padding = 0, int bitsPerPixel = 0)
      : bitmap{mode, width, height} {
    UTIL_PLANE_DESC descs[UTIL_MAX_PLANES];
    Random random(mode + 131 * width + padding);
    for (uint32_t i = 0, count = util_getPlanes(mode, descs); i < count; ++i) {
      UTIL_SIZE size;
      descs[i].dims(&size, width, height);
      const uint32_t rowBytes = (size.width * (bitsPerPixel != 0 ? bitsPerPixel : descs[i].bits) + 7) / 8;
      planes[i] = random.bytes((rowBytes + padding) * size.height - padding);
      bitmap.planes[i] = {rowBytes + padding, planes[i].data()};
    }
  }
  Noise(const Noise& other) : planes(other.planes), bitmap(other.bitmap) {
    for (size_t i = 0; i < planes.size(); ++i) bitmap.planes[i].data = planes[i].data();
  }

  uint8_t* row(int y, int plane = 0) const { return bitmap.planes[plane].data + y * bitmap.planes[plane].scanline; }

  /// The Y, Cb and Cr that cover a pixel.
  std::array<uint8_t*, 3> samples(int x, int y) const {
    const int pair = x / 2;
    uint8_t* luma = row(y) + x;
    const auto packed = [&](int left, int right, int u, int v) {
      uint8_t* group = row(y) + 4 * pair;
      return std::array{group + (x % 2 != 0 ? right : left), group + u, group + v};
    };
    switch (bitmap.colorMode) {
      case UTIL_COLORMODE_YUV420P: return {luma, row(y / 2, 1) + pair, row(y / 2, 2) + pair};
      case UTIL_COLORMODE_YUV422P: return {luma, row(y, 1) + pair, row(y, 2) + pair};
      case UTIL_COLORMODE_YUV422RP: return {luma, row(y / 2, 1) + x, row(y / 2, 2) + x};
      case UTIL_COLORMODE_YUV420SP: return {luma, row(y / 2, 1) + 2 * pair, row(y / 2, 1) + 2 * pair + 1};
      case UTIL_COLORMODE_YVU420SP: return {luma, row(y / 2, 1) + 2 * pair + 1, row(y / 2, 1) + 2 * pair};
      case UTIL_COLORMODE_YUV422SP: return {luma, row(y, 1) + 2 * pair, row(y, 1) + 2 * pair + 1};
      case UTIL_COLORMODE_YVU422SP: return {luma, row(y, 1) + 2 * pair + 1, row(y, 1) + 2 * pair};
      case UTIL_COLORMODE_YUV422_UY1VY2: return packed(1, 3, 0, 2);
      case UTIL_COLORMODE_YUV422_Y1UY2V: return packed(0, 2, 1, 3);
      case UTIL_COLORMODE_YUV422_VY2UY1: return packed(3, 1, 2, 0);
      case UTIL_COLORMODE_YUV422_Y1Y2UV: return packed(0, 1, 2, 3);
      default: return {luma, row(y, 1) + x, row(y, 2) + x};
    }
  }

  /// The pixel of a working format or a YUV layout.
  Color at(int x, int y) const {
    if (bitmap.colorMode == UTIL_COLORMODE_ARGB8888 || bitmap.colorMode == UTIL_COLORMODE_AYUV4444) {
      return colorAt(row(y) + 4 * x);
    }
    const auto [luma, u, v] = samples(x, y);
    return {255, *luma, *u, *v};
  }

  std::array<Bytes, UTIL_MAX_PLANES> planes;
  QXBITMAP bitmap;
};

/// Calls `visit(i, j)` for each pixel of a rectangle, counted from its corner.
template <class Visit>
void forEachPixel(const UTIL_RECT& rect, Visit visit) {
  for (int j = 0; j < rect.height; ++j) {
    for (int i = 0; i < rect.width; ++i) visit(i, j);
  }
}

/// The compact block whose pixels are `colorOf` their positions in the rectangle, times `step`.
template <class ColorOf>
Bytes blockOf(const UTIL_RECT& rect, int step, ColorOf colorOf) {
  Bytes block;
  forEachPixel(rect, [&](int i, int j) {
    const Color color = colorOf(step * (rect.x + i), step * (rect.y + j));
    block.insert(block.end(), color.begin(), color.end());
  });
  return block;
}

}  // namespace fotoquel::test
