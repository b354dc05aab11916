// The search from the coarsest level to the finest.
#include "fotoquel/analysis/registration.h"

#include "analysis/image_math/images.h"
#include "analysis/registration/gradient_field.h"
#include "fotoquel/foundation/fixed_math.h"

using namespace fotoquel;

namespace {

constexpr int kCentre = 4;

// Each level doubles the offset found so far and moves it by at most 1 along each axis, so n
// levels reach 2^n - 1 pixels: three levels reach 1, then 3, then 7.
int searchLevelsFor(uint32_t maxShift) { return static_cast<int>(zolmath_ilog2(maxShift)); }

/// Together these keep the overlap of every level from being empty, wherever the search goes.
bool canSearch(const ZOLIMAGEMATH_PYRAMID& first, const ZOLIMAGEMATH_PYRAMID& second, uint32_t maxShift) {
  const int levels = searchLevelsFor(maxShift);
  if (levels > std::min({first.levelCount, second.levelCount, int{ZOLIMAGEMATH_MAX_LEVELS}})) return false;
  for (int level = 0; level < levels; ++level) {
    const ZOLIMAGE* a = first.levels[level];
    const ZOLIMAGE* b = second.levels[level];
    // The row memory is sized by level 0, so no level may be larger than that. Half the shorter
    // side must also be at least the shift left at this level: a maxShift of 8 needs sides of at
    // least 8 at level 1.
    if (!holdsPixels(a, 1) || !holdsPixels(b, 1) || !sameSize(*a, *b) || !covers(*first.levels[0], *a) ||
        static_cast<uint32_t>(std::min(a->width, a->height) / 2) < maxShift >> level) {
      return false;
    }
  }
  return true;
}

/// The centre wins a tie.
int bestOf(const Scores& scores) {
  const auto best = std::ranges::max_element(scores);
  // Flat pictures score 0 everywhere and so stay at the centre instead of drifting to candidate 0.
  // Among other candidates that tie, the lowest index wins.
  return *best > scores[kCentre] ? static_cast<int>(best - scores.begin()) : kCentre;
}

// Only plane 0 is searched, so it must be the luma; the chroma of an accepted bitmap plays no
// part.
bool startsWithLuma(const QXBITMAP* bitmap) {
  if (bitmap == nullptr) return false;
  QXBITMAP_PLANE plane;
  qxbitmap_getPlane(&plane, bitmap, 0);
  return plane.colorMode == UTIL_COLORMODE_GRAY8 || plane.colorMode == UTIL_COLORMODE_Y8;
}

}  // namespace

ZOLERROR zolgradientfield_registerPyramidsEx(const ZOLIMAGEMATH_PYRAMID* first, const ZOLIMAGEMATH_PYRAMID* second,
                                             uint32_t maxShift, int32_t offset[2], float* confidence) {
  if (first == nullptr || second == nullptr || offset == nullptr || confidence == nullptr ||
      !canSearch(*first, *second, maxShift)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  const int levels = searchLevelsFor(maxShift);
  FieldRows rows;
  // Without levels canSearch() has looked at no image, so level 0 may not be touched. The result
  // is then offset (0, 0) with confidence 0.
  if (levels > 0) ZOL_TRY(rows.allocate(first->levels[0]->width));

  UTIL_POINT found{};
  float share = 0;
  for (int level = levels - 1; level >= 0; --level) {
    const GrayPlane reference = planeOf(*first->levels[level]);
    // One pixel of the coarser level spans two of this one.
    const UTIL_POINT centre{2 * found.x, 2 * found.y};
    const Scores scores = zolgradientfield_matchLevel(reference, planeOf(*second->levels[level]), centre, rows);
    const int best = bestOf(scores);
    const UTIL_RECT overlap = overlapOf(reference, centre);
    found = candidateOf(centre, best);
    // All nine candidates are counted over the same overlap, so their scores compare directly and
    // the share lies between 0 and 1. Each level overwrites it, which leaves the confidence of the
    // finest.
    share = static_cast<float>(scores[best]) / static_cast<float>(sizeProduct(overlap.width, overlap.height));
  }
  offset[0] = found.x;
  offset[1] = found.y;
  *confidence = share;
  return ZOLERR_OK;
}

ZOLERROR zolgradientfield_registerPyramids(const ZOLIMAGEMATH_PYRAMID* first, const ZOLIMAGEMATH_PYRAMID* second,
                                           uint32_t maxShift, int32_t offset[2]) {
  // The fuller call refuses a null confidence, so it gets a place to write and the value is
  // dropped.
  float confidence;
  return zolgradientfield_registerPyramidsEx(first, second, maxShift, offset, &confidence);
}

ZOLERROR zolgradientfield_registerImagesEx(const ZOLIMAGE* first, const ZOLIMAGE* second, uint32_t maxShift,
                                           int32_t offset[2], float* confidence) {
  // Both pyramids are asked for just the levels that the search will use. Whether the two pictures
  // match in size is checked only afterwards, by canSearch().
  const int levels = searchLevelsFor(maxShift);
  OwnedImagePyramid firstPyramid;
  OwnedImagePyramid secondPyramid;
  ZOL_TRY(zolimagemath_createPyramid(first, levels, ZOLIMAGEMATH_PYRAMID_GRAY_MEAN, firstPyramid.receive()));
  ZOL_TRY(zolimagemath_createPyramid(second, levels, ZOLIMAGEMATH_PYRAMID_GRAY_MEAN, secondPyramid.receive()));
  return zolgradientfield_registerPyramidsEx(firstPyramid.get(), secondPyramid.get(), maxShift, offset, confidence);
}

ZOLERROR zolgradientfield_registerImages(const ZOLIMAGE* first, const ZOLIMAGE* second, uint32_t maxShift,
                                         int32_t offset[2]) {
  float confidence;
  return zolgradientfield_registerImagesEx(first, second, maxShift, offset, &confidence);
}

ZOLERROR zolgradientfield_registerBitmaps(const QXBITMAP* first, const QXBITMAP* second, uint32_t maxShift,
                                          int32_t offset[2]) {
  // This also turns away null bitmaps before they are dereferenced below.
  if (!startsWithLuma(first) || !startsWithLuma(second)) return ZOLERR_BAD_ARGUMENT;
  // The views are temporaries that last until the whole call returns, so the search may read
  // through them.
  return zolgradientfield_registerImages(ImageView(planeOf(*first)).get(), ImageView(planeOf(*second)).get(), maxShift,
                                         offset);
}
