// The image pyramids, and the blurring and multiband blending that rest on them.
#include "tests/analysis/grid.h"

namespace fotoquel::test {
namespace {

using Line = std::vector<int>;

// Keeps both end samples and smooths the rest with weights 1, 2, 1, rounded, so n samples, two or
// more, leave n / 2 + 1. {10, 20, 30, 40} becomes {10, 30, 40}, as (20 + 60 + 40 + 2) >> 2 is 30.
// Two samples stay two, so halving can go on without a picture vanishing. The line must not be
// empty, because both ends are read unconditionally.
Line downscaleLine(const Line& in) {
  Line out{in.front()};
  for (size_t i = 1; i < in.size() / 2; ++i) out.push_back((in[2 * i - 1] + 2 * in[2 * i] + in[2 * i + 1] + 2) >> 2);
  out.push_back(in.back());
  return out;
}

// Even positions copy a sample and odd ones take the mean of two, rounded down: {10, 30, 40} grown
// to 4 gives {10, 20, 30, 35}. A length of n reads as far as sample n / 2, the last one that
// downscaleLine leaves of n. Of `size` just the width and height matter. Both passes round, so
// swapping them would change some samples.
Grid modelUpscale(const Grid& source, const Grid& size) {
  const auto to = [](int length) {
    return [=](const Line& s) {
      Line out;
      for (int i = 0; i < length; ++i) out.push_back((s[i / 2] + s[(i + 1) / 2]) >> 1);
      return out;
    };
  };
  return alongColumns(alongRows(source, to(size.width)), to(size.height));
}

// Level 0 is the plane itself, and a count of one or less returns it alone. Gray and colour run
// their two passes in opposite orders. The first pass already rounds, so the order shows in the
// result and must stay as it is here.
Grids modelGaussian(const Grid& plane, int count, bool isColor = false) {
  Grids levels{plane};
  while (static_cast<int>(levels.size()) < count) {
    levels.push_back(isColor ? alongColumns(alongRows(levels.back(), downscaleLine), downscaleLine)
                             : alongRows(alongColumns(levels.back(), downscaleLine), downscaleLine));
  }
  return levels;
}

Grids modelLaplacian(const Grid& plane, int count, bool isColor = false) {
  Grids levels = modelGaussian(plane, count, isColor);
  // Going from fine to coarse keeps levels[k + 1] Gaussian until it has been expanded. The last
  // level is not replaced and holds the coarse remainder of the picture.
  for (int k = 0; k + 1 < count; ++k) {
    const Grid expanded = modelUpscale(levels[k + 1], levels[k]);
    levels[k] = tabulate(expanded, [&](int x, int y) { return levels[k](x, y) - expanded(x, y); });
  }
  return levels;
}

/// Collapses the bands that `mix(level, x, y, a, b)` makes of two Laplacian pyramids.
template <class Mix>
Grid modelMerge(const Grids& a, const Grids& b, Mix mix) {
  Grid result;
  for (int k = static_cast<int>(a.size()) - 1; k >= 0; --k) {
    // An empty result marks the coarsest level, which starts from zero. Every later level adds its
    // band to the expanded sum so far. The clamp applies at each level, so what overshoots a byte
    // on a coarse level is gone before the finer bands are added.
    const Grid below = result.width == 0 ? flat({a[k].width, a[k].height}, 0) : modelUpscale(result, a[k]);
    result =
        tabulate(below, [&](int x, int y) { return clampToByte(below(x, y) + mix(k, x, y, a[k](x, y), b[k](x, y))); });
  }
  return result;
}

Grid modelMaskBlend(const Grid& a, const Grid& b, std::span<const Grid> masks) {
  // The number of masks sets the number of levels. On the coarsest one a mask of 0 keeps `a` and
  // 255 takes `b`: 10 and 20 under 128 give (127 * 10 + 128 * 20) / 255 = 15. Masks are read at
  // the positions of the bands, so they may be larger than the bands but not smaller.
  const int count = static_cast<int>(masks.size());
  return modelMerge(modelLaplacian(a, count), modelLaplacian(b, count), [&](int k, int x, int y, int ofA, int ofB) {
    const int m = masks[k](x, y);
    return k == count - 1 ? ((255 - m) * ofA + m * ofB) / 255 : modelBlend(ofA, ofB, m);
  });
}

Grid channelOf(const ZOLIMAGE& image, int channel = 0) {
  const bool isBand = image.colorMode == UTIL_COLORMODE_NONE;
  // Dividing the scanline gives the pixel size only while the padding of a row is shorter than
  // `width` bytes.
  const int pixelBytes = static_cast<int>(image.scanline) / image.width;
  return tabulate(image, [&](int x, int y) -> int {
    if (!isBand) return planeOf(image).at(x * pixelBytes + channel, y);
    // Bands hold 16-bit samples, and their channel 1 comes first in the pixel: with 6 bytes a
    // pixel, channel 2 of pixel 1 is sample 1 * 6 / 2 + 1 = 4. Channel 0 also lands on the first
    // sample, which suits bands of one channel.
    return planeOf<int16_t>(image).at(x * pixelBytes / 2 + std::max(channel - 1, 0), y);
  });
}

Grids levelsOf(const ZOLIMAGE& image, int count, ZOLIMAGEMATH_PYRAMID_TYPE type, int channel = 0) {
  OwnedImagePyramid pyramid;
  EXPECT_OK(zolimagemath_createPyramid(&image, count, type, pyramid.receive()));
  Grids levels;
  // Running to the pyramid's own level count lets a comparison with the model also catch a wrong
  // number of levels. Gray levels are read through their plane, since on a narrow one the division
  // in channelOf could take padding for wider pixels.
  for (int k = 0; k < pyramid->levelCount; ++k) {
    const ZOLIMAGE& level = *pyramid->levels[k];
    levels.push_back(level.colorMode == UTIL_COLORMODE_GRAY8 ? gridOf(planeOf(level)) : channelOf(level, channel));
  }
  return levels;
}

Grids noisyChannels(UTIL_SIZE size, uint64_t seed) {
  return {noise(size, seed), noise(size, seed + 10), noise(size, seed + 20), noise(size, seed + 30)};
}

TEST(ImagePyramid, GaussianAndLaplacianLevelsFollowTheModel) {
  // Two samples halve to two, so the 2 x 2 picture keeps its size on all three levels, and 70 x 33
  // is down to 2 x 2 long before its 16th level. A count of 1 must give back the plane alone.
  for (const auto& [width, height, count] : {std::array{2, 2, 3}, {5, 5, 2}, {6, 3, 1}, {139, 20, 4}, {70, 33, 16}}) {
    SCOPED_TRACE(width);
    const Grids channels = noisyChannels({width, height}, width);
    const Pixels gray(channels[0]), color(channels, UTIL_COLORMODE_BGRA8888);
    EXPECT_EQ(levelsOf(gray.image, count, ZOLIMAGEMATH_PYRAMID_GAUSSIAN), modelGaussian(channels[0], count));
    EXPECT_EQ(levelsOf(gray.image, count, ZOLIMAGEMATH_PYRAMID_LAPLACIAN), modelLaplacian(channels[0], count));
    for (const int c : {1, 3}) {
      EXPECT_EQ(levelsOf(color.image, count, ZOLIMAGEMATH_PYRAMID_GAUSSIAN, c),
                modelGaussian(channels[c], count, true));
      EXPECT_EQ(levelsOf(color.image, count, ZOLIMAGEMATH_PYRAMID_LAPLACIAN, c),
                modelLaplacian(channels[c], count, true));
    }
  }
  // Three steps of n / 2 + 1 take 100 to 51, 26 and 14.
  EXPECT_EQ(zolimagemath_calcDownscaledDimension(100, 3), 14);
  EXPECT_EQ(zolimagemath_calcDownscaledDimension(100, 0), 100);
}

TEST(ImagePyramid, GrayLevelsHalveTheLumaOfEveryMode) {
  const Grid luma = noise({135, 11}, 1), other = noise({135, 11}, 2);
  Grids means{luma}, corners{luma};
  for (int k = 0; k < 3; ++k) {
    const Grid s = means[k];
    // The gray types halve by plain division: 135 x 11 goes to 67 x 5, 33 x 2 and 16 x 1, and an
    // odd last row or column drops out. Each mean is truncated and built on the rounded level
    // before it.
    means.push_back(tabulate(UTIL_SIZE{s.width / 2, s.height / 2}, [&](int x, int y) {
      return (s(2 * x, 2 * y) + s(2 * x + 1, 2 * y) + s(2 * x, 2 * y + 1) + s(2 * x + 1, 2 * y + 1)) >> 2;
    }));
    // Decimated levels pick from the full picture at steps of 2, 4 and 8, with no averaging.
    corners.push_back(tabulate(means.back(), [&](int x, int y) { return luma(x * (2 << k), y * (2 << k)); }));
  }
  // Independent noise fills the channels that must not count: alpha in the ARGB picture, alpha and
  // both chroma channels in the AYUV one. Equal red, green and blue make the luma of the ARGB
  // picture the same grid.
  Pixels gray(luma), argb({other, luma, luma, luma}, UTIL_COLORMODE_ARGB8888),
      ayuv({other, luma, other, other}, UTIL_COLORMODE_AYUV4444), planar({luma}, UTIL_COLORMODE_YVU420SP, 0);
  planar.image.scanline = 135 * 3 / 2;
  for (const Pixels* source : {&gray, &argb, &ayuv, &planar}) {
    EXPECT_EQ(levelsOf(source->image, 4, ZOLIMAGEMATH_PYRAMID_GRAY_MEAN), means);
    EXPECT_EQ(levelsOf(source->image, 4, ZOLIMAGEMATH_PYRAMID_GRAY_DECIMATED), corners);
  }

  const Pixels padded({luma}, UTIL_COLORMODE_YUV420P);
  OwnedImagePyramid pyramid;
  ASSERT_OK(zolimagemath_createPyramid_bm(&padded.bitmap, 2, ZOLIMAGEMATH_PYRAMID_GRAY_MEAN, pyramid.receive()));
  EXPECT_EQ(channelOf(*pyramid->levels[1]), means[1]);
}

TEST(ImagePyramid, RefusesWhatItCannotBuildAndSurvivesFailedAllocations) {
  const Pixels gray(flat({8, 8}, 0)), line(flat({8, 1}, 0)), rgb(Grids(3, flat({8, 8}, 0)), UTIL_COLORMODE_RGB888),
      color(noisyChannels({8, 8}, 1), UTIL_COLORMODE_ARGB8888);
  // `type` is a plain int so that 4, one past the last type, can be passed too.
  const auto build = [](const Pixels* source, int levels, int type) {
    OwnedImagePyramid pyramid;
    return zolimagemath_createPyramid(&source->image, levels, type, pyramid.receive());
  };
  // The model test builds 16 levels, and 17 is refused. Mean levels of 8 x 8 measure 8, 4, 2 and
  // 1, so a fifth would be empty. A picture one row high cannot be halved at all.
  EXPECT_EQ(build(&gray, 17, ZOLIMAGEMATH_PYRAMID_GAUSSIAN), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(build(&gray, -1, ZOLIMAGEMATH_PYRAMID_GAUSSIAN), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(build(&gray, 0, ZOLIMAGEMATH_PYRAMID_LAPLACIAN), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(build(&line, 2, ZOLIMAGEMATH_PYRAMID_GAUSSIAN), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(build(&gray, 5, ZOLIMAGEMATH_PYRAMID_GRAY_MEAN), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(build(&gray, 2, 4), ZOLERR_BAD_ARGUMENT);
  for (int type = 0; type < 4; ++type) {
    EXPECT_EQ(build(&rgb, 2, type), ZOLERR_NOT_SUPPORTED);
    for (const Pixels* source : {&gray, &color}) failEachAllocation([&] { return build(source, 3, type); });
  }
}

TEST(ImagePyramid, UpscalesIntoAnotherImageOrInPlace) {
  for (const UTIL_SIZE size : {UTIL_SIZE{2, 3}, {75, 8}, {76, 9}}) {
    const Grids channels = noisyChannels(size, 1);
    Pixels color(channels, UTIL_COLORMODE_AYUV4444, 1), gray(channels[0]);
    OwnedLevel small;
    ASSERT_OK(createImageForDownscaling(&color.image, small.receive()));
    // The destination comes first, so this call asks to upscale the larger image into the smaller
    // one.
    EXPECT_EQ(zolimagemath_upScaleImage(small.get(), &color.image), ZOLERR_BAD_ARGUMENT);
    // Random bytes make the expected picture depend on the small level alone, not on the colours
    // it was sized for.
    std::ranges::copy(Random().bytes(small->buffer->size), small->buffer->data);
    ASSERT_OK(zolimagemath_upScaleImage(&color.image, small.get()));
    for (const int c : {0, 2}) EXPECT_EQ(color.grid(c), modelUpscale(channelOf(*small, c), channels[0]));

    // The copied record still points at the gray picture's samples, and the smaller size makes it
    // that picture's top left corner. Source and destination therefore overlap, and `expected` has
    // to be computed before the call overwrites the corner.
    ZOLIMAGE corner = gray.image;
    corner.width = small->width;
    corner.height = small->height;
    const Grid expected = modelUpscale(gridOf(planeOf(corner)), channels[0]);
    // This variant takes the source first, the reverse of zolimagemath_upScaleImage.
    zolimagemath_upScaleImage_GRAY8(&corner, &gray.image);
    EXPECT_EQ(gray.grid(), expected);
    corner.colorMode = UTIL_COLORMODE_RGB565;
    EXPECT_EQ(zolimagemath_upScaleImage(&gray.image, &corner), ZOLERR_NOT_SUPPORTED);
  }
}

TEST(ImagePyramid, BlurExpandsTheLevelOfItsRadius) {
  const Grid plane = noise({45, 30}, 1);
  // The pairs fit a count of floor(log2(radius)), at least one: 31 lies between 16 and 32 and
  // gives 4. By the same rule 1 << 17 would ask for 17 levels.
  for (const auto& [radius, count] : {std::array{0, 1}, {3, 1}, {4, 2}, {31, 4}}) {
    Grids levels = modelGaussian(plane, count);
    // Only the coarsest level reaches the result; the finer ones lend their size and are
    // overwritten on the way down. With a count of 1 nothing is expanded and the picture must stay
    // unchanged.
    for (int k = count - 1; k > 0; --k) levels[k - 1] = modelUpscale(levels[k], levels[k - 1]);
    Pixels picture(plane);
    ASSERT_OK(zolimagemath_pyrBlur(&picture.bitmap, radius));
    EXPECT_EQ(picture.grid(), levels[0]);
    EXPECT_EQ(zolimagemath_pyrBlur(&picture.bitmap, 1 << 17), ZOLERR_BAD_ARGUMENT);
  }
}

TEST(MultibandBlend, PlanesAndFramesFollowTheModel) {
  // The second mask level is 66 x 25, the chroma 65 x 24.
  constexpr UTIL_SIZE kSize{130, 48};  // The mask's levels are wider than those of the chroma.
  const Grids a = noisyFrame(kSize, 1), b = noisyFrame(kSize, 2);
  const Frame first(a), second(b);
  const Pixels mask(noise(kSize, 3));
  for (const int count : {1, 2, 5}) {
    SCOPED_TRACE(count);
    OwnedImagePyramid pyramid;
    ASSERT_OK(zolimagemath_createPyramid_bm(&mask.bitmap, count, ZOLIMAGEMATH_PYRAMID_GAUSSIAN, pyramid.receive()));
    Grids masks = modelGaussian(mask.grid(), count);
    Grid expected = modelMaskBlend(a[0], b[0], masks);
    Pixels inPlace(a[0]);
    ASSERT_OK(
        mlb_mergeImagesUsingMask_1BPP(&inPlace.image, &second.planes[0].image, pyramid.get(), count, &inPlace.image));
    EXPECT_EQ(inPlace.grid(), expected);

    // Chroma is half the size of luma, so its masks start at level 1 and it blends one level
    // fewer. With a single level there is no such mask, and every second sample of the full one
    // stands in.
    if (count == 1) masks.push_back(tabulate(a[1], [&](int x, int y) { return masks[0](2 * x, 2 * y); }));
    for (const int c : {1, 2}) {
      std::ranges::copy(modelMaskBlend(a[c], b[c], std::span(masks).subspan(1)).samples,
                        std::back_inserter(expected.samples));
    }
    // Built 72 rows high, so that reading the picture back covers the 48 luma rows and the 24
    // rows' worth of U and V behind them. The record passed on carries the true height of 48.
    Pixels out({flat({kSize.width, kSize.height * 3 / 2}, 0)}, UTIL_COLORMODE_YUV420P, 0);
    ZOLIMAGE frame = out.image;
    frame.height = kSize.height;
    failEachAllocation(
        [&] { return mlb_mergeImagesUsingMask_420P(&first.bitmap, &second.bitmap, pyramid.get(), count, &frame); });
    EXPECT_EQ(out.grid().samples, expected.samples);
    EXPECT_EQ(mlb_mergeImagesUsingMask_420P(&first.bitmap, &second.bitmap, pyramid.get(), count + 1, &frame),
              ZOLERR_BAD_ARGUMENT);
  }
}

// Holds the four images of one blend so that a test can read each of them afterwards. `start` is
// the column of the left picture where the right one begins.
struct Stitch {
  ZOLERROR run(const Pixels& left, const Pixels& right, int start, int levels) {
    return mlb_createDownscaledBlend(&left.image, &right.image, start, levels, mask.receive(), leftPart.receive(),
                                     rightPart.receive(), blend.receive());
  }
  OwnedLevel mask, leftPart, rightPart, blend;
};

TEST(MultibandBlend, StitchesAlongThePathWhereThePicturesAgree) {
  constexpr int kStart = 9;
  constexpr UTIL_SIZE kOverlap{40, 21};
  // The path moves one column a row, from 26 at the top to 14 in row 12 and back to 22 at the
  // bottom.
  const auto seamAt = [](int y) { return 14 + std::abs(y - 12); };
  const Grids a = noisyChannels({kStart + kOverlap.width, kOverlap.height}, 1);
  Grids b = noisyChannels({50, 23}, 2);
  for (int y = 0; y < kOverlap.height; ++y) {
    // Flipping bit 6 makes the first colour channel differ by exactly 64 off the path and by
    // nothing on it, so the cheapest seam is known beforehand.
    for (int x = 0; x < kOverlap.width; ++x) b[1](x, y) = a[1](kStart + x, y) ^ (x == seamAt(y) ? 0 : 64);
  }
  const Pixels left(a, UTIL_COLORMODE_AYUV4444), right(b, UTIL_COLORMODE_AYUV4444);
  const Grid mask = tabulate(kOverlap, [&](int x, int y) { return x < seamAt(y) ? 0 : x == seamAt(y) ? 128 : 255; });

  // Asking for 99 levels yields 4: the overlap shrinks from 40 x 21 to 21 x 11, 11 x 6 and 6 x 4,
  // and one more would leave 4 x 3.
  for (const std::array<int, 2> wantedAndUsed : {std::array{1, 1}, {3, 3}, {99, 4}}) {
    const int count = wantedAndUsed[1];
    Stitch stitch;
    ASSERT_OK(stitch.run(left, right, kStart, wantedAndUsed[0]));
    EXPECT_EQ(channelOf(*stitch.mask), mask);
    if (count > 1) {
      EXPECT_EQ(channelOf(*stitch.blend, 0), flat(kOverlap, 255));
    }
    const Grids masks = modelGaussian(mask, count);
    for (int c = 1; c < 4; ++c) {
      const Grid ofLeft = tabulate(kOverlap, [&](int x, int y) { return a[c](kStart + x, y); });
      const Grid ofRight = tabulate(kOverlap, b[c]);
      EXPECT_EQ(channelOf(*stitch.leftPart, c), ofLeft);
      EXPECT_EQ(channelOf(*stitch.rightPart, c), ofRight);
      const auto mix = [&](int k, int x, int y, int p0, int p1) {
        // The coarsest level ignores the mask and ramps across the width: at 6 columns the weights
        // are 0, 64, 128, 192, 256 and 256, so the last two take the right picture whole. On finer
        // levels 255 scales to 256 and 128 stays 128.
        const int t = k == count - 1 ? std::min(256, x * 256 / (masks[k].width - 2)) : masks[k](x, y) * 256 / 255;
        return ((256 - t) * p0 + t * p1) >> 8;
      };
      EXPECT_EQ(channelOf(*stitch.blend, c),
                modelMerge(modelLaplacian(ofLeft, count, true), modelLaplacian(ofRight, count, true), mix));
    }
  }
}

TEST(MultibandBlend, StitchesOnlyOverlapsOfSixByThree) {
  const Pixels low(noisyChannels({12, 2}, 1), UTIL_COLORMODE_AYUV4444),
      fit(noisyChannels({12, 3}, 1), UTIL_COLORMODE_AYUV4444),
      tall(noisyChannels({12, 12}, 1), UTIL_COLORMODE_AYUV4444);
  Stitch stitch;
  // Starting at column 7 of 12 leaves five columns, one too few, while column 6 leaves the six by
  // three that passes. Two rows are refused on either side.
  EXPECT_EQ(stitch.run(fit, fit, 7, 3), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(stitch.run(low, fit, 0, 3), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(stitch.run(fit, low, 0, 3), ZOLERR_BAD_ARGUMENT);
  EXPECT_OK(stitch.run(fit, fit, 6, 3));
  ASSERT_OK(stitch.run(tall, tall, 0, 3));  // With nothing to choose, the seam hugs the left wall of its band.
  EXPECT_EQ(channelOf(*stitch.mask), tabulate(tall.image, [](int x, int) { return x < 4 ? 0 : x == 4 ? 128 : 255; }));
  failEachAllocation([&] { return Stitch().run(tall, tall, 2, 2); });
}

TEST(MultibandBlend, RectangleCopyMirrorsColumnsAndSkipsRows) {
  const Pixels source(Grids(4, Grid{3, 1, {1, 2, 3}}), UTIL_COLORMODE_AYUV4444);
  Pixels dest(Grids(4, flat({14, 3}, 0)), UTIL_COLORMODE_AYUV4444);
  // Destination column x reads source column x - 7, reflected about the ends with the end sample
  // repeated: column 3 reads -4, which is 3. Row y reads y - 1, so rows 0 and 2 fall outside the
  // one source row and keep their zeros. The width of 99 is cut at the destination's edge.
  zolmlblendCopyImageRect(&dest.image, {-1, 0}, &source.image, {-8, -1}, {99, 3});
  const Line row{1, 1, 2, 3, 3, 2, 1, 1, 2, 3, 3, 2, 1, 1};
  EXPECT_EQ(dest.grid(3), tabulate(dest.image, [&](int x, int y) { return y == 1 ? row[x] : 0; }));
}

}  // namespace
}  // namespace fotoquel::test
