// Laplacian bands: taking them out of a Gaussian pyramid, summing them under weights, and putting them back.
#pragma once

#include <span>

#include "analysis/hdr_pyramid/resampler.h"

namespace fotoquel {

/// The kernels of every pyramid of sums that fusion makes.
inline constexpr Kernels kFusionKernels{.largeLevels = 4};

/// How an exposure's band joins the sum of its level. All sums but the finest carry four fraction bits.
enum class BandRule {
  kFinest,  ///< Whole where the weight is at least 128, else not at all.
  kGhost,   ///< Times weight / 255.
  kMean,    ///< As a running weighted mean.
  kTop      ///< The same, but of pixels.
};

constexpr BandRule bandRuleOf(int level, int count, bool hasGhostWeights) {
  if (level == count - 1) return BandRule::kTop;
  if (level == 0) return BandRule::kFinest;
  return hasGhostWeights ? BandRule::kGhost : BandRule::kMean;
}

constexpr bool readsWeightSum(BandRule rule) { return rule == BandRule::kMean || rule == BandRule::kTop; }

/// A row of one exposure's band, which is `pixels` - `predicted`, and its weights.
struct BandRow {
  const uint8_t* pixels;
  const uint8_t* predicted;
  const uint8_t* weights;
};

/// `weightSum` is that of the exposures which `sum` holds already.
void accumulateRow(BandRule rule, const BandRow& band, const uint16_t* weightSum, std::span<int16_t> sum);
void addWeightsRow(const uint8_t* weights, std::span<uint16_t> weightSum);

/// `out` = `predicted` + the band that `sum` holds under `rule`, saturated. A plain band is as the finest.
void addBandRow(BandRule rule, const uint8_t* predicted, const int16_t* sum, std::span<uint8_t> out);

/// Replaces each level but the top one by its band. Level 0 is computed inside `box` and 0 elsewhere.
ZOLERROR convertToLaplacian(QXBITMAPPYRAMID& pyramid, const UTIL_RECT& box);

/// Collapses a Laplacian pyramid down to level `first`, the size of `out`. Detail is added inside `box` only, and
/// nothing is written outside `region`, which contains it.
ZOLERROR collapseLaplacian(const QXBITMAPPYRAMID& pyramid, int first, bool wrap, const UTIL_RECT& box,
                           const UTIL_RECT& region, Plane<uint8_t> out);

}  // namespace fotoquel
