// RGB565 with a 4 x 4 ordered dither.
#pragma once

#include "pixel/runs.h"

namespace fotoquel {

/// A target, as convert.h has them. The dither is added before the channels are clamped.
struct IntoDithered565 {
  using Layout = Rgb565;

  static void put(uint8_t* row, ptrdiff_t x, ptrdiff_t y, Ayuv c) {
    const int u = c.u - kNeutralChroma;
    const int v = c.v - kNeutralChroma;
    store<kYuvBias>(row, x, y, c.y + SevenBitForm::red(v), c.y + SevenBitForm::green(u, v),
                    c.y + SevenBitForm::blue(u));
  }

  static void put(uint8_t* row, ptrdiff_t x, ptrdiff_t y, Argb c) { store<kRgbBias>(row, x, y, c.r, c.g, c.b); }

  /// The run starts at a multiple of four columns.
  template <bool HalfWidthChroma>
  static void putRun(uint8_t* out, ptrdiff_t y, const YuvRun& run) {
    using namespace simd;
    const auto period = loadLittle<uint64_t>(kMatrix[y & 3]);
    const I16x8 dither = as<I16x8>(U64x2{period, period});
    const RunChroma<Argb, SevenBitForm, HalfWidthChroma> chroma(run.u, run.v);
    const auto [alpha, r, g, b] =
        chroma.with(run.alpha, run.luma, {dither - kYuvBias, (dither >> 1) - int16_t{kYuvBias / 2}, dither - kYuvBias});
    const U8x16 low = (g << 3 & 0xE0) | b >> 3;
    const U8x16 high = (r & 0xF8) | g >> 5;
    simd::store(out, interleaveLow(low, high));
    simd::store(out + sizeof(U8x16), interleaveHigh(low, high));
  }

 private:
  static constexpr int16_t kYuvBias = 7;
  static constexpr int16_t kRgbBias = 4;
  static constexpr int16_t kMatrix[4][4] = {{15, 3, 12, 0}, {7, 11, 4, 8}, {13, 1, 14, 2}, {5, 9, 6, 10}};

  template <int Bias>
  static void store(uint8_t* row, ptrdiff_t x, ptrdiff_t y, int r, int g, int b) {
    const int dither = kMatrix[y & 3][x & 3];
    // Green has one more bit, so it takes half as much.
    Layout::store(row + x * Layout::kBytes, {kOpaque, clampToByte(r + dither - Bias),
                                             clampToByte(g + dither / 2 - Bias / 2), clampToByte(b + dither - Bias)});
  }
};

}  // namespace fotoquel
