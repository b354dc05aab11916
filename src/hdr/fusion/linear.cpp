// Weights by each exposure's own luma: best at mid grey, least at black and white.
#include "hdr/fusion/weighting.h"

using namespace fotoquel;

// Weighs pixels by luma alone, with linearWeight behind both entry points: one fills a map for a
// single exposure, the other turns two exposures directly into the second one's share. Neither
// keeps state between calls, so the context and index parameters go unused.
ZOLERROR hdr2_linearWellness(void*, const QXIMAGEMERGE_VIEW* view, uint32_t, QXBITMAP* weight) {
  if (view == nullptr) return ZOLERR_BAD_ARGUMENT;
  const Plane<const uint8_t> luma = lumaOf(*view);
  if (!holds(weight, luma)) return ZOLERR_BAD_ARGUMENT;
  mapLuma(luma, *weight, linearWeight);
  return ZOLERR_OK;
}

ZOLERROR hdr2_linearPairMask(const QXIMAGEMERGE_VIEW* view0, const QXIMAGEMERGE_VIEW* view1, QXBITMAP* mask) {
  if (view0 == nullptr || view1 == nullptr) return ZOLERR_BAD_ARGUMENT;
  const Plane<const uint8_t> first = lumaOf(*view0);
  const Plane<const uint8_t> second = lumaOf(*view1);
  // The second view may be larger than the first; only the area of the first is read and written.
  if (!holds(mask, first) || second.width < first.width || second.height < first.height) return ZOLERR_BAD_ARGUMENT;
  const Plane<uint8_t> out = planeOf(*mask);
  for (int y = 0; y < first.height; ++y) {
    const uint8_t* a = first.row(y);
    const uint8_t* b = second.row(y);
    uint8_t* __restrict share = out.row(y);
    for (int x = 0; x < first.width; ++x) {
      // The weights are at least 1, so the sum is never 0.
      const uint32_t w1 = linearWeight(b[x]);
      // Luma 128 against 0 gives 255 * 1 / (129 + 1) = 1, so the first exposure dominates; equal
      // lumas give 127.
      share[x] = static_cast<uint8_t>(255 * w1 / (linearWeight(a[x]) + w1));
    }
  }
  return ZOLERR_OK;
}

// With no context slots this table works for any count of sources, and mergeMulti skips the ghost
// step.
constexpr QXIMAGEMERGE_WELLNESSIF hdr2interface_linear{hdr2_linearWellness, nullptr, hdr2_linearPairMask, nullptr,
                                                       nullptr};
