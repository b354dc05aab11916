// Multiband blending of planes through a caller's mask. No band is stored: each row of one is made, mixed and added
// when the collapse reaches it.
#include <array>

#include "analysis/image_math/images.h"
#include "analysis/image_math/resample.h"
#include "fotoquel/analysis/multiband_blend.h"
#include "foundation/simd/cpu.h"

using namespace fotoquel;

namespace {

/// One level of what is blended.
struct Inputs {
  GrayPlane a;
  GrayPlane b;
  // May be larger than a and b; what lies beyond their size is not read.
  GrayPlane mask;
};

/// The mask is read at every `maskStep`-th column and row.
void blendTop(const Inputs& top, int maskStep, Plane<uint8_t> out) {
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int share = top.mask.at(x * maskStep, y * maskStep);
      // Truncates, where blendByMask() rounds: a share of 128 with a = 10 and b = 20 gives 3830 /
      // 255 = 15.
      out.at(x, y) = static_cast<uint8_t>(((kFullMask - share) * top.a.at(x, y) + share * top.b.at(x, y)) / kFullMask);
    }
  }
}

/// The rows of `predicted` are the expansions of a, of b and of the blend so far. The last receives the result.
void blendBandRow(const Inputs& level, int y, Plane<uint8_t> predicted) {
  const uint8_t* a = level.a.row(y);
  const uint8_t* b = level.b.row(y);
  const uint8_t* mask = level.mask.row(y);
  const uint8_t* predictedA = predicted.row(0);
  const uint8_t* predictedB = predicted.row(1);
  uint8_t* __restrict blend = predicted.row(2);
  for (ptrdiff_t x = 0; x < predicted.width; ++x) {
    // A difference of bytes spans -255 to 255, so bands need 16 bits.
    const auto bandA = static_cast<int16_t>(a[x] - predictedA[x]);
    const auto bandB = static_cast<int16_t>(b[x] - predictedB[x]);
    // Adds the mixed band to the expanded blend: with a = 100 over 90, b = 60 over 64 and a mask
    // of 255, the band is -4 and 70 becomes 66. The sum can leave the byte range, hence the clamp.
    blend[x] = clampToByte(blend[x] + blendByMask(bandA, bandB, mask[x]));
  }
}

// Expands the coarser planes row by row into three rows of scratch, so the scratch does not grow
// with the height. Those planes must have the downscaled size of `out`, since upscaleRow() reads
// their rows y / 2 and (y + 1) / 2.
ZOLERROR blendBand(const Inputs& level, const Inputs& above, GrayPlane blendAbove, Plane<uint8_t> out) {
  // blendBandRow() relies on this order, with the blend last.
  const std::array<GrayPlane, 3> coarser{above.a, above.b, blendAbove};
  OwnedArray<uint8_t> rows;
  ZOL_TRY(rows.allocate(sizeProduct(out.width, coarser.size())));
  const Plane<uint8_t> predicted{rows.data(), out.width, coarser.size(), out.width};
  for (int y = 0; y < out.height; ++y) {
    for (int i = 0; i < predicted.height; ++i) upscaleRow<1>(coarser[i], y, out.width, predicted.row(i));
    withBestVectors([=] { blendBandRow(level, y, predicted); });
    std::copy_n(predicted.row(predicted.height - 1), out.width, out.row(y));
  }
  return ZOLERR_OK;
}

/// The `levels` coarsest levels of a caller's mask, if they cover those of a picture of `size`; else none.
std::span<ZOLIMAGE* const> maskLevels(const ZOLIMAGEMATH_PYRAMID* mask, int levels, UTIL_SIZE size) {
  if (mask == nullptr || levels < 1 || levels > mask->levelCount || mask->levelCount > ZOLIMAGEMATH_MAX_LEVELS)
    return {};
  // A mask of 5 levels with 3 wanted gives its levels 2, 3 and 4, so it can belong to a larger
  // picture. For a picture 100 wide these must be at least 100, 51 and 26 wide.
  const std::span<ZOLIMAGE* const> used = std::span(mask->levels, mask->levelCount).last(levels);
  for (const ZOLIMAGE* level : used) {
    if (!holdsPixels(level, 1) || !covers(*level, size)) return {};
    size = downscaledSize(size);
  }
  return used;
}

// Builds Gaussian pyramids of both planes, mixes the coarsest level outright, then works down,
// adding each finer level's bands to the expanded result. `mask` must not be empty, and its size
// sets the number of levels.
ZOLERROR blendPlane(GrayPlane a, GrayPlane b, std::span<ZOLIMAGE* const> mask, Plane<uint8_t> out) {
  const auto count = static_cast<int>(mask.size());
  OwnedImagePyramid gaussianA;
  OwnedImagePyramid gaussianB;
  ZOL_TRY(zolimagemath_createPyramid(ImageView(a).get(), count, ZOLIMAGEMATH_PYRAMID_GAUSSIAN, gaussianA.receive()));
  ZOL_TRY(zolimagemath_createPyramid(ImageView(b).get(), count, ZOLIMAGEMATH_PYRAMID_GAUSSIAN, gaussianB.receive()));
  const auto inputsAt = [&](int level) -> Inputs {
    return {planeOf(*gaussianA->levels[level]), planeOf(*gaussianB->levels[level]), planeOf(*mask[level])};
  };

  OwnedLevel above;
  for (int level = count - 1; level >= 0; --level) {
    const Inputs inputs = inputsAt(level);
    OwnedLevel blend;
    // The finest level gets no image of its own and goes straight to `out`.
    if (level > 0) ZOL_TRY(createLevel({inputs.a.width, inputs.a.height}, 1, UTIL_COLORMODE_GRAY8, blend.receive()));
    const Plane<uint8_t> target = blend ? planeOf(*blend) : out;
    // Empty on the first pass only, which is the coarsest level.
    if (above) {
      ZOL_TRY(blendBand(inputs, inputsAt(level + 1), planeOf(*above), target));
    } else {
      blendTop(inputs, 1, target);
    }
    above = std::move(blend);
  }
  return ZOLERR_OK;
}

bool isPlanar420WithSizeOf(const QXBITMAP* bitmap, const ZOLIMAGE& out) {
  return bitmap != nullptr && bitmap->colorMode == UTIL_COLORMODE_YUV420P && sameSize(*bitmap, out);
}

}  // namespace

ZOLERROR mlb_mergeImagesUsingMask_1BPP(const ZOLIMAGE* a, const ZOLIMAGE* b, const ZOLIMAGEMATH_PYRAMID* mask,
                                       int32_t levels, ZOLIMAGE* out) {
  if (!holdsPixels(a, 1) || !holdsPixels(b, 1) || !holdsPixels(out, 1) || !sameSize(*a, *b) || !sameSize(*a, *out)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  if (a->colorMode != UTIL_COLORMODE_GRAY8 || b->colorMode != UTIL_COLORMODE_GRAY8) return ZOLERR_NOT_SUPPORTED;
  const auto used = maskLevels(mask, levels, {a->width, a->height});
  return used.empty() ? ZOLERR_BAD_ARGUMENT : blendPlane(planeOf(*a), planeOf(*b), used, planeOf(*out));
}

ZOLERROR mlb_mergeImagesUsingMask_420P(const QXBITMAP* a, const QXBITMAP* b, const ZOLIMAGEMATH_PYRAMID* mask,
                                       int32_t levels, ZOLIMAGE* out) {
  if (out == nullptr || !util_isValidBuffer(out->buffer) || !isPlanar420WithSizeOf(a, *out) ||
      !isPlanar420WithSizeOf(b, *out) || !util_isValidImageDims(out->width, out->height)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  // Rows are packed at the picture's width, whatever scanline `out` states.
  const Plane<uint8_t> luma{out->buffer->data, out->width, out->height, out->width};
  // Gets its data only after the size check: 640 x 480 needs 307200 + 2 * 76800 = 460800 bytes.
  Plane<uint8_t> chroma{nullptr, luma.width / 2, luma.height / 2, luma.width / 2};
  const auto used = maskLevels(mask, levels, {luma.width, luma.height});
  if (used.empty() ||
      out->buffer->size < sizeProduct(luma.width, luma.height) + sizeProduct(2, chroma.width, chroma.height)) {
    return ZOLERR_BAD_ARGUMENT;
  }

  ZOL_TRY(blendPlane(planeOf(*a), planeOf(*b), used, luma));
  // The chroma planes follow the luma without a gap; row(height) is the first byte past a plane.
  chroma.data = luma.row(luma.height);
  for (const uint32_t index : {1, 2}) {
    const GrayPlane chromaA = planeOf(*a, index).crop(boundsOf(chroma));
    const GrayPlane chromaB = planeOf(*b, index).crop(boundsOf(chroma));
    // With one level there is no smaller mask, so the full one is read at every second pixel.
    // Otherwise chroma starts at the second mask level and has one level fewer: for a luma width
    // of 640 that mask is at least 321 wide, enough for 320.
    if (levels == 1) {
      blendTop({chromaA, chromaB, planeOf(*used[0])}, 2, chroma);
    } else {
      ZOL_TRY(blendPlane(chromaA, chromaB, used.subspan(1), chroma));
    }
    chroma.data = chroma.row(chroma.height);
  }
  return ZOLERR_OK;
}
