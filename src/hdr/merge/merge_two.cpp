// Two exposures blended through one mask: the share of the second one at every pixel.
#include "analysis/image_math/images.h"
#include "fotoquel/analysis/image_math.h"
#include "fotoquel/analysis/multiband_blend.h"
#include "fotoquel/foundation/fixed_math.h"
#include "foundation/cpp_helpers/plane.h"
#include "hdr/merge/merge.h"

namespace fotoquel {

namespace {

enum BlendMode : uint32_t { kBlendByWeights = 0, kBlendBandsByThreshold = 1, kBlendPixelsByThreshold = 2 };

/// The grey level at which the threshold histograms are taken: an eighth of the size.
constexpr int32_t kHistogramLevel = 3;

/// Levels of the mask pyramid: as many as halving (to n / 2 + 1) leaves both sides at 3 or more, up to the cap.
int32_t blendLevels(UTIL_SIZE size, uint32_t cap) {
  int32_t width = size.width;
  int32_t height = size.height;
  int32_t levels = 0;
  for (;;) {
    width = width / 2 + 1;
    if (width >= 3) height = height / 2 + 1;
    if (width < 3 || height < 3 || std::cmp_greater_equal(levels, cap)) return levels;
    ++levels;
  }
}

/// The mask of a table without a pair mask: m0 becomes 255 m1 / (m0 + m1), or 0 where both weights are 0.
void pairShare(Plane<uint8_t> m0, Plane<const uint8_t> m1) {
  for (int y = 0; y < m0.height; ++y) {
    uint8_t* __restrict share = m0.row(y);
    const uint8_t* second = m1.row(y);
    for (int x = 0; x < m0.width; ++x) {
      const uint32_t sum = uint32_t{share[x]} + second[x];
      share[x] = sum == 0 ? 0 : static_cast<uint8_t>(255 * uint32_t{second[x]} / sum);
    }
  }
}

ZOLERROR maskFromWeights(const QXIMAGEMERGE& merge, const MergeInputs& inputs, UTIL_SIZE size, OwnedBitmap& mask) {
  const QXIMAGEMERGE_WELLNESSIF& table = *merge.table;
  ZOL_TRY(createMask(size, mask));
  if (table.pairMask != nullptr) return table.pairMask(&inputs.views[0], &inputs.views[1], mask.get());
  // Contexts describe three sources.
  if (table.createContext != nullptr) return ZOLERR_NOT_SUPPORTED;
  OwnedBitmap second;
  ZOL_TRY(createMask(size, second));
  const ZOLERROR first = table.wellness(nullptr, &inputs.views[0], 0, mask.get());
  ZOL_TRY(table.wellness(nullptr, &inputs.views[1], 1, second.get()));
  ZOL_TRY(first);
  pairShare(planeOf(*mask), planeOf(*second));
  return ZOLERR_OK;
}

/// The luma threshold of source 1 that passes as many pixels as `threshold` passes of source 0.
uint32_t matchedThreshold(const QXIMAGEMERGE& merge, uint32_t threshold) {
  std::array<std::array<uint32_t, ZOLIMAGEMATH_HISTOGRAM_BINS>, 2> histograms{};
  for (uint32_t index = 0; index < 2; ++index) {
    const UTIL_RECT rect = rectOfSource(merge, index);
    const UTIL_RECT scaled{rect.x / 8, rect.y / 8, rect.width / 8, rect.height / 8};
    zolimagemath_intensityHistogram(merge.sources[index].grey->levels[kHistogramLevel], &scaled,
                                    histograms[index].data());
  }
  uint64_t target = 0;
  for (uint32_t level = threshold; level < ZOLIMAGEMATH_HISTOGRAM_BINS; ++level) target += histograms[0][level];
  uint64_t sum = 0;
  for (uint32_t level = ZOLIMAGEMATH_HISTOGRAM_BINS - 1; level > 0; --level) {
    sum += histograms[1][level];
    if (sum >= target) return level;
  }
  return 0;
}

/// The power of two nearest to `r`, halfway rounding up.
uint32_t nearestPowerOfTwo(uint32_t r) {
  const uint32_t below = zolmath_flp2(r);
  return zolmath_flp2(r + (zolmath_clp2(r) - below) / 2);
}

ZOLERROR maskFromThresholds(const QXIMAGEMERGE& merge, const MergeInputs& inputs, UTIL_SIZE size, OwnedBitmap& mask) {
  const PairOptions& options = merge.options;
  ZOL_TRY(createMask(size, mask));
  const uint32_t t0 = options.threshold;
  const uint32_t t1 = options.matchedThreshold == 1 ? matchedThreshold(merge, t0) : 0;
  const auto value = static_cast<uint8_t>(options.strength * 255 / 100);
  const Plane<const uint8_t> luma0 = planeOf(inputs.views[0]);
  const Plane<const uint8_t> luma1 = planeOf(inputs.views[1]);
  const Plane<uint8_t> out = planeOf(*mask);
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* a = luma0.row(y);
    const uint8_t* b = luma1.row(y);
    uint8_t* __restrict share = out.row(y);
    for (int x = 0; x < out.width; ++x) share[x] = a[x] >= t0 && b[x] >= t1 ? value : 0;
  }
  if (options.blur == 0) return ZOLERR_OK;
  const uint32_t r = options.blur * static_cast<uint32_t>(size.width) / static_cast<uint32_t>(merge.validArea.width);
  const uint32_t radius = nearestPowerOfTwo(r);
  return radius < 2 ? ZOLERR_OK : zolimagemath_pyrBlur(mask.get(), radius);
}

/// A plane of a view, dressed as an image for the blend of images.
ImageView imageOf(const QXIMAGEMERGE_VIEW& view, uint32_t index) { return ImageView(planeOf(view, index)); }

/// The planes of a view: Y, then U and V at half the size.
constexpr uint32_t kViewPlanes = 3;

/// The levels of the mask of a blend of pixels: at the size of luma, and one up at the size of chroma.
constexpr int32_t kLumaMask = 0;
constexpr int32_t kChromaMask = 1;
constexpr int32_t kPixelMaskLevels = 2;

ZOLERROR blendPixels(const MergeInputs& inputs, const OwnedBitmap& mask, MergeTarget& target) {
  OwnedImagePyramid pyramid;
  ZOL_TRY(
      zolimagemath_createPyramid_bm(mask.get(), kPixelMaskLevels, ZOLIMAGEMATH_PYRAMID_GRAY_MEAN, pyramid.receive()));
  for (uint32_t index = 0; index < kViewPlanes; ++index) {
    const ImageView a = imageOf(inputs.views[0], index);
    const ImageView b = imageOf(inputs.views[1], index);
    const ImageView out = imageOf(target.resultView, index);
    // Chroma takes its mask one level up, where the sizes match.
    const ZOLIMAGE* share = pyramid->levels[index == 0 ? kLumaMask : kChromaMask];
    zolimagemath_blendImages(a.get(), b.get(), share, const_cast<ZOLIMAGE*>(out.get()));
  }
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR mergeTwo(const QXIMAGEMERGE& merge, const MergeInputs& inputs, MergeTarget& target) {
  OwnedBitmap mask;
  if (merge.options.blendMode == kBlendByWeights) {
    ZOL_TRY(maskFromWeights(merge, inputs, target.size, mask));
  } else {
    ZOL_TRY(maskFromThresholds(merge, inputs, target.size, mask));
  }
  if (merge.options.blendMode == kBlendPixelsByThreshold) return blendPixels(inputs, mask, target);

  const int32_t levels = blendLevels(target.size, merge.levelCap);
  OwnedImagePyramid pyramid;
  ZOL_TRY(zolimagemath_createPyramid_bm(mask.get(), levels, ZOLIMAGEMATH_PYRAMID_GAUSSIAN, pyramid.receive()));
  return mlb_mergeImagesUsingMask_420P(&inputs.views[0], &inputs.views[1], pyramid.get(), levels, target.result);
}

}  // namespace fotoquel
