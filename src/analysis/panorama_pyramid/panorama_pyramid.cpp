// Building and collapsing spherical, masked and boxed pyramids.
#include "fotoquel/analysis/panorama_pyramid.h"

#include "analysis/hdr_pyramid/bands.h"
#include "analysis/panorama_pyramid/reduce.h"

using namespace fotoquel;

namespace {

/// Either a number of levels or a mask, which then decides that number.
struct Recipe {
  // Replaced in create when there is a mask.
  uint32_t levels = 0;
  const QXBITMAPPYRAMID* mask = nullptr;
  // The left and right edges count as neighbours, so the reduction wraps around there.
  bool spherical = false;
  // In samples of level 0; reductions from level 1 on ignore it.
  const UTIL_RECT* box = nullptr;
};

/// `firstMask` is the mask's level of the size of level 0.
void reduceLevels(const Recipe& recipe, int firstMask, QXBITMAPPYRAMID& pyramid) {
  // Each level is reduced from the one before it, so the order from fine to coarse is essential.
  for (int level = 0; level + 1 < levelCountOf(pyramid); ++level) {
    const GrayPlane source = levelOf(pyramid, level);
    const Plane<uint8_t> dest = levelOf(pyramid, level + 1);
    // The mask level is that of the source, since it tells which source samples count.
    const GrayPlane mask = recipe.mask != nullptr ? levelOf(*recipe.mask, firstMask + level) : GrayPlane{};
    // The region is counted in samples of the next level, each of which stands for a block of two
    // by two here.
    const UTIL_RECT region = blocksOf(clipBox(level == 0 ? recipe.box : nullptr, source));
    if (level == 0 && pyramid.boxFirstLevel != 0) {
      // Rounded means of two by two samples: 10, 20, 30 and 41 give 25, or 20 if the mask leaves
      // out the 41. Without a mask all four count.
      averageBlocks(source, mask, region, dest);
    } else if (recipe.mask != nullptr) {
      panopyr_reduce(source, mask, region, recipe.spherical, dest);
    } else {
      // This takes no region and needs none: without a mask, level 0 goes through averageBlocks,
      // and the box matters to no later level.
      hdrpyr_reduce(source, dest, recipe.spherical);
    }
  }
}

ZOLERROR create(const QXBITMAP_PLANE* plane, PyramidKind kind, Recipe recipe, QXBITMAPPYRAMID** pyramid) {
  if (!isBytePlane(plane) || pyramid == nullptr) return ZOLERR_BAD_ARGUMENT;
  int firstMask = 0;
  if (recipe.mask != nullptr) {
    if (!isPyramid(recipe.mask, PyramidKind::kGaussian)) return ZOLERR_BAD_ARGUMENT;
    // If the mask has 8 levels and its level 2 is as large as the plane, the pyramid gets 6
    // levels.
    firstMask = findLevel(*recipe.mask, planeOf(*plane));
    recipe.levels = levelCountOf(*recipe.mask) - firstMask;
  }
  OwnedBitmapPyramid built;
  ZOL_TRY(startGaussianPyramid(plane, recipe.levels, built));
  built->spherical = recipe.spherical;
  // Also true without a mask. It has to be set before reduceLevels, which reads it to choose the
  // first reduction.
  built->boxFirstLevel = firstMask == 0;
  reduceLevels(recipe, firstMask, *built);
  // The Gaussian levels have to be complete by now, as the differences are taken between them. If
  // this fails, `*pyramid` stays as it was.
  if (kind == PyramidKind::kLaplacian) ZOL_TRY(convertToLaplacian(*built, clipBox(recipe.box, planeOf(*plane))));
  *pyramid = built.release();
  return ZOLERR_OK;
}

}  // namespace

uint32_t panopyr_numLevelsFromSize(int32_t width, int32_t height) { return levelCountFor(width, height); }

ZOLERROR panopyr_createGaussianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels, QXBITMAPPYRAMID** pyramid) {
  return create(plane, PyramidKind::kGaussian, {.levels = levels}, pyramid);
}

ZOLERROR panopyr_createSphericalGaussianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels,
                                                QXBITMAPPYRAMID** pyramid) {
  return create(plane, PyramidKind::kGaussian, {.levels = levels, .spherical = true}, pyramid);
}

ZOLERROR panopyr_createSphericalGaussianPyramidWithBoundingBox(const QXBITMAP_PLANE* plane, uint32_t levels,
                                                               const UTIL_RECT* box, QXBITMAPPYRAMID** pyramid) {
  return create(plane, PyramidKind::kGaussian, {.levels = levels, .spherical = true, .box = box}, pyramid);
}

// There is no `levels` parameter, because the mask decides the number.
ZOLERROR panopyr_createMaskedGaussianPyramid(const QXBITMAP_PLANE* plane, const QXBITMAPPYRAMID* mask,
                                             QXBITMAPPYRAMID** pyramid) {
  return create(plane, PyramidKind::kGaussian, {.mask = mask}, pyramid);
}

ZOLERROR panopyr_createMaskedSphericalGaussianPyramid(const QXBITMAP_PLANE* plane, const QXBITMAPPYRAMID* mask,
                                                      QXBITMAPPYRAMID** pyramid) {
  return create(plane, PyramidKind::kGaussian, {.mask = mask, .spherical = true}, pyramid);
}

ZOLERROR panopyr_createLaplacianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels, QXBITMAPPYRAMID** pyramid) {
  return create(plane, PyramidKind::kLaplacian, {.levels = levels}, pyramid);
}

ZOLERROR panopyr_createSphericalLaplacianPyramid(const QXBITMAP_PLANE* plane, uint32_t levels,
                                                 QXBITMAPPYRAMID** pyramid) {
  return create(plane, PyramidKind::kLaplacian, {.levels = levels, .spherical = true}, pyramid);
}

ZOLERROR panopyr_createMaskedLaplacianPyramid(const QXBITMAP_PLANE* plane, const QXBITMAPPYRAMID* mask,
                                              QXBITMAPPYRAMID** pyramid) {
  return create(plane, PyramidKind::kLaplacian, {.mask = mask}, pyramid);
}

ZOLERROR panopyr_createMaskedSphericalLaplacianPyramid(const QXBITMAP_PLANE* plane, const QXBITMAPPYRAMID* mask,
                                                       QXBITMAPPYRAMID** pyramid) {
  return create(plane, PyramidKind::kLaplacian, {.mask = mask, .spherical = true}, pyramid);
}

ZOLERROR panopyr_createMaskedSphericalLaplacianPyramidWithBoundingBox(const QXBITMAP_PLANE* plane,
                                                                      const QXBITMAPPYRAMID* mask, const UTIL_RECT* box,
                                                                      QXBITMAPPYRAMID** pyramid) {
  return create(plane, PyramidKind::kLaplacian, {.mask = mask, .spherical = true, .box = box}, pyramid);
}

ZOLERROR panopyr_collapseLaplacian(const QXBITMAPPYRAMID* pyramid, const UTIL_RECT* box, const QXBITMAP_PLANE* out) {
  if (!isPyramid(pyramid, PyramidKind::kLaplacian) || !isBytePlane(out)) return ZOLERR_BAD_ARGUMENT;
  const Plane<uint8_t> picture = planeOf(*out);
  // The size of `out` decides where the collapse ends: a picture as large as level 2 leaves the
  // finer levels 0 and 1 out. A result equal to the level count means that no level has that size.
  const int first = findLevel(*pyramid, picture);
  if (first == levelCountOf(*pyramid)) return ZOLERR_BAD_ARGUMENT;

  const UTIL_RECT detailed = clipBox(box, picture);
  const UTIL_RECT blocks = blocksOf(detailed);
  // Doubling turns blocks back into samples. At an odd edge that reaches too far, as 51 blocks
  // span 102 columns of a picture 101 wide, so the result is clipped again below.
  const UTIL_RECT expanded{2 * blocks.x, 2 * blocks.y, 2 * blocks.width, 2 * blocks.height};
  return collapseLaplacian(*pyramid, first, pyramid->spherical != 0, detailed, clipBox(&expanded, picture), picture);
}
