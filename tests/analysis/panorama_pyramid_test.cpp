/*
 * Compares the panorama pyramid builders with one model, then checks how masks are adjusted,
 * applied and used for merging. The builders have different parameters, so `build` wraps each in a
 * common signature and kBuilders pairs it with the traits that tell modelPyramid what to expect.
 * Laplacian results are also collapsed, to the full size and to half of it, and must give back the
 * plane and its first Gaussian level. Masks come from holeyMask, whose levels are filled
 * independently, so a builder that read the wrong level would be noticed.
 */
#include "tests/analysis/pyramid_model.h"

namespace fotoquel::test {
namespace {

using PlaneIn = const QXBITMAP_PLANE*;
using MaskIn = const QXBITMAPPYRAMID*;
using Out = QXBITMAPPYRAMID**;

constexpr int kLevels = 4;
constexpr UTIL_RECT kBox{7, 3, 500, 10};  // Reaches beyond the right edge.
// kBox halved outwards: the start rounds down, 7 to 3 and 3 to 1, and the end rounds up, 507 to
// 254 and 13 to 7, which leaves 251 columns and 6 rows.
constexpr UTIL_RECT kBoxAtLevel1{3, 1, 251, 6};

// The right and bottom ends are exclusive, so a box without width or height contains nothing.
bool contains(const UTIL_RECT& box, int x, int y) {
  return x >= box.x && y >= box.y && x < box.x + box.width && y < box.y + box.height;
}

Grid zeroOutside(const Grid& grid, const UTIL_RECT& box) {
  return tabulate(grid, [&](int x, int y) { return contains(box, x, y) ? grid(x, y) : 0; });
}

Grid modelAverage(const Grid& source, const Grid* mask) {
  return tabulate(halfOf(source), [&](int x, int y) {
    int sum = 0;
    int count = 0;
    for (const auto& [column, row] :
         {std::pair{2 * x, 2 * y}, {2 * x + 1, 2 * y}, {2 * x, 2 * y + 1}, {2 * x + 1, 2 * y + 1}}) {
      // On an odd size the last block reaches past the edge, so the mean covers just the samples
      // that exist and that the mask admits. With 10 and 11 left it is (21 + 1) / 2 = 11; with
      // none left it is 0, which also avoids dividing by zero.
      if (!source.has(column, row) || (mask != nullptr && (*mask)(column, row) == 0)) continue;
      sum += source(column, row);
      ++count;
    }
    return count == 0 ? 0 : (sum + count / 2) / count;
  });
}

/// Every level has scattered holes of its own, and a large one.
OwnedBitmapPyramid holeyMask(UTIL_SIZE size, int levels) {
  OwnedBitmapPyramid mask;
  // Building a pyramid from a blank plane gives every level its proper size; the samples are then
  // overwritten in place.
  const Pixels blank(flat(size, 0));
  EXPECT_OK(panopyr_createGaussianPyramid(&blank.plane, levels, mask.receive()));
  Random random;
  for (int level = 0; level < levels; ++level) {
    const Plane<uint8_t> plane = planeOf(*mask->levels[level]);
    for (int y = 0; y < plane.height; ++y) {
      // The left quarter stays zero as the large hole. Elsewhere a zero first factor makes the
      // scattered ones, and the product is at most 2 * 127 = 254.
      for (int x = plane.width / 4; x < plane.width; ++x)
        plane.at(x, y) = random.between(0, 2) * random.between(1, 127);
    }
  }
  return mask;
}

// Bits that combine; modelPyramid tests each on its own.
enum Trait { kLaplacian = 1, kSpherical = 2, kMasked = 4, kBoxed = 8 };

template <auto Builder>
ZOLERROR build(PlaneIn plane, MaskIn mask, Out out) {
  const auto call = [=](auto source) {
    // Picks the call that Builder accepts, with or without the box. `source` is a generic
    // parameter, so the branch not taken is never instantiated for it.
    if constexpr (std::is_invocable_v<decltype(Builder), PlaneIn, decltype(source), Out>) {
      return Builder(plane, source, out);
    } else {
      return Builder(plane, source, &kBox, out);
    }
  };
  // A mask pointer does not convert to a level count, so this tells the masked builders from those
  // that take kLevels. The latter ignore `mask`.
  if constexpr (
      requires { Builder(plane, mask, out); } || requires { Builder(plane, mask, &kBox, out); }) {
    return call(mask);
  } else {
    return call(kLevels);
  }
}

constexpr std::pair<ZOLERROR (*)(PlaneIn, MaskIn, Out), int> kBuilders[] = {
    {build<panopyr_createGaussianPyramid>, 0},
    {build<panopyr_createSphericalGaussianPyramid>, kSpherical},
    {build<panopyr_createSphericalGaussianPyramidWithBoundingBox>, kSpherical | kBoxed},
    {build<panopyr_createMaskedGaussianPyramid>, kMasked},
    {build<panopyr_createMaskedSphericalGaussianPyramid>, kMasked | kSpherical},
    {build<panopyr_createLaplacianPyramid>, kLaplacian},
    {build<panopyr_createSphericalLaplacianPyramid>, kLaplacian | kSpherical},
    {build<panopyr_createMaskedLaplacianPyramid>, kLaplacian | kMasked},
    {build<panopyr_createMaskedSphericalLaplacianPyramid>, kLaplacian | kMasked | kSpherical},
    {build<panopyr_createMaskedSphericalLaplacianPyramidWithBoundingBox>, kLaplacian | kMasked | kSpherical | kBoxed}};

/// `masks` begins at the plane's size.
Grids modelPyramid(const Grid& plane, const Grids& masks, int traits, bool boxFirstLevel) {
  const bool wrap = (traits & kSpherical) != 0;
  Grids levels{plane};
  for (int k = 0; k + 1 < kLevels; ++k) {
    const Grid* mask = (traits & kMasked) != 0 ? &masks[k] : nullptr;
    // `boxFirstLevel` means the mean over blocks of 2 x 2 and has nothing to do with kBoxed.
    levels.push_back(k == 0 && boxFirstLevel ? modelAverage(plane, mask) : modelReduce(levels[k], wrap, mask));
    // Blanking comes before the next reduction, so the coarser levels are built from the blanked
    // one.
    if (k == 0 && (traits & kBoxed) != 0) levels[1] = zeroOutside(levels[1], kBoxAtLevel1);
  }
  if ((traits & kLaplacian) == 0) return levels;
  // Taken before the loop below, which turns levels[1] from a Gaussian level into a difference.
  const Grid repeated = tabulate(plane, [&](int x, int y) { return levels[1](x / 2, y / 2); });
  for (int k = 0; k + 1 < kLevels; ++k) {
    levels[k] = difference(levels[k], k == 0 && boxFirstLevel ? repeated : modelExpand(levels[k + 1], levels[k], wrap));
  }
  if ((traits & kBoxed) != 0) levels[0] = zeroOutside(levels[0], kBox);
  return levels;
}

TEST(PanoramaPyramid, EveryBuilderFollowsTheModelAndCollapsesExactly) {
  for (const auto& [width, height, finerMasks] : {std::array{150, 22, 0}, {91, 37, 0}, {91, 22, 1}, {150, 37, 1}}) {
    const Grid plane = noise({width, height}, width);
    const Pixels source(plane);
    const OwnedBitmapPyramid mask = holeyMask({width << finerMasks, height << finerMasks}, kLevels + finerMasks);
    Grids masks = gridsOf(*mask);
    // With finer masks the pyramid starts at twice the plane's size. Dropping that level lines the
    // masks up with the plane again.
    masks.erase(masks.begin(), masks.begin() + finerMasks);
    for (const auto& [builder, traits] : kBuilders) {
      SCOPED_TRACE(testing::Message() << width << " x " << height << ", traits " << traits);
      OwnedBitmapPyramid pyramid;
      ASSERT_OK(builder(&source.plane, mask.get(), pyramid.receive()));
      // A masked builder whose mask has a finer level on top makes its first level with the
      // ordinary reduction; the other cases average blocks.
      const bool boxFirstLevel = finerMasks == 0 || (traits & kMasked) == 0;
      EXPECT_EQ(gridsOf(*pyramid), modelPyramid(plane, masks, traits, boxFirstLevel));
      if ((traits & kLaplacian) == 0) continue;

      const UTIL_RECT box = (traits & kBoxed) != 0 ? kBox : boundsOf(plane);
      const Pixels out(flat({width, height}, 0)), half(flat(halfOf(plane), 0));
      ASSERT_OK(panopyr_collapseLaplacian(pyramid.get(), (traits & kBoxed) != 0 ? &box : nullptr, &out.plane));
      EXPECT_EQ(zeroOutside(out.grid(), box), zeroOutside(plane, box));
      // The collapse may write whole blocks of 2 x 2 around the box and nothing further. For kBox,
      // rows 3 to 12 widen to 2 to 13 and the first column from 7 to 6.
      EXPECT_EQ(out.grid(), zeroOutside(out.grid(), {box.x & ~1, box.y & ~1, width, box.height + 2}));
      // An output of half the size stops the collapse one level early.
      ASSERT_OK(panopyr_collapseLaplacian(pyramid.get(), nullptr, &half.plane));
      EXPECT_EQ(half.grid(), modelPyramid(plane, masks, traits & ~kLaplacian, boxFirstLevel)[1]);
    }
  }
}

TEST(PanoramaPyramid, RefusesSizesOfNoLevelAndSurvivesFailedAllocations) {
  const Pixels plane(flat({40, 24}, 9)), other(flat({41, 24}, 9));
  const OwnedBitmapPyramid mask = holeyMask({40, 24}, 3);
  OwnedBitmapPyramid pyramid;
  EXPECT_EQ(panopyr_createMaskedGaussianPyramid(&other.plane, mask.get(), pyramid.receive()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(panopyr_createMaskedGaussianPyramid(&plane.plane, nullptr, pyramid.receive()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(panopyr_createGaussianPyramid(&plane.plane, 17, pyramid.receive()), ZOLERR_BAD_ARGUMENT);
  failEachAllocation([&] {
    OwnedBitmapPyramid bands;
    ZOL_TRY(panopyr_createMaskedLaplacianPyramid(&plane.plane, mask.get(), bands.receive()));
    // The plane is 41 columns wide and the bands 40, so the collapse must refuse it. The next call
    // writes over the source plane, but since collapsing is exact its samples stay the same for
    // later runs.
    EXPECT_EQ(panopyr_collapseLaplacian(bands.get(), nullptr, &other.plane), ZOLERR_BAD_ARGUMENT);
    return panopyr_collapseLaplacian(bands.get(), nullptr, &plane.plane);
  });
}

TEST(PanoramaMask, ANewFrameClaimsWhatNobodyCovers) {
  const Pixels covered(Grid{6, 1, {0, 0, 9, 9, 0, 0}}), frame(Grid{6, 1, {0, 40, 40, 0, 40, 40}});
  OwnedBitmapPyramid coverage, mask;
  ASSERT_OK(panopyr_createGaussianPyramid(&covered.plane, 2, coverage.receive()));
  ASSERT_OK(panopyr_createGaussianPyramid(&frame.plane, 2, mask.receive()));
  UTIL_RECT coverageBoxes[] = {{2, 0, 9, 4}, {1, 0, 1, 1}};
  const UTIL_RECT maskBoxes[] = {{-3, 0, 8, 1}, {}};
  ASSERT_OK(panopyr_adjustMaskWithBoundingBoxes(coverage.get(), coverageBoxes, mask.get(), maskBoxes));
  // Where the frame is set and the coverage zero, columns 1 and 4, both become 255. In column 2
  // the coverage was 9, so the mask keeps its 40. Column 5 lies outside the mask's box, which ends
  // after column 4, and stays untouched. On level 1 all three columns are handled although its box
  // is empty.
  EXPECT_EQ(gridsOf(*mask), (Grids{{6, 1, {0, 255, 40, 0, 255, 40}}, {3, 1, {255, 20, 255}}}));
  EXPECT_EQ(gridsOf(*coverage), (Grids{{6, 1, {0, 255, 255, 9, 255, 0}}, {3, 1, {255, 255, 255}}}));
  // The coverage box grows to enclose both: from -3 to 11 is 14 columns, not cut to the picture.
  EXPECT_EQ(std::tie(coverageBoxes[0].x, coverageBoxes[0].width, coverageBoxes[0].height), std::tuple(-3, 14, 4));
  // Without boxes column 5 is claimed as well.
  ASSERT_OK(panopyr_adjustMask(coverage.get(), mask.get()));
  EXPECT_EQ(gridsOf(*mask)[0], (Grid{6, 1, {0, 255, 40, 0, 255, 255}}));
}

TEST(PanoramaMask, BlanksWhatIsMaskedOrOutsideTheBox) {
  // `valid` is 0 or 1, so it can multiply the luma directly. Blanked luma becomes 0, while blanked
  // chroma becomes 128, its neutral value.
  const Grid plane = noise({50, 20}, 1), valid = noise({50, 20}, 2, 0, 1);
  const Pixels mask(valid), luma({plane}, UTIL_COLORMODE_Y8), chroma({plane}, UTIL_COLORMODE_U8);
  ASSERT_OK(panopyr_applyMask(&luma.plane, &mask.plane, nullptr));
  EXPECT_EQ(luma.grid(), tabulate(plane, [&](int x, int y) { return valid(x, y) * plane(x, y); }));
  ASSERT_OK(panopyr_applyMask(&chroma.plane, &mask.plane, &kBox));
  EXPECT_EQ(chroma.grid(),
            tabulate(plane, [&](int x, int y) { return valid(x, y) && contains(kBox, x, y) ? plane(x, y) : 128; }));
}

TEST(PanoramaMask, MergesEachLevelInsideItsBox) {
  const Pixels a(noise({70, 30}, 1)), b(noise({70, 30}, 2));
  const OwnedBitmapPyramid mask = holeyMask({140, 60}, 4);
  // The boxes are numbered like the mask's levels, and the mask has one finer level than the
  // bands, so kBox belongs to band 0. The empty and the 1 x 1 box after it must not limit the
  // coarser bands.
  const UTIL_RECT boxes[] = {{0, 0, 1, 1}, kBox, {}, {0, 0, 1, 1}};
  for (const bool boxed : {false, true}) {
    OwnedBitmapPyramid first, second;
    ASSERT_OK(panopyr_createLaplacianPyramid(&a.plane, 3, first.receive()));
    ASSERT_OK(panopyr_createLaplacianPyramid(&b.plane, 3, second.receive()));
    // Copied before the merge, because `first` is also its output.
    const Grids before = gridsOf(*first), other = gridsOf(*second), masks = gridsOf(*mask);
    ASSERT_OK(boxed ? panopyr_mergeLaplaciansUsingMaskWithBoundingBoxes(first.get(), second.get(), mask.get(), boxes,
                                                                        first.get())
                    : panopyr_mergeLaplaciansUsingMask(first.get(), second.get(), mask.get(), first.get()));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(gridOf(*first->levels[k]), tabulate(before[k], [&](int x, int y) {
                  const bool isOutside = boxed && k == 0 && !contains(kBox, x, y);
                  return isOutside ? before[k](x, y) : modelBlend(before[k](x, y), other[k](x, y), masks[k + 1](x, y));
                }));
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
