// From the 32-bit pixels of one MCU to its samples.
#include "base/support/cpu.h"
#include "codecs/jpeg/zoljpeg/encoder/encoder.h"
#include "fotoquel/pixel/mcu.h"
#include "ipl/pixconv/color_forms.h"

namespace fotoquel {
namespace {

constexpr int kMaxMcuPixels = McuLayout::kMaxSide * McuLayout::kMaxSide;

struct FullPlanes {
  uint8_t samples[McuLayout::kMaxPlanes][kMaxMcuPixels];
};

Ayuv asAyuv(Ayuv pixel) { return pixel; }
Ayuv asAyuv(Argb pixel) { return toAyuv(pixel); }

template <class Pixel>
void split(const McuLayout& layout, const uint8_t* pixels, ptrdiff_t rowBytes, FullPlanes& __restrict full) {
  for (int y = 0; y < layout.height; ++y) {
    const uint8_t* row = pixels + y * rowBytes;
    for (int x = 0; x < layout.width; ++x) {
      const uint8_t* p = row + x * kWorkingPixelBytes;
      const Ayuv pixel = asAyuv(Pixel{p[0], p[1], p[2], p[3]});
      full.samples[0][y * layout.width + x] = pixel.y;
      full.samples[1][y * layout.width + x] = pixel.u;
      full.samples[2][y * layout.width + x] = pixel.v;
    }
  }
}

/// Each sample is the mean of its window, truncated.
void subsample(const McuLayout& layout, const McuLayout::Component& plane, const uint8_t* __restrict full,
               uint8_t* __restrict samples) {
  const int across = layout.width / plane.width();
  const int down = layout.height / plane.height();
  const int shift = std::countr_zero(static_cast<unsigned>(across * down));
  for (int y = 0; y < plane.height(); ++y) {
    for (int x = 0; x < plane.width(); ++x) {
      const uint8_t* window = full + y * down * layout.width + x * across;
      uint16_t sum = 0;
      for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) sum += window[j * layout.width + i];
      }
      samples[plane.offset + y * plane.width() + x] = static_cast<uint8_t>(sum >> shift);
    }
  }
}

template <class Pixel>
void mcuFromAnySpacing(const McuLayout& layout, const uint8_t* pixels, ptrdiff_t rowBytes, uint8_t* samples) {
  FullPlanes full;
  split<Pixel>(layout, pixels, rowBytes, full);
#pragma GCC unroll 3
  for (int c = 0; c < layout.planeCount; ++c) subsample(layout, layout.planes[c], full.samples[c], samples);
}

/// With the sizes known, the loops become straight vector code.
template <ORBA_COLORSPACING kSpacing>
[[gnu::flatten]] void mcuFromArgb(const McuLayout&, const uint8_t* pixels, ptrdiff_t rowBytes, uint8_t* samples) {
  static constexpr McuLayout kLayout(kSpacing);
  withBestVectors([=] { mcuFromAnySpacing<Argb>(kLayout, pixels, rowBytes, samples); });
}

template <PIXCONV_MCU_ENCODER* kConvert>
void mcuFromAyuv(const McuLayout&, const uint8_t* pixels, ptrdiff_t rowBytes, uint8_t* samples) {
  kConvert(pixels, samples, static_cast<int32_t>(rowBytes));
}

struct Converters {
  ORBA_COLORSPACING spacing;
  McuFromPixels fromArgb;
  McuFromPixels fromAyuv;
};

template <ORBA_COLORSPACING kSpacing, PIXCONV_MCU_ENCODER* kFromAyuv>
constexpr Converters kFixed = {kSpacing, mcuFromArgb<kSpacing>, mcuFromAyuv<kFromAyuv>};

constexpr Converters kCommonSpacings[] = {
    kFixed<ORBA_COLORSPACING_YUV420, pixconv_MCU_AYUV4444ToYUV420>,
    kFixed<ORBA_COLORSPACING_YUV422, pixconv_MCU_AYUV4444ToYUV422>,
    kFixed<ORBA_COLORSPACING_YUV444, pixconv_MCU_AYUV4444ToYUV444>,
    kFixed<ORBA_COLORSPACING_YUV400, pixconv_MCU_AYUV4444ToYUV400>,
};

}  // namespace

McuFromPixels mcuConverterFor(UTIL_COLORMODE mode, ORBA_COLORSPACING spacing) {
  const auto* common = std::ranges::find(kCommonSpacings, spacing, &Converters::spacing);
  const Converters converters = common != std::end(kCommonSpacings)
                                    ? *common
                                    : Converters{spacing, mcuFromAnySpacing<Argb>, mcuFromAnySpacing<Ayuv>};
  if (mode == UTIL_COLORMODE_ARGB8888) return converters.fromArgb;
  return mode == UTIL_COLORMODE_AYUV4444 ? converters.fromAyuv : nullptr;
}

}  // namespace fotoquel
