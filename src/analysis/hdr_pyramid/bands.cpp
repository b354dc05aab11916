/*
 * Does the arithmetic on pyramid bands, the differences between a level's pixels and their
 * prediction from the coarser level. One half works on rows for exposure fusion: accumulateRow
 * adds weighted bands to 16-bit sums, and addBandRow turns those sums back into pixels. Both must
 * be given the same rule for a level, since the rule sets the scale of the stored sum. The other
 * half works on whole pyramids: convertToLaplacian replaces Gaussian levels with unscaled bands,
 * and collapseLaplacian adds them up again.
 */
#include "analysis/hdr_pyramid/bands.h"

#include "foundation/cpp_helpers/handles.h"
#include "foundation/simd/cpu.h"

namespace fotoquel {
namespace {

// Sums other than the finest are kept in sixteenths, so a band of 10 at full weight is stored as
// 160.
constexpr int kFractionBits = 4;
constexpr int kOne = 1 << kFractionBits;
constexpr int kFinestWeightShift = 7;

int16_t addWhole(int16_t sum, int16_t band, uint8_t weight) {
  // The shift makes the weight a yes or no: 128 to 255 add the whole band, 0 to 127 add nothing.
  return static_cast<int16_t>(sum + static_cast<int16_t>(band * (weight >> kFinestWeightShift)));
}

int16_t addShare(int16_t sum, int16_t band, uint8_t weight) {
  const int product = static_cast<int16_t>(kOne * weight) * band;
  // The shifts divide by 255 with rounding. For band 10 and weight 255 the product is 40800;
  // adding 159 and 128 gives 41087, and the last shift gives 160, which is 10 in sixteenths.
  return static_cast<int16_t>(sum + ((product + ((product + 128) >> 8) + 128) >> 8));
}

/// Where nothing has any weight yet the numerator is 0, and so is the mean.
int16_t joinMean(int16_t mean, uint16_t weightSum, int16_t band, uint8_t weight) {
  // The old mean counts with the weight gathered so far. A mean of 160 with weight sum 100, joined
  // by band 20 at weight 100, gives (16000 + 32000) / 200 = 240, which is 15 in sixteenths.
  const float total =
      static_cast<float>(mean) * static_cast<float>(weightSum) + static_cast<float>(kOne * weight * band);
  return static_cast<int16_t>(static_cast<int>(total / static_cast<float>(std::max(weightSum + weight, 1))));
}

/// Sets each sum to `join(x, sum, band, weight)`.
template <class Join>
void joinRow(BandRow row, int16_t* __restrict sum, size_t width, Join join) {
  for (size_t x = 0; x < width; ++x) {
    sum[x] = join(x, sum[x], static_cast<int16_t>(row.pixels[x] - row.predicted[x]), row.weights[x]);
  }
}

template <class Unscale>
void addRow(const uint8_t* predicted, const int16_t* sum, uint8_t* __restrict out, size_t width, Unscale unscale) {
  // A band beyond a byte's range saturates the pixel anyway, and limiting it first keeps the lanes at 16 bits.
  constexpr int16_t kMax = 255;
  for (size_t x = 0; x < width; ++x) {
    // The upper limit is enough to stay within 16 bits: the sum is at most 255 + 255, and adding a
    // prediction of 0 or more cannot take the lowest band below -32768.
    const auto pixel = static_cast<int16_t>(predicted[x] + std::min<int16_t>(unscale(sum[x]), kMax));
    out[x] = static_cast<uint8_t>(std::min(std::max<int16_t>(pixel, 0), kMax));
  }
}

}  // namespace

// The rule is chosen outside the pixel loop, so that joinRow is compiled once per rule and has no
// branch on it. `weightSum` is read for the running mean alone.
void accumulateRow(BandRule rule, const BandRow& band, const uint16_t* weightSum, std::span<int16_t> sum) {
  withBestVectors([=] {
    const auto join = [&](auto step) { joinRow(band, sum.data(), sum.size(), step); };
    if (rule == BandRule::kFinest) {
      join([](size_t, auto... sample) { return addWhole(sample...); });
    } else if (rule == BandRule::kGhost) {
      join([](size_t, auto... sample) { return addShare(sample...); });
    } else {
      join([=](size_t x, int16_t mean, auto... sample) { return joinMean(mean, weightSum[x], sample...); });
    }
  });
}

void addWeightsRow(const uint8_t* weights, std::span<uint16_t> weightSum) {
  // The total is 16 bits wide: 257 weights of 255 reach exactly 65535, and more would wrap around.
  for (size_t x = 0; x < weightSum.size(); ++x) weightSum[x] = static_cast<uint16_t>(weightSum[x] + weights[x]);
}

void addBandRow(BandRule rule, const uint8_t* predicted, const int16_t* sum, std::span<uint8_t> out) {
  withBestVectors([=] {
    const auto add = [&](auto unscale) { addRow(predicted, sum, out.data(), out.size(), unscale); };
    if (rule == BandRule::kFinest) {
      add([](int16_t value) { return value; });
    } else if (rule == BandRule::kTop) {
      // Division drops the fraction towards zero, where a shift would round down: -8 gives 0, not
      // -1.
      add([](int16_t value) { return static_cast<int16_t>(value / kOne); });
    } else {
      // Rounds half up, in two shifts so that the largest sum does not overflow.
      add([](int16_t value) { return static_cast<int16_t>(((value >> (kFractionBits - 1)) + 1) >> 1); });
    }
  });
}

// Works in place from the finest level up, so the coarser level that a prediction needs is still
// Gaussian when it is read. The coarsest level stays as 8-bit pixels, from which a collapse
// starts.
ZOLERROR convertToLaplacian(QXBITMAPPYRAMID& pyramid, const UTIL_RECT& box) {
  Levels gaussian{{}, levelCountOf(pyramid)};
  for (int level = 0; level < gaussian.count; ++level) gaussian.planes[level] = levelOf(pyramid, level);
  Resampler resampler;
  ZOL_TRY(resampler.allocate(gaussian[0].width, {0, pyramid.boxFirstLevel != 0, pyramid.spherical != 0}));

  for (int level = 0; level + 1 < gaussian.count; ++level) {
    const GrayPlane pixels = gaussian[level];
    OwnedBitmap bitmap;
    ZOL_TRY(qxbitmap_create(pixels.width, pixels.height, UTIL_COLORMODE_GRAY16, bitmap.receive()));
    const Plane<int16_t> band = planeOf<int16_t>(*bitmap);
    std::fill(band.data, band.row(band.height), 0);
    // At level 0 the bands outside `box` stay at the zero filled in above.
    const UTIL_RECT area = level == 0 ? box : boundsOf(band);
    for (int y = area.y; y < area.y + area.height; ++y) {
      const uint8_t* predicted = resampler.predict(gaussian, level, y);
      for (int x = area.x; x < area.x + area.width; ++x) {
        band.at(x, y) = static_cast<int16_t>(pixels.at(x, y) - predicted[x]);
      }
    }
    qxbitmap_destroy(std::exchange(pyramid.levels[level], bitmap.release()));
  }
  return ZOLERR_OK;
}

ZOLERROR collapseLaplacian(const QXBITMAPPYRAMID& pyramid, int first, bool wrap, const UTIL_RECT& box,
                           const UTIL_RECT& region, Plane<uint8_t> out) {
  const int count = levelCountOf(pyramid) - first;
  Collapser collapser;
  // The prediction has to match the one that the bands were taken from, or adding them would not
  // restore the pixels. The option for the first level therefore applies when the collapse goes
  // down to level 0.
  ZOL_TRY(collapser.allocate({out.width, out.height}, count, {0, first == 0 && pyramid.boxFirstLevel != 0, wrap}));
  const auto hasRow = [](const UTIL_RECT& rect, int y) { return y >= rect.y && y < rect.y + rect.height; };

  // `level` counts from `first`, hence first + level for the stored one.
  collapser.run(out, count, [&](int level, int y, const uint8_t* predicted, std::span<uint8_t> row) {
    if (level == count - 1) {
      std::copy_n(levelOf(pyramid, first + level).row(y), row.size(), row.data());
      return;
    }
    const int16_t* band = levelOf<int16_t>(pyramid, first + level).row(y);
    // These bands were stored unscaled at every level, so the rule for whole values fits them all.
    if (level > 0) {
      addBandRow(BandRule::kFinest, predicted, band, row);
      return;
    }
    // The last level writes just what was asked for: the plain prediction within `region`, then
    // prediction plus band within `box`, which wins where the two overlap. Pixels outside both are
    // left as they were.
    if (hasRow(region, y)) std::copy_n(predicted + region.x, region.width, row.data() + region.x);
    if (hasRow(box, y)) addBandRow(BandRule::kFinest, predicted + box.x, band + box.x, row.subspan(box.x, box.width));
  });
  return ZOLERR_OK;
}

}  // namespace fotoquel
