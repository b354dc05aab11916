#include "codec/png/unfilter.h"

#include <cstring>

#include "fotoquel/codec/png.h"
#include "foundation/support/cpu.h"
#include "foundation/support/simd.h"

namespace fotoquel::png {
namespace {

using simd::I16x8;
using simd::U8x16;

enum FilterType { kNone, kSub, kUp, kAverage, kPaeth };

/// The bytes that a vector takes from a row: the samples of one pixel of any size, and those that follow.
constexpr size_t kLoaded = sizeof(uint64_t);

/// T is a sample or a vector of them.
template <FilterType kType, class T>
T predict(T left, T above, T corner) {
  if constexpr (kType == kSub) return left;
  if constexpr (kType == kAverage) return (left + above) >> 1;
  const auto magnitude = [](T value) { return value < 0 ? -value : value; };
  const T offLeft = magnitude(above - corner);
  const T offAbove = magnitude(left - corner);
  const T offCorner = magnitude(left + (above - corner - corner));
  const T offOther = offAbove < offCorner ? offAbove : offCorner;
  return offLeft > offOther ? (offAbove > offCorner ? corner : above) : left;
}

template <FilterType kType>
void unfilterBytes(const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* above, size_t distance,
                   size_t start) {
  const auto aboveAt = [above](size_t i) { return above != nullptr ? above[i] : 0; };
  for (size_t i = start; i < out.size(); ++i) {
    const bool first = i < distance;
    const int prediction =
        predict<kType, int>(first ? 0 : out[i - distance], aboveAt(i), first ? 0 : aboveAt(i - distance));
    out[i] = static_cast<uint8_t>(residuals[i] + prediction);
  }
}

I16x8 loadSamples(const uint8_t* bytes) { return simd::widenLow(simd::loadHalf(bytes)); }

/// Adding as bytes wraps each sample for free.
I16x8 addSamples(I16x8 residual, I16x8 prediction) {
  return simd::as<I16x8>(simd::as<U8x16>(residual) + simd::as<U8x16>(prediction));
}

/// The Paeth predictor with all that does not need the left sample worked out from the row above, so that the chain
/// from one pixel to the next is three steps deep: compares side by side, an or, a select. Seen from the left sample
/// `a`, with `b` above and `c` the corner, the predictor keeps `a` unless it lies in [first, last], the range strictly
/// between `b` and 3c - 2b; there, it takes `b` or `c` by the side of `threshold` that `a` lies on.
struct PaethChoice {
  I16x8 first, last, threshold, ifOver, ifNotOver;

  static PaethChoice of(I16x8 above, I16x8 corner, I16x8 residual) {
    const I16x8 far = corner + corner + (corner - above - above);
    const I16x8 aboveIsGreater = above > corner;
    // Half of 3c - b, the point as far from c as from 2c - b: rounded down when b < c and up less one when b > c,
    // so that `a` at the middle itself, where the predictor prefers b, lies on b's side.
    return {(above < far ? above : far) + 1, (above < far ? far : above) - 1,
            (corner + corner + (corner - above) + aboveIsGreater) >> 1,
            addSamples(residual, aboveIsGreater ? above : corner),
            addSamples(residual, aboveIsGreater ? corner : above)};
  }

  [[nodiscard]] I16x8 apply(I16x8 left, I16x8 residual) const {
    const I16x8 outside = (first > left) | (left > last);
    const I16x8 nearer = left > threshold ? ifOver : ifNotOver;
    return outside ? addSamples(residual, left) : nearer;
  }
};

/// Each pixel waits for the one before, so a vector holds the samples of just one. Returns the bytes done.
template <FilterType kType, size_t kDistance>
size_t unfilterPixels(const uint8_t* residuals, uint8_t* out, const uint8_t* aboveRow, size_t length) {
  I16x8 left{}, corner{};
  size_t i = 0;
  for (; i + kLoaded <= length; i += kDistance) {
    const I16x8 above = loadSamples(aboveRow + i);
    const I16x8 residual = loadSamples(residuals + i);
    if constexpr (kType == kPaeth) {
      left = PaethChoice::of(above, corner, residual).apply(left, residual);
    } else {
      left = addSamples(residual, predict<kType>(left, above, corner));
    }
    corner = above;
    const uint64_t pixel = simd::as<simd::U64x2>(simd::narrowSaturated(left, left))[0];
    std::memcpy(out + i, &pixel, kDistance);
  }
  return i;
}

template <FilterType kType, size_t... kDistances>
size_t unfilterPixelsOfAny(const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* above, size_t distance) {
  return withBestVectors([=] {
    return (... +
            (distance == kDistances ? unfilterPixels<kType, kDistances>(residuals, out.data(), above, out.size()) : 0));
  });
}

template <FilterType kType>
void unfilter(const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* above, size_t distance) {
  const size_t done =
      above != nullptr ? unfilterPixelsOfAny<kType, 1, 2, 3, 4, 6, 8>(residuals, out, above, distance) : 0;
  unfilterBytes<kType>(residuals, out, above, distance, done);
}

void addRow(const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* __restrict above) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(residuals[i] + above[i]);
}

}  // namespace

ZOLERROR unfilterRow(uint8_t filterType, const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* above,
                     size_t distance) {
  switch (filterType) {
    case kNone: std::memmove(out.data(), residuals, out.size()); break;
    case kSub: unfilter<kSub>(residuals, out, above, distance); break;
    case kUp:
      if (above == nullptr) return unfilterRow(kNone, residuals, out, above, distance);
      addRow(residuals, out, above);
      break;
    case kAverage: unfilter<kAverage>(residuals, out, above, distance); break;
    case kPaeth: unfilter<kPaeth>(residuals, out, above, distance); break;
    default: return ZOLERR_CORRUPT_DATA;
  }
  return ZOLERR_OK;
}

}  // namespace fotoquel::png

ZOLERROR pngInverseFilterRow(uint8_t* dest, uint8_t filterType, const uint8_t* window, uint32_t position,
                             const uint8_t* previous, uint32_t length, uint32_t bytesPerPixel) {
  if (dest == nullptr || window == nullptr || bytesPerPixel == 0) return ZOLERR_BAD_ARGUMENT;
  for (uint32_t i = 0; i < length; ++i) dest[i] = window[(position + i) % ZOLPNG_WINDOW_SIZE];
  return fotoquel::png::unfilterRow(filterType, dest, {dest, length}, previous, bytesPerPixel);
}
