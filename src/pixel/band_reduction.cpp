/*
 * Plans how a picture shrinks to its target size and carries out the part done by averaging boxes.
 * planReduction divides the factor between the decoder's own scale, repeated halving and, where
 * these miss the target, a fractional step. The band and bitmap entry points share one in-place
 * halving loop but round odd sides differently. The output rectangle is found by mapping
 * box-reduced rows to target rows with the vertical step.
 */
#include "pixel/band_reduction.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "fotoquel/pixel/scan_processor.h"
#include "foundation/cpp_helpers/plane.h"
#include "foundation/cpp_helpers/try.h"
#include "pixel/color_forms.h"

namespace fotoquel {
namespace {

constexpr uint32_t kMaxBoxFactor = 16;

// Both roundings count as a hit: 101 by factor 2 reaches 50 or 51, and with `even` 50 or 52.
bool reducesTo(int64_t source, int64_t target, int64_t factor, bool even) {
  const int64_t unit = even ? 2 : 1;
  return target == roundDown(source / factor, unit) || target == roundUp(divideUp(source, factor), unit);
}

/// Truncates a value that is not negative.
template <class T>
T truncated(float value) {
  constexpr T kMax = std::numeric_limits<T>::max();
  // As a float, the maximum of a 32-bit type rounds up to a power of two, so the strict comparison
  // keeps out every value whose cast would be undefined.
  return value < static_cast<float>(kMax) ? static_cast<T>(value) : kMax;
}

/// Averages boxes of 2 x 2 in place. An odd last column or row is averaged with itself.
template <int Channels>
void halve(Plane<uint8_t> plane) {
  // Working in place is possible because output never overtakes input: row y is written from rows
  // 2y and 2y + 1, and likewise along each row.
  for (int y = 0; 2 * y < plane.height; ++y) {
    const uint8_t* upper = plane.row(2 * y);
    const uint8_t* lower = plane.row(std::min(2 * y + 1, plane.height - 1));
    uint8_t* out = plane.row(y);
    for (ptrdiff_t x = 0; x < plane.width; x += 2, out += Channels) {
      const ptrdiff_t left = x * Channels;
      const ptrdiff_t right = x + 1 < plane.width ? left + Channels : left;
      for (int c = 0; c < Channels; ++c) {
        out[c] = static_cast<uint8_t>((upper[left + c] + upper[right + c] + lower[left + c] + lower[right + c]) >> 2);
      }
      // Byte 0 is alpha, which ends up opaque whatever its average was.
      if constexpr (Channels == kWorkingPixelBytes) out[0] = kOpaque;
    }
  }
}

enum class Rounding { kDown, kUp };

// The data pointers and strides stay as they are, so the result lies at the top left of each
// plane. A factor of 16 takes four passes.
void reduceInBoxes(QXBITMAP& bitmap, const ZOLSCANLINE_SAMPLING* sampling, uint32_t factor, Rounding rounding) {
  const auto shrink = [=](int size, uint32_t shift) {
    return rounding == Rounding::kUp ? divideUp(size, 1 << shift) : size >> shift;
  };
  const auto plane = [&](int index, int width, int height) {
    return Plane<uint8_t>{bitmap.planes[index].data, width, height,
                          static_cast<ptrdiff_t>(bitmap.planes[index].scanline)};
  };
  for (; factor > 1; factor /= 2) {
    const UTIL_SIZE halved{shrink(bitmap.width, 1), shrink(bitmap.height, 1)};
    if (bitmap.colorMode == UTIL_COLORMODE_AYUV4444) {
      // Rounding down cuts the odd remainder off here: width 5 is read as 4 to give 2. Rounding up
      // keeps all 5 and gives 3.
      halve<kWorkingPixelBytes>(
          plane(0, std::min(bitmap.width, 2 * halved.width), std::min(bitmap.height, 2 * halved.height)));
    } else {
      for (int i = 0; i < 3 && std::cmp_less(i, sampling->componentCount); ++i) {
        halve<1>(plane(i, shrink(bitmap.width, sampling->horizontalShift[i]),
                       shrink(bitmap.height, sampling->verticalShift[i])));
      }
    }
    bitmap.width = halved.width;
    bitmap.height = halved.height;
  }
}

/// The first target row whose source row is `sourceRow` or a later one.
int64_t firstTargetRow(int64_t sourceRow, float yStep) {
  // Truncation can land one row early. For source row 2 and step 1.5 it gives row 1, which maps
  // back to 1, so the answer is row 2.
  const int64_t row = truncated<int32_t>(static_cast<float>(sourceRow) / yStep);
  return truncated<int32_t>(static_cast<float>(row) * yStep) < sourceRow ? row + 1 : row;
}

}  // namespace

Reduction planReduction(UTIL_SIZE source, UTIL_SIZE target, uint32_t maxDecoderScale, bool evenSides) {
  const float across = static_cast<float>(source.width) / static_cast<float>(target.width);
  const float down = static_cast<float>(source.height) / static_cast<float>(target.height);
  // The side that shrinks less decides: 1000 x 800 to 300 x 300 has ratios 3.33 and 2.67, which
  // gives 2. Enlarging gives 1.
  const int64_t fitting = std::bit_floor(std::max(truncated<uint32_t>(std::min(across, down)), 1u));

  // A target that is the source's size rounded up is reduced by a little less than its factor. Rounding a side up to
  // even serves only a target that no factor reaches otherwise: a 2 x 2 picture fills a 2 x 2 target at its own
  // scale, not as one pixel of its half scale.
  const auto largestReaching = [&](bool even) {
    // Starts one power above `fitting`: 101 to 51 has a ratio of just 1.98, yet factor 2 reaches
    // it by rounding up. A result of 0 means that no power of two fits both sides.
    int64_t factor = 2 * fitting;
    while (factor != 0 && !(reducesTo(source.width, target.width, factor, even) &&
                            reducesTo(source.height, target.height, factor, even))) {
      factor /= 2;
    }
    return factor;
  };
  int64_t exact = largestReaching(false);
  if (exact == 0 && evenSides) exact = largestReaching(true);
  const int64_t factor = exact != 0 ? exact : fitting;

  Reduction plan;
  plan.decoderScale = static_cast<uint32_t>(std::min<int64_t>(factor, maxDecoderScale));
  // The decoder takes what it can and boxes the rest: factor 32 with a decoder limit of 8 leaves
  // 4. What exceeds kMaxBoxFactor falls to the steps below.
  plan.boxFactor = std::bit_floor(static_cast<uint32_t>(std::min<int64_t>(factor / plan.decoderScale, kMaxBoxFactor)));
  plan.targetIsLarger = exact == 0 && (target.width > source.width || target.height > source.height);
  const int64_t reached = int64_t{plan.decoderScale} * plan.boxFactor;
  if (reached != exact && !plan.targetIsLarger) {
    constexpr float kUnitStep = 1 << 16;
    // xStep is in 65536ths, yStep a plain float. From 1000 x 1000 to 400 x 400 the reached factor
    // is 2, so the steps are 81920 and 1.25.
    plan.xStep = truncated<uint32_t>(across / static_cast<float>(reached) * kUnitStep);
    plan.yStep = down / static_cast<float>(reached);
  }
  return plan;
}

ZOLERROR reduceBand(QXBITMAP& band, const ZOLSCANLINE_SAMPLING& sampling, uint32_t boxFactor, bool throughAyuv,
                    QXBITMAP** temporary) {
  if (throughAyuv) {
    if (*temporary == nullptr || (*temporary)->width < band.width || (*temporary)->height < band.height) {
      // The bitmap is kept between calls and replaced only when too small. The exchange clears the
      // caller's pointer first, so a failed creation leaves no dangling one.
      qxbitmap_destroy(std::exchange(*temporary, nullptr));
      ZOL_TRY(qxbitmap_create(band.width, band.height, UTIL_COLORMODE_AYUV4444, temporary));
    }
    zolscanline_copyScanlineToImage_yuvp_ayuv4444(&band, &sampling, *temporary);
    // From here `band` borrows the temporary's pixels and must not outlive them.
    band = {UTIL_COLORMODE_AYUV4444, band.width, band.height, {(*temporary)->planes[0]}};
  }
  reduceInBoxes(band, &sampling, boxFactor, Rounding::kUp);
  return ZOLERR_OK;
}

}  // namespace fotoquel

using namespace fotoquel;

void imagescanproc_downscale(QXBITMAP* bitmap, const ZOLSCANLINE_SAMPLING* sampling, uint32_t boxFactor) {
  reduceInBoxes(*bitmap, sampling, boxFactor, Rounding::kDown);
}

void imagescanproc_calcOutputRect(int32_t firstRow, uint32_t, uint32_t boxFactor, int32_t bandWidth, int32_t bandHeight,
                                  int32_t targetWidth, int32_t targetHeight, float yStep, UTIL_RECT* rect) {
  const int64_t first = firstRow / int64_t{boxFactor};
  const int64_t top = firstTargetRow(first, yStep);
  // The end is mapped just as the next band's start will be, so adjoining bands neither overlap
  // nor leave a gap. With first row 32, height 16, box factor 2 and step 1.5, reduced rows 16 to
  // 24 give target rows 11 to 15, and the next band starts at 16.
  const int64_t bottom = firstTargetRow(first + divideUp<int64_t>(bandHeight, boxFactor), yStep);
  const int64_t height = std::max<int64_t>(std::min<int64_t>(bottom, targetHeight) - top, 0);
  *rect = {0, saturate<int32_t>(top), std::min(targetWidth, bandWidth), static_cast<int32_t>(height)};
}
