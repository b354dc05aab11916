// Multiband blending of the overlap of two pictures along their seam.
#include "analysis/image_math/images.h"
#include "analysis/image_math/resample.h"
#include "analysis/multiband_blend/seam.h"
#include "fotoquel/analysis/multiband_blend.h"
#include "foundation/cpp_helpers/handles.h"
#include "foundation/cpp_helpers/rect.h"
#include "foundation/math/mix.h"
#include "pixel/color_forms.h"

using namespace fotoquel;

namespace {

// drawSeam() needs 6 columns, and fade() divides by the width less 2.
constexpr UTIL_SIZE kMinOverlap{6, 3};
// The bands hold no alpha, so a pixel is 3 samples there and 4 bytes in the blend.
constexpr int kBandSamples = kColorChannels - 1;
constexpr int kWhole = 256;

/// As many as are wanted, while one more would still leave sides of 3.
int usableLevels(UTIL_SIZE size, int wanted) {
  constexpr int kMinSide = 3;
  // Too many wanted levels are cut, not refused. A single level skips the test below, as
  // kMinOverlap already gives sides of 3.
  int levels = std::min<int>(wanted, ZOLIMAGEMATH_MAX_LEVELS);
  while (levels > 1 && zolimagemath_calcDownscaledDimension(std::min(size.width, size.height), levels) < kMinSide) {
    --levels;
  }
  return levels;
}

/// The coarsest level fades across the whole overlap, whatever the seam.
void fade(GrayPlane left, GrayPlane right, Plane<uint8_t> out) {
  for (int y = 0; y < out.height; ++y) {
    for (int i = 0; i < out.width * kColorChannels; ++i) {
      // `i / kColorChannels` is the column. At a width of 6 the shares are 0, 64, 128, 192, 256
      // and 256, the cap catching the last. The width must exceed 2.
      const int share = std::min(i / kColorChannels * kWhole / (out.width - 2), kWhole);
      out.at(i, y) = static_cast<uint8_t>(mixIn256ths(left.at(i, y), right.at(i, y), share));
    }
  }
}

void addMixedBands(Plane<const int16_t> left, Plane<const int16_t> right, GrayPlane mask, Plane<uint8_t> out) {
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Maps 255 to 256, so a full mask takes the right band whole; 128 stays 128.
      const int share = mask.at(x, y) * kWhole / kFullMask;
      uint8_t* pixel = &out.at(x * kColorChannels, y);
      pixel[0] = kOpaque;
      for (int c = 0; c < kBandSamples; ++c) {
        const int i = x * kBandSamples + c;
        // `pixel` already holds the expanded coarser level, and a band can push it out of the byte
        // range.
        pixel[1 + c] = clampToByte(pixel[1 + c] + mixIn256ths(left.at(i, y), right.at(i, y), share));
      }
    }
  }
}

/// Every level of the collapse lies in the top left corner of `blend`.
ZOLERROR blendParts(const ZOLIMAGE& left, const ZOLIMAGE& right, const ZOLIMAGE& mask, int levels,
                    Plane<uint8_t> blend) {
  OwnedImagePyramid leftBands;
  OwnedImagePyramid rightBands;
  OwnedImagePyramid masks;
  ZOL_TRY(zolimagemath_createPyramid(&left, levels, ZOLIMAGEMATH_PYRAMID_LAPLACIAN, leftBands.receive()));
  ZOL_TRY(zolimagemath_createPyramid(&right, levels, ZOLIMAGEMATH_PYRAMID_LAPLACIAN, rightBands.receive()));
  ZOL_TRY(zolimagemath_createPyramid(&mask, levels, ZOLIMAGEMATH_PYRAMID_GAUSSIAN, masks.receive()));
  const auto cornerFor = [&](int level) { return blend.crop(boundsOf(*masks->levels[level])); };

  const int top = levels - 1;
  // The coarsest level of the Laplacian pyramids is read as whole pixels of 4 bytes, the finer
  // ones as signed bands, so it needs a step of its own.
  fade(planeOf(*leftBands->levels[top]), planeOf(*rightBands->levels[top]), cornerFor(top));
  for (int level = top - 1; level >= 0; --level) {
    // Expands in place, over the level it reads, so it must come before the bands are added, and
    // the loop must run from coarse to fine.
    upscale<kColorChannels>(cornerFor(level + 1), cornerFor(level));
    addMixedBands(planeOf<int16_t>(*leftBands->levels[level]), planeOf<int16_t>(*rightBands->levels[level]),
                  planeOf(*masks->levels[level]), cornerFor(level));
  }
  return ZOLERR_OK;
}

ZOLERROR createPicture(UTIL_SIZE size, OwnedImage& image) {
  return util_createImage(nullptr, size.width, size.height, 0, UTIL_COLORMODE_AYUV4444, image.receive());
}

ptrdiff_t mirrored(int64_t column, int64_t width) {
  // The second `%` brings negative columns into range. The edge column is repeated: at a width of
  // 4, columns 4 and 5 give 3 and 2, while -1 and -2 give 0 and 1.
  const int64_t phase = (column % (2 * width) + 2 * width) % (2 * width);
  return static_cast<ptrdiff_t>(phase < width ? phase : 2 * width - 1 - phase);
}

}  // namespace

ZOLERROR mlb_createDownscaledBlend(const ZOLIMAGE* left, const ZOLIMAGE* right, int32_t overlapStart, int32_t levels,
                                   ZOLIMAGE** mask, ZOLIMAGE** leftPart, ZOLIMAGE** rightPart, ZOLIMAGE** blend) {
  if (!holdsPixels(left, kColorChannels) || !holdsPixels(right, kColorChannels) || overlapStart < 0 || levels < 1 ||
      mask == nullptr || leftPart == nullptr || rightPart == nullptr || blend == nullptr) {
    return ZOLERR_BAD_ARGUMENT;
  }
  // The overlap runs from `overlapStart` to the left picture's right edge and starts at column 0
  // of the right picture: a left width of 1000 and a start of 700 give 300 columns.
  const UTIL_SIZE size{left->width - overlapStart, left->height};
  if (!covers(size, kMinOverlap) || right->height < size.height) return ZOLERR_BAD_ARGUMENT;

  // These own the results until every step has succeeded, so a failure leaves the caller's
  // pointers untouched.
  OwnedImage ofLeft, ofRight, blended, seam;
  for (OwnedImage* image : {&ofLeft, &ofRight, &blended}) ZOL_TRY(createPicture(size, *image));
  ZOL_TRY(util_createImage(nullptr, size.width, size.height, size.width, UTIL_COLORMODE_GRAY8, seam.receive()));
  zolmlblendCopyImageRect(ofLeft.get(), {}, left, {overlapStart, 0}, size);
  // A right picture narrower than the overlap is filled up by mirroring its columns.
  zolmlblendCopyImageRect(ofRight.get(), {}, right, {}, size);
  ZOL_TRY(drawSeam(*ofLeft, *ofRight, planeOf(*seam)));
  ZOL_TRY(blendParts(*ofLeft, *ofRight, *seam, usableLevels(size, levels), planeOf(*blended)));

  *mask = seam.release();
  *leftPart = ofLeft.release();
  *rightPart = ofRight.release();
  *blend = blended.release();
  return ZOLERR_OK;
}

// Copies pixels of 4 bytes. The area is clipped to `dest`; source rows out of range are skipped
// and leave `dest` as it was, while columns out of range are mirrored. If either image fails
// holdsPixels(), nothing is copied and the caller is not told.
void zolmlblendCopyImageRect(ZOLIMAGE* dest, UTIL_POINT destPosition, const ZOLIMAGE* source, UTIL_POINT sourcePosition,
                             UTIL_SIZE size) {
  if (!holdsPixels(dest, kColorChannels) || !holdsPixels(source, kColorChannels)) return;
  const UTIL_RECT area = intersection({destPosition.x, destPosition.y, size.width, size.height}, boundsOf(*dest));
  if (isEmpty(area)) return;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const int64_t sourceY = int64_t{y} - destPosition.y + sourcePosition.y;
    if (sourceY < 0 || sourceY >= source->height) continue;
    const uint8_t* from = planeOf(*source).row(static_cast<int>(sourceY));
    uint8_t* to = planeOf(*dest).row(y);
    for (ptrdiff_t x = area.x; x < area.x + area.width; ++x) {
      int64_t column = int64_t{x} - destPosition.x + sourcePosition.x;
      if (column < 0 || column >= source->width) column = mirrored(column, source->width);
      std::copy_n(from + column * kColorChannels, kColorChannels, to + x * kColorChannels);
    }
  }
}
