// Blending, blurring, and moving chroma between pairs and planes.
#include "fotoquel/analysis/image_math.h"

#include "analysis/image_math/handles.h"
#include "analysis/image_math/planes.h"
#include "fotoquel/foundation/fixed_math.h"
#include "foundation/simd/cpu.h"

using namespace fotoquel;

void zolimagemath_blendImages(const ZOLIMAGE* a, const ZOLIMAGE* b, const ZOLIMAGE* mask, ZOLIMAGE* out) {
  // The output is cropped to the size of b, so it may be larger than b, and pixels beyond that
  // size aren't touched.
  withBestVectors(
      [=] { blendPlanes<uint8_t>(planeOf(*a), planeOf(*b), planeOf(*mask), planeOf(*out).crop(boundsOf(*b))); });
}

ZOLERROR zolimagemath_pyrBlur(QXBITMAP* bitmap, uint32_t radius) {
  if (bitmap != nullptr && bitmap->colorMode != UTIL_COLORMODE_GRAY8) return ZOLERR_NOT_SUPPORTED;
  OwnedImagePyramid pyramid;
  // A null bitmap passes the check above and is refused here. For grey, level 0 wraps the bitmap's
  // own pixels, which is how the result gets back to the caller.
  ZOL_TRY(zolimagemath_createPyramid_bm(bitmap, static_cast<int32_t>(zolmath_ilog2(radius)),
                                        ZOLIMAGEMATH_PYRAMID_GAUSSIAN, pyramid.receive()));
  // Each step overwrites a level with the enlarged one above it, from the top down, so fine detail
  // is lost. With fewer than two levels the bitmap stays as it was.
  for (int level = pyramid->levelCount - 1; level > 0; --level) {
    zolimagemath_upScaleImage_GRAY8(pyramid->levels[level], pyramid->levels[level - 1]);
  }
  return ZOLERR_OK;
}

void zolimagemath_splitInterleavedVUChroma(const uint8_t* pairs, uint32_t count, uint8_t* u, uint8_t* v) {
  withBestVectors([=] {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t first = pairs[2 * i];
      const uint8_t second = pairs[2 * i + 1];
      v[i] = first;
      u[i] = second;
    }
  });
}

void zolimagemath_splitInterleavedUVChroma(const uint8_t* pairs, uint32_t count, uint8_t* u, uint8_t* v) {
  // Swapping the outputs reverses the order: the first byte of a pair goes to the argument called
  // v there, which is u here.
  zolimagemath_splitInterleavedVUChroma(pairs, count, v, u);
}

void zolimagemath_mergeInterleavedVUChroma(const uint8_t* u, const uint8_t* v, uint32_t count, uint8_t* pairs) {
  withBestVectors([=] {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t first = v[i];
      const uint8_t second = u[i];
      pairs[2 * i] = first;
      pairs[2 * i + 1] = second;
    }
  });
}

void zolimagemath_mergeInterleavedUVChroma(const uint8_t* u, const uint8_t* v, uint32_t count, uint8_t* pairs) {
  zolimagemath_mergeInterleavedVUChroma(v, u, count, pairs);
}
