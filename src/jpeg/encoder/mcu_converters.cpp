// From the 32-bit pixels of one MCU to its samples.
#include "fotoquel/pixel/mcu.h"
#include "foundation/simd/cpu.h"
#include "jpeg/encoder/encoder.h"
#include "pixel/color_forms.h"
#include "pixel/word_lanes.h"

namespace fotoquel {
namespace {

using namespace simd;

constexpr int kLanes = ZOLJPEG_BLOCK_SIDE;
// One load of pixels must fill exactly one row of a block.
static_assert(kLanes == kWordLanes);

/// The colour bytes of eight pixels, in their order in memory.
using Channels = std::array<I16x8, 3>;

Channels loadChannels(const uint8_t* pixels) {
  // Word 0 of each pixel is not a colour and is left out.
  const WordLanes words = loadWordLanes(pixels);
  return {words[1], words[2], words[3]};
}

Channels toYuv(const Channels& rgb) { return toYuvLanes(rgb[0], rgb[1], rgb[2]); }

/// The sums of neighbouring lanes of sixteen that are not negative.
I16x8 sumPairs(I16x8 left, I16x8 right) {
  // Each 32-bit lane gets its upper half added to its lower one: the neighbours 3 and 5 leave 8 in
  // the lower half. The shuffle then keeps only the lower halves, first those of `left`, then
  // those of `right`.
  const auto sums = [](I16x8 lanes) { return as<I16x8>(as<U32x4>(lanes) + (as<U32x4>(lanes) >> 16)); };
  return __builtin_shufflevector(sums(left), sums(right), 0, 2, 4, 6, 8, 10, 12, 14);
}

/// One channel at full resolution.
using FullPlane = I16x8[McuLayout::kMaxSide][McuLayout::kMaxSide / kLanes];

/// Each sample is the mean of its window, truncated.
void subsample(const McuLayout& layout, const McuLayout::Component& plane, const FullPlane& full, uint8_t* samples) {
  // How many pixels one sample covers each way. The shift stands in for a division, so their
  // product must be a power of two. Chroma of 4:2:0 has 2 by 2 pixels and shift 2: the sum 1 + 2 +
  // 2 + 2 = 7 becomes 1.
  const int across = layout.width / plane.width();
  const int down = layout.height / plane.height();
  const int shift = std::countr_zero(static_cast<unsigned>(across * down));
  for (int y = 0; y < plane.height(); ++y) {
    for (int block = 0; block < plane.across; ++block) {
      // Adds up the rows of the window for the i-th of the `across` vectors that make one vector
      // of samples.
      const auto columns = [&](int i) {
        I16x8 sum{};
        for (int j = 0; j < down; ++j) sum += full[y * down + j][block * across + i];
        return sum;
      };
      I16x8 sum = columns(0);
      if (across >= 2) sum = sumPairs(sum, columns(1));
      // Two rounds of pairing bring 32 columns down to 8 sums of four, still in order from left to
      // right.
      if (across == 4) sum = sumPairs(sum, sumPairs(columns(2), columns(3)));
      // Blocks of a plane lie side by side, so a row of samples spans the whole plane and not just
      // one block.
      storeHalf(samples + plane.offset + y * plane.width() + block * kLanes, narrowSaturated(sum >> shift, I16x8{}));
    }
  }
}

template <class Pixel>
void mcuFromAnySpacing(const McuLayout& layout, const uint8_t* pixels, ptrdiff_t rowBytes, uint8_t* samples) {
  // Every pixel is converted first and subsampled afterwards. The whole MCU is read, so at the
  // edge of an image the caller must supply pixels up to its full width and height.
  FullPlane full[McuLayout::kMaxPlanes];
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width / kLanes; ++x) {
      Channels channels = loadChannels(pixels + y * rowBytes + x * kLanes * kWorkingPixelBytes);
      if constexpr (std::is_same_v<Pixel, Argb>) channels = toYuv(channels);
      // With a single plane only the first channel, luma, is kept.
      for (int c = 0; c < layout.planeCount; ++c) full[c][y][x] = channels[c];
    }
  }
#pragma GCC unroll 3
  for (int c = 0; c < layout.planeCount; ++c) subsample(layout, layout.planes[c], full[c], samples);
}

constexpr McuFromPixels voskel_mcuFromArgb8888 = mcuFromAnySpacing<Argb>;
constexpr McuFromPixels voskel_mcuFromAyuv4444 = mcuFromAnySpacing<Ayuv>;

/// With the sizes known, the loops become straight code.
template <ORBA_COLORSPACING kSpacing>
[[gnu::flatten]] void mcuFromArgb(const McuLayout&, const uint8_t* pixels, ptrdiff_t rowBytes, uint8_t* samples) {
  // Takes the place of the layout argument, so that the loop bounds are constants. Being static,
  // it can be used in the lambda without a capture.
  static constexpr McuLayout kLayout(kSpacing);
  withBestVectors([=] { mcuFromAnySpacing<Argb>(kLayout, pixels, rowBytes, samples); });
}

template <PIXCONV_MCU_ENCODER* kConvert>
void mcuFromAyuv(const McuLayout&, const uint8_t* pixels, ptrdiff_t rowBytes, uint8_t* samples) {
  // The converter is made for one spacing and needs no layout. The row stride must fit 32 bits.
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
  // A spacing that is not in the table gets the general converters, which read their sizes from
  // the layout at run time.
  const auto* common = std::ranges::find(kCommonSpacings, spacing, &Converters::spacing);
  const Converters converters = common != std::end(kCommonSpacings)
                                    ? *common
                                    : Converters{spacing, voskel_mcuFromArgb8888, voskel_mcuFromAyuv4444};
  if (mode == UTIL_COLORMODE_ARGB8888) return converters.fromArgb;
  // Other colour modes have no converter, so callers must be ready for null.
  return mode == UTIL_COLORMODE_AYUV4444 ? converters.fromAyuv : nullptr;
}

}  // namespace fotoquel
