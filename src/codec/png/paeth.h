// The Paeth filter on the samples of one pixel at a time, in 16-bit lanes: for rows one by one, and as the halves of
// the pairs of rows that paeth_avx2.h undoes at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/simd/simd.h"
#include "foundation/simd/simd_avx2.h"

namespace fotoquel::png {

using simd::I16x8;
using simd::U8x16;

/// The bytes that a vector takes from a row: the samples of one pixel of any size, and those that follow.
constexpr size_t kLoaded = sizeof(uint64_t);

inline I16x8 loadSamples(const uint8_t* bytes) { return simd::widenLow(simd::loadHalf(bytes)); }

/// Adding as bytes wraps each sample for free.
inline I16x8 addSamples(I16x8 residual, I16x8 prediction) {
  return simd::as<I16x8>(simd::as<U8x16>(residual) + simd::as<U8x16>(prediction));
}

/// The same for two rows' pixels side by side, one in each half of a 256-bit vector (paeth_avx2.h).
inline avx2::I16x16 addSamples(avx2::I16x16 residual, avx2::I16x16 prediction) {
  return simd::as<avx2::I16x16>(simd::as<avx2::U8x32>(residual) + simd::as<avx2::U8x32>(prediction));
}

/// The Paeth predictor with all that does not need the left sample worked out from the row above, so that the chain
/// from one pixel to the next is three steps deep: compares side by side, an or, a select. Seen from the left sample
/// `a`, with `b` above and `c` the corner, the predictor keeps `a` unless it lies in [first, last], the range strictly
/// between `b` and 3c - 2b; there, it takes `b` or `c` by the side of `threshold` that `a` lies on.
template <class Vector>
struct PaethChoice {
  Vector first, last, threshold, ifOver, ifNotOver;

  static PaethChoice of(Vector above, Vector corner, Vector residual) {
    const Vector far = corner + corner + (corner - above - above);
    const Vector aboveIsGreater = above > corner;
    // Half of 3c - b, the point as far from c as from 2c - b: rounded down when b < c and up less one when b > c,
    // so that `a` at the middle itself, where the predictor prefers b, lies on b's side.
    return {(above < far ? above : far) + 1, (above < far ? far : above) - 1,
            (corner + corner + (corner - above) + aboveIsGreater) >> 1,
            addSamples(residual, aboveIsGreater ? above : corner),
            addSamples(residual, aboveIsGreater ? corner : above)};
  }

  [[nodiscard]] Vector apply(Vector left, Vector residual) const {
    const Vector outside = (first > left) | (left > last);
    const Vector nearer = left > threshold ? ifOver : ifNotOver;
    return outside ? addSamples(residual, left) : nearer;
  }
};

template <size_t kDistance>
void storePixel(uint8_t* out, I16x8 samples) {
  const uint64_t pixel = simd::as<simd::U64x2>(simd::narrowSaturated(samples, samples))[0];
  std::memcpy(out, &pixel, kDistance);
}

/// A row under the Paeth filter, a pixel at a time.
template <size_t kDistance>
struct PaethRun {
  const uint8_t* residuals;
  uint8_t* out;
  const uint8_t* above;
  size_t length;
  size_t i = 0;
  I16x8 left{}, corner{};

  bool hasWholeVector() const { return i + kLoaded <= length; }

  void step() {
    const I16x8 aboveSamples = loadSamples(above + i);
    const I16x8 residual = loadSamples(residuals + i);
    left = PaethChoice<I16x8>::of(aboveSamples, corner, residual).apply(left, residual);
    corner = aboveSamples;
    storePixel<kDistance>(out + i, left);
    i += kDistance;
  }
};

}  // namespace fotoquel::png
