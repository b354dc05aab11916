// Building and collapsing the pyramids of one plane.
#include "fotoquel/analysis/hdr_pyramid.h"

#include "analysis/hdr_pyramid/bands.h"
#include "analysis/hdr_pyramid/large_kernels.h"
#include "analysis/hdr_pyramid/small_kernels.h"

using namespace fotoquel;

namespace {

// isPyramid() comes first because it proves that level 0 exists, which the size comparison then
// reads.
bool isPyramidOf(const QXBITMAPPYRAMID* pyramid, PyramidKind kind, const QXBITMAP_PLANE* plane) {
  return isPyramid(pyramid, kind) && isBytePlane(plane) && sameSize(*pyramid->levels[0], *plane);
}

}  // namespace

uint32_t hdrpyr_numLevelsFromSize(int32_t width, int32_t height) { return levelCountFor(width, height); }

// Each level is reduced from the one before, starting at a copy of `plane`. `*pyramid` is written
// only on success; until then `gaussian` owns the levels and frees them on an early return.
ZOLERROR hdrpyr_createGaussianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels, uint32_t largeLevels,
                                      QXBITMAPPYRAMID** pyramid) {
  if (pyramid == nullptr) return ZOLERR_BAD_ARGUMENT;
  OwnedBitmapPyramid gaussian;
  ZOL_TRY(startGaussianPyramid(plane, levels, gaussian));
  gaussian->largeLevels = largeLevels;

  const Kernels kernels{largeLevels};
  Resampler resampler;
  ZOL_TRY(resampler.allocate(plane->width, kernels));
  const int count = levelCountOf(*gaussian);
  for (int level = 0; level + 1 < count; ++level) {
    const Plane<uint8_t> reduced = levelOf(*gaussian, level + 1);
    // `levels` is not capped by the plane's size, so a level can get too small for the large
    // kernel. With 3 outputs, reduceAt() would mirror output 1 around sample 4 and read down to
    // index -1; with 4 outputs, output 2 starts from sample 6 and stops at 1.
    if (kernels.isLarge(level, count) && !covers(reduced, kMinLargeKernelSize)) return ZOLERR_BAD_ARGUMENT;
    resampler.reduce(levelOf(*gaussian, level), reduced, level, count);
  }
  *pyramid = gaussian.release();
  return ZOLERR_OK;
}

ZOLERROR hdrpyr_createLaplacianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels, QXBITMAPPYRAMID** pyramid) {
  if (pyramid == nullptr) return ZOLERR_BAD_ARGUMENT;
  OwnedBitmapPyramid built;
  ZOL_TRY(hdrpyr_createGaussianPyramid(plane, levels, 0, built.receive()));
  // The box is the whole plane, so the finest band is computed everywhere.
  ZOL_TRY(convertToLaplacian(*built, boundsOf(*plane)));
  *pyramid = built.release();
  return ZOLERR_OK;
}

// A `limit` of 3 on a pyramid of 5 fills levels 0 to 2 and leaves the pixels and `filled` marks of
// 3 and 4 as they were. Level 0 is copied even when `limit` is 0.
ZOLERROR hdrpyr_fillGaussianPyramid(const QXBITMAP_PLANE* plane, uint32_t limit, QXBITMAPPYRAMID* pyramid) {
  if (!isPyramidOf(pyramid, PyramidKind::kGaussian, plane)) return ZOLERR_BAD_ARGUMENT;
  copyPlane(planeOf(*plane), levelOf(*pyramid, 0));
  pyramid->filled[0] = 1;
  const auto count = static_cast<int>(std::min(limit, pyramid->levelCount));
  for (int level = 1; level < count; ++level) {
    hdrpyr_reduce(levelOf(*pyramid, level - 1), levelOf(*pyramid, level));
    pyramid->filled[level] = 1;
  }
  return ZOLERR_OK;
}

ZOLERROR hdrpyr_collapseLaplacian(const QXBITMAPPYRAMID* pyramid, const QXBITMAP_PLANE* out) {
  if (!isPyramidOf(pyramid, PyramidKind::kLaplacian, out)) return ZOLERR_BAD_ARGUMENT;
  return collapseLaplacian(*pyramid, 0, false, boundsOf(*out), boundsOf(*out), planeOf(*out));
}

ZOLERROR hdrpyr_collapseScaledLaplacian(const QXBITMAPPYRAMID* pyramid, const QXBITMAP_PLANE* out) {
  if (!isPyramidOf(pyramid, PyramidKind::kSums, out)) return ZOLERR_BAD_ARGUMENT;
  const int count = levelCountOf(*pyramid);
  // The top level is the smallest, so if it is large enough the finer ones are too.
  if (pyramid->largeLevels > 0 && !covers(*pyramid->levels[count - 1], kMinLargeKernelSize)) return ZOLERR_BAD_ARGUMENT;

  Collapser collapser;
  ZOL_TRY(collapser.allocate({out->width, out->height}, count, {pyramid->largeLevels, pyramid->boxFirstLevel != 0}));
  collapser.run(planeOf(*out), count, [&](int level, int y, const uint8_t* predicted, std::span<uint8_t> row) {
    // With 5 levels, level 0 takes kFinest, 1 to 3 take kMean and 4 takes kTop. A lone level
    // counts as the top.
    addBandRow(bandRuleOf(level, count, false), predicted, levelOf<int16_t>(*pyramid, level).row(y), row);
  });
  return ZOLERR_OK;
}

void scaleDownGaussianLarge(const QXBITMAP_PLANE* source, const QXBITMAP_PLANE* dest, uint8_t* scratch) {
  // A failed check leaves `dest` untouched, and the caller is not told.
  if (isBytePlane(source) && isBytePlane(dest) && scratch != nullptr && sameSize(*dest, levelSize(*source, 1)) &&
      covers(*dest, kMinLargeKernelSize)) {
    reduceLarge(planeOf(*source), planeOf(*dest), scratch);
  }
}
