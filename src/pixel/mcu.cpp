/*
 * Converts single MCUs, the small units a JPEG is coded in, between planar samples and rows of
 * packed pixels. The decoders take runs of 16 samples, build the chroma terms once for a run and
 * add them to each luma run that shares them; the encoders load AYUV runs and split them into
 * planes, averaging chroma where it is subsampled. The macros at the end bind these templates to
 * plain functions, one for each pair of layouts.
 */
#include "fotoquel/pixel/mcu.h"

#include <cstddef>

#include "pixel/runs.h"
#include "pixel/sampling_factors.h"

using namespace fotoquel;
using namespace fotoquel::simd;

namespace {

constexpr int kBlockSamples = kBlockSide * kBlockSide;

// An MCU is 16 or 8 pixels wide, so a run is one row of it or two.

template <int Width, class Layout>
void storeMcuRun(uint8_t* pixels, ptrdiff_t stride, int run, const Quad& channels) {
  if constexpr (Width == kRunPixels) {
    storeRun<Layout>(pixels + run * stride, channels);
  } else {
    // Run 3 fills rows 6 and 7.
    storeRun<Layout>(pixels + 2 * run * stride, pixels + (2 * run + 1) * stride, channels);
  }
}

/// 16 pixels wide; each row of chroma serves `SharedRows` rows.
template <int SharedRows, class Layout, class Form = SevenBitForm>
void decodeSubsampled(const uint8_t* mcu, uint8_t* pixels, ptrdiff_t stride) {
  // Luma comes first, 16 samples a row across the whole MCU, then one block of u and one of v.
  // With SharedRows 2, u starts at 256 and v at 320. This has to be worked out before the loop
  // advances mcu.
  const uint8_t* u = mcu + 2 * SharedRows * kBlockSamples;
  const uint8_t* v = u + kBlockSamples;
  for (int chromaRow = 0; chromaRow < kBlockSide; ++chromaRow, u += kBlockSide, v += kBlockSide) {
    const RunChroma<typename Layout::Pixel, Form, true> chroma(loadHalf(u), loadHalf(v));
    for (int row = 0; row < SharedRows; ++row, mcu += kRunPixels) {
      storeRun<Layout>(pixels + (chromaRow * SharedRows + row) * stride, chroma.with(opaqueLanes(), load<U8x16>(mcu)));
    }
  }
}

/// Three planes of `Side` by `Side` samples.
template <int Side, class Layout, class Form = SevenBitForm>
void decodeFull(const uint8_t* mcu, uint8_t* pixels, ptrdiff_t stride) {
  // Side 16 gives planes of 256 samples in 16 runs, Side 8 planes of 64 samples in 4 runs.
  constexpr int kPlane = Side * Side;
  for (int run = 0; run < kPlane / kRunPixels; ++run, mcu += kRunPixels) {
    // mcu advances with the runs, so these fixed offsets stay on the samples that belong to the
    // current luma.
    const RunChroma<typename Layout::Pixel, Form, false> chroma(load<U8x16>(mcu + kPlane),
                                                                load<U8x16>(mcu + 2 * kPlane));
    storeMcuRun<Side, Layout>(pixels, stride, run, chroma.with(opaqueLanes(), load<U8x16>(mcu)));
  }
}

template <class Layout>
void decodeGray(const uint8_t* mcu, uint8_t* pixels, ptrdiff_t stride) {
  for (int run = 0; run < kBlockSamples / kRunPixels; ++run, mcu += kRunPixels) {
    const U8x16 luma = load<U8x16>(mcu);
    // The last two channels are u and v for AYUV, where gray means neutral chroma. For the RGB
    // layouts they are green and blue, which must equal red, so luma is repeated.
    const U8x16 rest = std::same_as<Layout, Ayuv4444> ? U8x16{} + kNeutralChroma : luma;
    storeMcuRun<kBlockSide, Layout>(pixels, stride, run, {opaqueLanes(), luma, rest, rest});
  }
}

// Works a pixel at a time on three planes of one block each: red, green, blue. The __restrict
// qualifiers require that mcu and pixels do not overlap.
void decodeRgb(const uint8_t* __restrict mcu, uint8_t* __restrict pixels, ptrdiff_t stride) {
  for (int y = 0; y < kBlockSide; ++y, mcu += kBlockSide) {
    for (int x = 0; x < kBlockSide; ++x) {
      const Argb color{kOpaque, mcu[x], mcu[x + kBlockSamples], mcu[x + 2 * kBlockSamples]};
      Ayuv4444::store(pixels + y * stride + x * kWorkingPixelBytes, toAyuv(color));
    }
  }
}

// Halves round up: 1 and 2 give 2. Lanes of 16 bits hold the sum of two bytes, at most 511 with
// the rounding.
I16x8 averageUp(I16x8 a, I16x8 b) { return (a + b + 1) >> 1; }

// Treats each two neighbouring bytes as one 16-bit lane and splits it by mask and shift. Bytes 10
// and 13 become 12. Their order within the lane does not matter to an average.
I16x8 averagePairs(U8x16 samples) {
  const U16x8 pairs = as<U16x8>(samples);
  return averageUp(as<I16x8>(pairs & 0xFF), as<I16x8>(pairs >> 8));
}

template <int SharedRows>
void encodeSubsampled(const uint8_t* pixels, uint8_t* mcu, ptrdiff_t stride) {
  uint8_t* chroma = mcu + 2 * SharedRows * kBlockSamples;
  for (int chromaRow = 0; chromaRow < kBlockSide; ++chromaRow, chroma += kBlockSide) {
    I16x8 u{};
    I16x8 v{};
    for (int row = 0; row < SharedRows; ++row, mcu += kRunPixels) {
      const YuvRun run = loadRun(pixels + (chromaRow * SharedRows + row) * stride);
      store(mcu, run.luma);
      // Neighbours in a row are averaged first, then the rows, and both steps round up. The
      // samples 0, 1 over 0, 0 therefore give 1, not the 0 of a single rounded mean. With
      // SharedRows 1 the second step never runs.
      u = row == 0 ? averagePairs(run.u) : averageUp(u, averagePairs(run.u));
      v = row == 0 ? averagePairs(run.v) : averageUp(v, averagePairs(run.v));
    }
    // Averages of bytes stay within 0 to 255, so the saturation changes nothing here. Only half of
    // the narrowed vector is stored, hence the same lanes are passed twice.
    storeHalf(chroma, narrowSaturated(u, u));
    storeHalf(chroma + kBlockSamples, narrowSaturated(v, v));
  }
}

// Takes two rows of eight pixels a run. Alpha is dropped, and without WithChroma only the 64 luma
// bytes are written.
template <bool WithChroma>
void encodeFull(const uint8_t* pixels, uint8_t* mcu, ptrdiff_t stride) {
  for (int row = 0; row < kBlockSide; row += 2, mcu += kRunPixels) {
    const YuvRun run = loadRun(pixels + row * stride, pixels + (row + 1) * stride);
    store(mcu, run.luma);
    if constexpr (WithChroma) {
      store(mcu + kBlockSamples, run.u);
      store(mcu + 2 * kBlockSamples, run.v);
    }
  }
}

}  // namespace

// The converter is passed as variadic arguments because the commas in its template list would
// otherwise split it.
#define MCU_DECODER(name, ...) \
  void name(const uint8_t* mcu, uint8_t* pixels, int32_t stride, void*) { __VA_ARGS__(mcu, pixels, stride); }

// The two YUV420 to ARGB8888 decoders ask for ExactForm, while the other YUV to RGB decoders take
// the default SevenBitForm. The SubsBest pair expects chroma already at full size, 16 by 16
// samples a plane.
MCU_DECODER(pixconv_MCU_YUV420ToARGB8888, decodeSubsampled<2, Argb8888, ExactForm>)
MCU_DECODER(pixconv_MCU_YUV420ToBGRA8888, decodeSubsampled<2, Bgra8888>)
MCU_DECODER(pixconv_MCU_YUV420ToRGBA8888, decodeSubsampled<2, Rgba8888>)
MCU_DECODER(pixconv_MCU_YUV420ToAYUV4444, decodeSubsampled<2, Ayuv4444>)
MCU_DECODER(pixconv_MCU_YUV420ToARGB8888SubsBest, decodeFull<2 * kBlockSide, Argb8888, ExactForm>)
MCU_DECODER(pixconv_MCU_YUV420ToAYUV4444SubsBest, decodeFull<2 * kBlockSide, Ayuv4444>)
MCU_DECODER(pixconv_MCU_YUV422ToARGB8888, decodeSubsampled<1, Argb8888>)
MCU_DECODER(pixconv_MCU_YUV422ToBGRA8888, decodeSubsampled<1, Bgra8888>)
MCU_DECODER(pixconv_MCU_YUV422ToRGBA8888, decodeSubsampled<1, Rgba8888>)
MCU_DECODER(pixconv_MCU_YUV422ToAYUV4444, decodeSubsampled<1, Ayuv4444>)
MCU_DECODER(pixconv_MCU_YUV444ToARGB8888, decodeFull<kBlockSide, Argb8888>)
MCU_DECODER(pixconv_MCU_YUV444ToBGRA8888, decodeFull<kBlockSide, Bgra8888>)
MCU_DECODER(pixconv_MCU_YUV444ToRGBA8888, decodeFull<kBlockSide, Rgba8888>)
MCU_DECODER(pixconv_MCU_YUV444ToAYUV4444, decodeFull<kBlockSide, Ayuv4444>)
MCU_DECODER(pixconv_MCU_RGB444ToAYUV4444, decodeRgb)
MCU_DECODER(pixconv_MCU_YUV400ToARGB8888, decodeGray<Argb8888>)
MCU_DECODER(pixconv_MCU_YUV400ToBGRA8888, decodeGray<Bgra8888>)
MCU_DECODER(pixconv_MCU_YUV400ToRGBA8888, decodeGray<Rgba8888>)
MCU_DECODER(pixconv_MCU_YUV400ToAYUV4444, decodeGray<Ayuv4444>)

#define MCU_ENCODER(name, ...) \
  void name(const uint8_t* pixels, uint8_t* mcu, int32_t stride) { __VA_ARGS__(pixels, mcu, stride); }

MCU_ENCODER(pixconv_MCU_AYUV4444ToYUV420, encodeSubsampled<2>)
MCU_ENCODER(pixconv_MCU_AYUV4444ToYUV422, encodeSubsampled<1>)
MCU_ENCODER(pixconv_MCU_AYUV4444ToYUV444, encodeFull<true>)
MCU_ENCODER(pixconv_MCU_AYUV4444ToYUV400, encodeFull<false>)
