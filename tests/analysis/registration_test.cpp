/*
 * Checks the registration of two pictures by their gradient directions against a plain model and
 * against shifts known beforehand. The model turns each grey level into a field of one-bit
 * direction codes and counts, for nine neighbouring shifts, the pixels whose codes agree. The
 * tests compare these scores with the library's, then check the offset found, its confidence, and
 * that refused calls leave the caller's offset alone.
 */
#include "analysis/registration/gradient_field.h"
#include "tests/analysis/grid.h"

namespace fotoquel::test {
namespace {

using Offset = std::array<int32_t, 2>;

// Gives each pixel the code of the neighbour it differs from most: 1 right, 4 down left, 2 down, 8
// down right. Only a strictly larger difference replaces the choice, so the earlier entry of the
// list wins a tie, and a flat neighbourhood or a border pixel gets 0.
Grid modelField(const Grid& level) {
  return tabulate(level, [&](int x, int y) {
    if (!level.has(x - 1, y - 1) || !level.has(x + 1, y + 1)) return 0;
    int largest = 0;
    int direction = 0;
    for (const auto& [dx, dy, code] : {std::array{1, 0, 1}, {-1, 1, 4}, {0, 1, 2}, {1, 1, 8}}) {
      const int difference = std::abs(level(x, y) - level(x + dx, y + dy));
      if (difference > largest) direction = code;
      largest = std::max(largest, difference);
    }
    return direction;
  });
}

// Entry k is the score of the shift centre + (k % 3 - 1, k / 3 - 1), so entry 4 is the centre
// itself. Codes are single bits, so the AND is non-zero only for equal directions, and a 0 never
// agrees. The bounds keep b's index inside its field even one step beyond the centre.
Scores modelScores(const Grid& first, const Grid& second, UTIL_POINT centre) {
  const Grid a = modelField(first), b = modelField(second);
  Scores scores{};
  for (int y = 1 + std::max(centre.y, 0); y <= a.height - 2 + std::min(centre.y, 0); ++y) {
    for (int x = 1 + std::max(centre.x, 0); x <= a.width - 2 + std::min(centre.x, 0); ++x) {
      for (int k = 0; k < 9; ++k) scores[k] += (a(x, y) & b(x - centre.x + k % 3 - 1, y - centre.y + k / 3 - 1)) != 0;
    }
  }
  return scores;
}

TEST(Registration, ScoresCountTheDirectionsThatAgree) {
  // Few grey levels make many ties; the ramp agrees everywhere, along more pixels than a byte lane can count.
  const Grid ramp = tabulate(UTIL_SIZE{4500, 8}, [](int, int y) { return 20 * y; });
  const std::pair<Grid, Grid> pairs[] = {
      {noise({77, 19}, 1, 0, 2), noise({77, 19}, 2, 0, 2)}, {noise({18, 9}, 3), noise({18, 9}, 4)}, {ramp, ramp}};
  FieldRows rows;
  // The ramp is the widest picture, so one allocation serves every pair.
  ASSERT_OK(rows.allocate(ramp.width));
  for (const auto& [first, second] : pairs) {
    for (const UTIL_POINT centre : {UTIL_POINT{0, 0}, {6, -2}, {-4, 4}}) {
      EXPECT_EQ(zolgradientfield_matchLevel(planeOf(Pixels(first).image), planeOf(Pixels(second).image), centre, rows),
                modelScores(first, second, centre));
    }
  }
}

TEST(Registration, FindsTheShiftOfANoisyPictureOfAnotherExposure) {
  constexpr UTIL_SIZE kSize{630, 480};
  // The margin equals the largest shift below, 48, so that no shot reads outside the world. The
  // search limit, 630 / 8 = 78, lies above it.
  constexpr int kMargin = 48;
  const Grid world = gridOf(scene(kSize.width + 2 * kMargin, kSize.height + 2 * kMargin), 2);
  const auto shoot = [&](int dx, int dy, int percent) {
    return withNoise(
        tabulate(kSize, [&](int x, int y) { return world(kMargin + x + dx, kMargin + y + dy) * percent / 100; }), 3,
        percent);
  };
  const Pixels first(shoot(0, 0, 100));
  for (const auto& [dx, dy, percent] :
       {std::array{0, 0, 53}, {1, 0, 188}, {-17, 5, 53}, {48, -33, 188}, {-2, 41, 53}}) {
    const Pixels second(shoot(dx, dy, percent));
    Offset offset{};
    ASSERT_OK(zolgradientfield_registerBitmaps(&first.bitmap, &second.bitmap, kSize.width / 8, offset.data()));
    EXPECT_EQ(offset, (Offset{dx, dy}));
  }
}

TEST(Registration, ConfidenceIsTheShareOfTheOverlapThatAgrees) {
  const Grid texture = noise({40, 30}, 1, 0, 1);
  const Pixels picture(texture), blank(flat({40, 30}, 7));
  // The border has no direction, so the overlap of a 40 x 30 picture with itself counts 38 x 28
  // pixels.
  const float ofTexture = static_cast<float>(modelScores(texture, texture, {})[4]) / (38 * 28);
  for (const auto& [first, maxShift, expected] :
       {std::tuple{&picture, 15u, ofTexture}, {&picture, 1u, 0.0f}, {&blank, 15u, 0.0f}}) {
    // Neither start value is an expected result, so the zeros must really have been written.
    Offset offset{9, 9};
    float confidence = -1;
    ASSERT_OK(zolgradientfield_registerImagesEx(&first->image, &picture.image, maxShift, offset.data(), &confidence));
    EXPECT_EQ(offset, Offset{});
    EXPECT_EQ(confidence, expected);
  }
}

TEST(Registration, WritesNothingWhenItFails) {
  const Grid texture = noise({40, 32}, 1);
  const Pixels picture(texture), wider(noise({41, 32}, 1)), chroma({texture}, UTIL_COLORMODE_U8);
  Offset offset{9, 9};
  EXPECT_EQ(zolgradientfield_registerBitmaps(&picture.bitmap, &chroma.bitmap, 4, offset.data()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(zolgradientfield_registerImages(&picture.image, &wider.image, 4, offset.data()), ZOLERR_BAD_ARGUMENT);
  // 17 is more than half of the 32 rows; the 16 used in the last call is exactly half.
  EXPECT_EQ(zolgradientfield_registerImages(&picture.image, &picture.image, 17, offset.data()), ZOLERR_BAD_ARGUMENT);
  OwnedImagePyramid shallow;
  ASSERT_OK(zolimagemath_createPyramid(&picture.image, 2, ZOLIMAGEMATH_PYRAMID_GRAY_MEAN, shallow.receive()));
  EXPECT_EQ(zolgradientfield_registerPyramids(shallow.get(), shallow.get(), 8, offset.data()), ZOLERR_BAD_ARGUMENT);
  // This check must precede the allocation run, whose calls may succeed and write an offset.
  EXPECT_EQ(offset, (Offset{9, 9}));
  failEachAllocation(
      [&] { return zolgradientfield_registerImages(&picture.image, &picture.image, 16, offset.data()); });
}

}  // namespace
}  // namespace fotoquel::test
