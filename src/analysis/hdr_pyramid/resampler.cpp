/*
 * Steps pictures down and up a pyramid, choosing for each step between the seven-tap kernels and
 * the small ones. A reduction fills memory that the caller supplies, while a prediction yields a
 * single row in a buffer of the object's own. The methods are const yet write to that row and to
 * the scratch, so an object serves one thread at a time, and allocate must have succeeded first.
 */
#include "analysis/hdr_pyramid/resampler.h"

#include "analysis/hdr_pyramid/large_kernels.h"
#include "analysis/hdr_pyramid/small_kernels.h"

namespace fotoquel {

ZOLERROR Resampler::allocate(int width, const Kernels& kernels) {
  kernels_ = kernels;
  ZOL_TRY(row_.allocate(width));
  return scratch_.allocate(kernels.largeLevels > 0 ? width : 0);
}

void Resampler::reduce(GrayPlane source, Plane<uint8_t> dest, int level, int count) const {
  if (kernels_.isLarge(level, count)) {
    reduceLarge(source, dest, scratch_.data());
  } else {
    hdrpyr_reduce(source, dest);
  }
}

Levels Resampler::reduceAll(GrayPlane base, int count, const UpperLevels& upper) const {
  Levels levels{{base}, count};
  for (int level = 1; level < count; ++level) {
    const Plane<uint8_t> reduced = upper.above(base, level);
    reduce(levels[level - 1], reduced, level - 1, count);
    levels.planes[level] = reduced;
  }
  return levels;
}

const uint8_t* Resampler::predict(const Levels& levels, int level, int y) const {
  const int width = levels[level].width;
  const int above = level + 1;
  if (above == levels.count) {
    std::fill_n(row_.data(), width, 0);
  } else if (level == 0 && kernels_.boxFirstLevel) {
    // With 5 levels of which 2 are large, expanding level 3 or 4 uses the large kernel, but
    // reducing does so from level 3 alone.
    hdrpyr_expandReplicate(levels[above], y, width, row_.data());
  } else if (kernels_.isLarge(above, levels.count)) {
    hdrpyr_expandLarge(levels[above], y, width, scratch_.data(), row_.data());
  } else {
    hdrpyr_expand(levels[above], y, width, kernels_.wrap, row_.data());
  }
  return row_.data();
}

}  // namespace fotoquel
