// What a stitcher does with its masks: keep account of the coverage, blank what is not covered, and blend.
#include "analysis/hdr_pyramid/levels.h"
#include "analysis/panorama_pyramid/reduce.h"
#include "fotoquel/analysis/panorama_pyramid.h"

using namespace fotoquel;

namespace {

/// The box of one level, if there are boxes and that one says anything.
const UTIL_RECT* boxAt(const UTIL_RECT* boxes, int level) {
  // A box that lacks width or height counts as no box.
  return boxes != nullptr && boxes[level].width != 0 && boxes[level].height != 0 ? &boxes[level] : nullptr;
}

// The right and bottom edges are added in 64 bits, where they cannot overflow. {0, 0, 10, 10} and
// {20, 5, 10, 10} give {0, 0, 30, 15}.
UTIL_RECT boundsOfBoth(const UTIL_RECT& a, const UTIL_RECT& b) {
  const int32_t x = std::min(a.x, b.x);
  const int32_t y = std::min(a.y, b.y);
  return {x, y, saturate<int32_t>(std::max(int64_t{a.x} + a.width, int64_t{b.x} + b.width) - x),
          saturate<int32_t>(std::max(int64_t{a.y} + a.height, int64_t{b.y} + b.height) - y)};
}

// Where nothing is covered yet there is nothing to blend with, so a nonzero mask becomes full;
// elsewhere the mask keeps its weight for the blend. A mask of 40 over coverage 0 turns both into
// kFullMask, but over covered ground it stays 40.
void claim(Plane<uint8_t> coverage, Plane<uint8_t> mask) {
  for (int y = 0; y < coverage.height; ++y) {
    for (int x = 0; x < coverage.width; ++x) {
      const uint8_t covered = coverage.at(x, y);
      const uint8_t own = mask.at(x, y);
      const uint8_t claimed = own != 0 ? kFullMask : 0;
      mask.at(x, y) = covered == 0 ? claimed : own;
      coverage.at(x, y) = covered | claimed;
    }
  }
}

bool haveOneShape(const QXBITMAPPYRAMID* a, const QXBITMAPPYRAMID* b) {
  return isPyramid(a, PyramidKind::kLaplacian) && isPyramid(b, PyramidKind::kLaplacian) &&
         a->levelCount == b->levelCount && sameSize(*a->levels[0], *b->levels[0]);
}

template <class T>
void mergeLevel(const QXBITMAPPYRAMID& first, const QXBITMAPPYRAMID& second, GrayPlane mask, const UTIL_RECT* box,
                int level, QXBITMAPPYRAMID& out) {
  // Cropping all four planes alike keeps their samples aligned. Outside the box, `out` is not
  // written.
  const UTIL_RECT area = clipBox(box, mask);
  blendPlanes<T>(levelOf<T>(first, level).crop(area), levelOf<T>(second, level).crop(area), mask.crop(area),
                 levelOf<T>(out, level).crop(area));
}

}  // namespace

// Each call builds on the coverage left by those before it, so the order of the pictures matters.
// The mask may have more levels than the coverage; its surplus coarse levels stay as they are.
ZOLERROR panopyr_adjustMaskWithBoundingBoxes(QXBITMAPPYRAMID* coverage, UTIL_RECT* coverageBoxes, QXBITMAPPYRAMID* mask,
                                             const UTIL_RECT* maskBoxes) {
  if (!isPyramid(coverage, PyramidKind::kGaussian) || !isPyramid(mask, PyramidKind::kGaussian) ||
      mask->levelCount < coverage->levelCount || !sameSize(*mask->levels[0], *coverage->levels[0])) {
    return ZOLERR_BAD_ARGUMENT;
  }
  for (int level = 0; level < levelCountOf(*coverage); ++level) {
    const UTIL_RECT* box = boxAt(maskBoxes, level);
    if (box != nullptr && coverageBoxes != nullptr) coverageBoxes[level] = boundsOfBoth(coverageBoxes[level], *box);
    const UTIL_RECT area = clipBox(box, levelOf(*coverage, level));
    claim(levelOf(*coverage, level).crop(area), levelOf(*mask, level).crop(area));
  }
  return ZOLERR_OK;
}

ZOLERROR panopyr_adjustMask(QXBITMAPPYRAMID* coverage, QXBITMAPPYRAMID* mask) {
  return panopyr_adjustMaskWithBoundingBoxes(coverage, nullptr, mask, nullptr);
}

ZOLERROR panopyr_applyMask(const QXBITMAP_PLANE* plane, const QXBITMAP_PLANE* mask, const UTIL_RECT* box) {
  if (!isBytePlane(plane) || !isBytePlane(mask) || !covers(*mask, *plane)) return ZOLERR_BAD_ARGUMENT;
  // Black for luma, and for other planes the middle value, which means no colour.
  const uint8_t neutral = plane->colorMode == UTIL_COLORMODE_Y8 ? 0 : kMidGray;
  const Plane<uint8_t> samples = planeOf(*plane);
  const UTIL_RECT area = clipBox(box, samples);
  for (int y = 0; y < samples.height; ++y) {
    uint8_t* row = samples.row(y);
    const uint8_t* valid = planeOf(*mask).row(y);
    // In rows outside the box `end` equals area.x, so the two fills blank the whole row. With a
    // box over columns 10 to 29, rows inside it are blanked before 10 and from 30 on.
    const int end = area.x + (y >= area.y && y < area.y + area.height ? area.width : 0);
    std::fill(row, row + area.x, neutral);
    for (int x = area.x; x < end; ++x) {
      const uint8_t sample = row[x];
      // A mask of 1 keeps the sample as fully as the highest value does; no weighting happens
      // here.
      row[x] = valid[x] != 0 ? sample : neutral;
    }
    std::fill(row + end, row + samples.width, neutral);
  }
  return ZOLERR_OK;
}

ZOLERROR panopyr_mergeLaplaciansUsingMaskWithBoundingBoxes(const QXBITMAPPYRAMID* first, const QXBITMAPPYRAMID* second,
                                                           const QXBITMAPPYRAMID* mask, const UTIL_RECT* boxes,
                                                           QXBITMAPPYRAMID* out) {
  if (!haveOneShape(first, second) || !haveOneShape(first, out) || !isPyramid(mask, PyramidKind::kGaussian)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  // The mask may begin with finer levels than the pictures have. With 7 mask levels and 5 picture
  // levels `finer` is 2, so mask level 2 goes with picture level 0, and 6 with 4. The boxes are
  // numbered like the mask's levels.
  const int finer = levelCountOf(*mask) - levelCountOf(*first);
  if (finer < 0 || !sameSize(*mask->levels[finer], *first->levels[0])) return ZOLERR_BAD_ARGUMENT;

  const int top = levelCountOf(*first) - 1;
  for (int level = 0; level < top; ++level) {
    mergeLevel<int16_t>(*first, *second, levelOf(*mask, finer + level), boxAt(boxes, finer + level), level, *out);
  }
  // The coarsest level holds picture bytes instead of signed differences, and is blended without
  // regard to the boxes.
  mergeLevel<uint8_t>(*first, *second, levelOf(*mask, finer + top), nullptr, top, *out);
  return ZOLERR_OK;
}

ZOLERROR panopyr_mergeLaplaciansUsingMask(const QXBITMAPPYRAMID* first, const QXBITMAPPYRAMID* second,
                                          const QXBITMAPPYRAMID* mask, QXBITMAPPYRAMID* out) {
  return panopyr_mergeLaplaciansUsingMaskWithBoundingBoxes(first, second, mask, nullptr, out);
}
