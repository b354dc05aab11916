// Exposure fusion one exposure at a time, into stored sums.
#include "analysis/hdr_pyramid/bands.h"
#include "fotoquel/analysis/hdr_pyramid.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kPlaneCount = 3;
// Indexed by the plane number that componentOf takes, so the order must stay Y, U, V for a plane
// to meet its own sum.
constexpr std::array<QXBITMAPPYRAMID * ZOLHDRPYRAMID::*, kPlaneCount> kSums{&ZOLHDRPYRAMID::ySum, &ZOLHDRPYRAMID::uSum,
                                                                            &ZOLHDRPYRAMID::vSum};

/// A plane of a YUV420P picture. The chroma of an odd last column or row is left out, as the sums leave it out.
QXBITMAP_PLANE componentOf(const QXBITMAP& picture, uint32_t index) {
  QXBITMAP_PLANE plane;
  qxbitmap_getPlane(&plane, &picture, index);
  // Plane 0 keeps the size that qxbitmap_getPlane gave it, so this also serves the weight and
  // ghost bitmaps, of which plane 0 alone is read.
  if (index > 0) {
    plane.width = picture.width / 2;
    plane.height = picture.height / 2;
  }
  return plane;
}

bool isPlanar420(const QXBITMAP* bitmap) { return bitmap != nullptr && bitmap->colorMode == UTIL_COLORMODE_YUV420P; }

// Whether `picture` can be added to the sums or receive their result. The order of the tests
// matters: the luma sum's level 0 is read after the pointer and the three sums have passed.
bool takes(const ZOLHDRPYRAMID* pyramid, const QXBITMAP* picture) {
  return pyramid != nullptr && isPlanar420(picture) &&
         std::ranges::all_of(kSums, [&](auto sum) { return isPyramid(pyramid->*sum, PyramidKind::kSums); }) &&
         sameSize(*pyramid->ySum->levels[0], *picture);
}

bool matches(const QXBITMAPPYRAMID* weights, const QXBITMAPPYRAMID* weightSum) {
  return isPyramid(weights, PyramidKind::kGaussian) && isPyramid(weightSum, PyramidKind::kSums) &&
         weights->levelCount == weightSum->levelCount && sameSize(*weights->levels[0], *weightSum->levels[0]);
}

/// The coarsest level of `weights` that covers `plane`, or -1.
int firstWeightLevel(const QXBITMAPPYRAMID& weights, const QXBITMAP_PLANE& plane) {
  // Searching from the coarse end finds the level nearest in size. With weights of 640 by 480 and
  // levels that halve, a luma plane of that size gets level 0 and its chroma of 320 by 240 gets
  // level 1.
  int level = levelCountOf(weights) - 1;
  while (level >= 0 && !covers(*weights.levels[level], plane)) --level;
  return level;
}

// Adds one plane's bands to `sum`, row by row. A band is the difference between a Gaussian level
// and its prediction. `weightSum` must still hold the earlier exposures' weights without this
// one's, because the running mean uses it as the weight of what `sum` already contains.
void hdrpyr_accumulateWeighted(const Levels& gaussian, const Resampler& resampler, const QXBITMAPPYRAMID& weights,
                               const QXBITMAPPYRAMID& weightSum, int firstWeights, QXBITMAPPYRAMID& sum) {
  for (int level = 0; level < gaussian.count; ++level) {
    const int weightLevel = firstWeights + level;
    // A band takes its rule from the weight level that it reads, one level up for the half-size chroma. Were the
    // chroma to take the rule of its own level, the band below the last ghost level would add smooth weights as if
    // they were a ghost map, without their running mean, and a chroma that every exposure shares would not come
    // out as it went in.
    const BandRule rule = bandRuleOf(level, gaussian.count, weights.filled[weightLevel] != 0);
    const GrayPlane own = levelOf(weights, weightLevel);
    const Plane<uint16_t> earlier = levelOf<uint16_t>(weightSum, weightLevel);
    const Plane<int16_t> total = levelOf<int16_t>(sum, level);
    // The sum's size bounds the loop, as the weight level may be larger than the plane.
    for (int y = 0; y < total.height; ++y) {
      accumulateRow(rule, {gaussian[level].row(y), resampler.predict(gaussian, level, y), own.row(y)}, earlier.row(y),
                    std::span(total.row(y), total.width));
    }
  }
}

ZOLERROR createSum(UTIL_SIZE size, int levels, UTIL_COLORMODE mode, QXBITMAPPYRAMID*& sum) {
  // The chroma asks for one level fewer than the luma, which would be -1 for a count of 0; the
  // limit turns that into 0.
  ZOL_TRY(qxbitmappyramid_create(size.width, size.height, std::max(levels, 0), mode, 0, 0, &sum));
  // hdrpyr_addLaplacianPyramid hands this to its resampler, so the setting travels with the sum
  // and applies to the exposures added to it.
  sum->largeLevels = kFusionKernels.largeLevels;
  return ZOLERR_OK;
}

}  // namespace

// Builds the plane's Gaussian levels in temporary memory and adds the weighted bands to `sum`. It
// leaves `weightSum` alone: the same weights serve three planes, and hdrpyr_add counts them once
// afterwards.
ZOLERROR hdrpyr_addLaplacianPyramid(const QXBITMAP_PLANE* plane, const QXBITMAPPYRAMID* weights,
                                    const QXBITMAPPYRAMID* weightSum, QXBITMAPPYRAMID* sum) {
  if (!isBytePlane(plane) || !matches(weights, weightSum) || !isPyramid(sum, PyramidKind::kSums)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  const int count = levelCountFor(plane->width, plane->height);
  const int firstWeights = firstWeightLevel(*weights, *plane);
  // The plane's levels must fit into the weights' from firstWeights on. With 6 weight levels, a
  // chroma plane of 5 levels that starts at level 1 just fits, as 1 + 5 = 6.
  if (!sameSize(*sum->levels[0], *plane) || count != levelCountOf(*sum) || firstWeights < 0 ||
      firstWeights + count > levelCountOf(*weights)) {
    return ZOLERR_BAD_ARGUMENT;
  }

  UpperLevels upper;
  Resampler resampler;
  ZOL_TRY(upper.allocate({plane->width, plane->height}, count));
  ZOL_TRY(resampler.allocate(plane->width, {sum->largeLevels}));
  const Levels gaussian = resampler.reduceAll(planeOf(*plane), count, upper);
  hdrpyr_accumulateWeighted(gaussian, resampler, *weights, *weightSum, firstWeights, *sum);
  return ZOLERR_OK;
}

// Comes after the planes of an exposure have been added; run earlier, it would make the running
// means count that exposure's weights twice.
ZOLERROR hdrpyr_add(const QXBITMAPPYRAMID* weights, QXBITMAPPYRAMID* weightSum) {
  if (!matches(weights, weightSum)) return ZOLERR_BAD_ARGUMENT;
  for (int level = 0; level < levelCountOf(*weightSum); ++level) {
    const GrayPlane own = levelOf(*weights, level);
    const Plane<uint16_t> total = levelOf<uint16_t>(*weightSum, level);
    for (int y = 0; y < total.height; ++y) addWeightsRow(own.row(y), std::span(total.row(y), total.width));
  }
  return ZOLERR_OK;
}

ZOLERROR zolhdrpyramid_create_clear(int32_t width, int32_t height, UTIL_COLORMODE weightMode, UTIL_COLORMODE planeMode,
                                    ZOLHDRPYRAMID** pyramid) {
  if (pyramid == nullptr) return ZOLERR_BAD_ARGUMENT;
  const int count = levelCountFor(width, height);
  // The owner holds the half-built pyramid, so an early return releases what was made so far, and
  // `*pyramid` is written on success alone.
  OwnedHdrPyramid sums(allocate<ZOLHDRPYRAMID>(count).release());
  if (!sums) return ZOLERR_NO_MEMORY;
  ZOL_TRY(createSum({width, height}, count, weightMode, sums->weightSum));
  ZOL_TRY(createSum({width, height}, count, planeMode, sums->ySum));
  // Halving rounds down as componentOf does, so a picture 5 pixels wide has chroma sums 2 wide.
  // Half the size also means one level fewer.
  ZOL_TRY(createSum({width / 2, height / 2}, count - 1, planeMode, sums->uSum));
  ZOL_TRY(createSum({width / 2, height / 2}, count - 1, planeMode, sums->vSum));
  *pyramid = sums.release();
  return ZOLERR_OK;
}

// Makes the weight pyramid and the three band pyramids directly from a single exposure, without
// going through accumulateRow or a running mean.
ZOLERROR zolhdrpyramid_create_init(const QXBITMAP* exposure, const QXBITMAP* weight, ZOLHDRPYRAMID** pyramid) {
  if (!isPlanar420(exposure) || weight == nullptr || pyramid == nullptr) return ZOLERR_BAD_ARGUMENT;
  const int count = levelCountFor(exposure->width, exposure->height);
  OwnedHdrPyramid sums(allocate<ZOLHDRPYRAMID>(count).release());
  if (!sums) return ZOLERR_NO_MEMORY;
  const QXBITMAP_PLANE weights = componentOf(*weight, 0);
  ZOL_TRY(hdrpyr_createGaussianPyramid(&weights, count, kFusionKernels.largeLevels, &sums->weightSum));
  for (uint32_t index = 0; index < kPlaneCount; ++index) {
    const QXBITMAP_PLANE plane = componentOf(*exposure, index);
    ZOL_TRY(hdrpyr_createLaplacianPyramid(&plane, index == 0 ? count : count - 1, &((*sums).*kSums[index])));
  }
  *pyramid = sums.release();
  return ZOLERR_OK;
}

namespace {

/// Adds the exposure's bands to the sums, each weighted by `weights`, and the weights to their own sum.
ZOLERROR addWeighted(const QXBITMAP& exposure, const QXBITMAPPYRAMID& weights, ZOLHDRPYRAMID& pyramid) {
  for (uint32_t index = 0; index < kPlaneCount; ++index) {
    const QXBITMAP_PLANE plane = componentOf(exposure, index);
    ZOL_TRY(hdrpyr_addLaplacianPyramid(&plane, &weights, pyramid.weightSum, pyramid.*kSums[index]));
  }
  return hdrpyr_add(&weights, pyramid.weightSum);
}

}  // namespace

ZOLERROR zolhdrpyramid_addLaplacianPyramid(const QXBITMAP* exposure, const QXBITMAP* weight, const QXBITMAP* ghost,
                                           uint32_t textureLevels, ZOLHDRPYRAMID* pyramid) {
  if (!takes(pyramid, exposure) || weight == nullptr) return ZOLERR_BAD_ARGUMENT;
  OwnedBitmapPyramid weights;
  const QXBITMAP_PLANE weightPlane = componentOf(*weight, 0);
  // The weights get as many levels as the pyramid has, because matches() refuses a different count
  // from the weight sum's.
  ZOL_TRY(hdrpyr_createGaussianPyramid(&weightPlane, pyramid->levelCount, 0, weights.receive()));
  // The ghost map must be in the weights before the first band is added: the accumulation looks at
  // the `filled` flag of each weight level to choose its rule.
  if (ghost != nullptr) {
    const QXBITMAP_PLANE ghostPlane = componentOf(*ghost, 0);
    ZOL_TRY(hdrpyr_fillGaussianPyramid(&ghostPlane, textureLevels, weights.get()));
  }
  return addWeighted(*exposure, *weights, *pyramid);
}

// Rebuilds the three planes independently. `result` must be YUV420P and of the luma sum's size.
// The weight sum is not needed here, as the running means were divided by their weights while they
// were accumulated.
ZOLERROR zolhdrpyramid_collapse_multiScaled(const ZOLHDRPYRAMID* pyramid, QXBITMAP* result) {
  if (!takes(pyramid, result)) return ZOLERR_BAD_ARGUMENT;
  for (uint32_t index = 0; index < kPlaneCount; ++index) {
    const QXBITMAP_PLANE plane = componentOf(*result, index);
    ZOL_TRY(hdrpyr_collapseScaledLaplacian(pyramid->*kSums[index], &plane));
  }
  return ZOLERR_OK;
}

void zolhdrpyramid_destroy(ZOLHDRPYRAMID* pyramid) {
  if (pyramid == nullptr) return;
  qxbitmappyramid_destroy(pyramid->weightSum);
  // The sums go before the record, which holds the pointers to them.
  for (auto sum : kSums) qxbitmappyramid_destroy(pyramid->*sum);
  destroy(pyramid);
}
