// RGB565 with a 4 x 4 ordered dither.
#pragma once

#include "ipl/pixconv/layouts.h"

namespace fotoquel {

/// A target, as convert.h has them. The dither is added before the channels are clamped.
struct IntoDithered565 {
  using Layout = Rgb565;

  static void put(uint8_t* row, ptrdiff_t x, ptrdiff_t y, Ayuv c) {
    constexpr int kBias = 7;
    const int u = c.u - kNeutralChroma;
    const int v = c.v - kNeutralChroma;
    store<kBias>(row, x, y, c.y + SevenBitForm::red(v), c.y + SevenBitForm::green(u, v), c.y + SevenBitForm::blue(u));
  }

  static void put(uint8_t* row, ptrdiff_t x, ptrdiff_t y, Argb c) {
    constexpr int kBias = 4;
    store<kBias>(row, x, y, c.r, c.g, c.b);
  }

 private:
  static constexpr uint8_t kMatrix[4][4] = {{15, 3, 12, 0}, {7, 11, 4, 8}, {13, 1, 14, 2}, {5, 9, 6, 10}};

  template <int Bias>
  static void store(uint8_t* row, ptrdiff_t x, ptrdiff_t y, int r, int g, int b) {
    const int dither = kMatrix[y & 3][x & 3];
    // Green has one more bit, so it takes half as much.
    Layout::store(row + x * Layout::kBytes, {kOpaque, clampToByte(r + dither - Bias),
                                             clampToByte(g + dither / 2 - Bias / 2), clampToByte(b + dither - Bias)});
  }
};

}  // namespace fotoquel
