#include "codec/png/unfilter.h"

#include <cstring>

#include "fotoquel/codec/png.h"
#include "foundation/cpp_helpers/try.h"
#include "foundation/simd/cpu.h"
#include "foundation/simd/simd.h"
#include "foundation/simd/simd_avx2.h"

namespace fotoquel::png {
namespace {

using simd::I16x8;
using simd::U8x16;

/// The bytes that a vector takes from a row: the samples of one pixel of any size, and those that follow.
constexpr size_t kLoaded = sizeof(uint64_t);

/// Sizes of pixel in bytes, for which the vector forms are made.
template <size_t... kSizes>
struct PixelSizes {
  static constexpr bool has(size_t size) { return (... || (size == kSizes)); }
};

/// Every size of pixel that PNG has: one to four samples of one byte or of two, and a byte for fewer bits.
using PngPixelSizes = PixelSizes<1, 2, 3, 4, 6, 8>;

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

// Two rows' pixels side by side, one in each half of a 256-bit vector, in the AVX2 copy.
using avx2::I16x16;

I16x16 addSamples(I16x16 residual, I16x16 prediction) {
  return simd::as<I16x16>(simd::as<avx2::U8x32>(residual) + simd::as<avx2::U8x32>(prediction));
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

/// Each pixel waits for the one before, so a vector holds the samples of just one. Returns the bytes done.
template <FilterType kType, size_t kDistance>
size_t unfilterPixels(const uint8_t* residuals, uint8_t* out, const uint8_t* aboveRow, size_t length) {
  if constexpr (kType == kPaeth) {
    PaethRun<kDistance> run{residuals, out, aboveRow, length};
    while (run.hasWholeVector()) run.step();
    return run.i;
  }
  I16x8 left{}, corner{};
  size_t i = 0;
  for (; i + kLoaded <= length; i += kDistance) {
    const I16x8 above = loadSamples(aboveRow + i);
    left = addSamples(loadSamples(residuals + i), predict<kType>(left, above, corner));
    corner = above;
    storePixel<kDistance>(out + i, left);
  }
  return i;
}

/// Two rows under the Paeth filter, the lower one under the upper, their chains side by side in the halves of a
/// wide vector. The lower one follows a stretch behind, where what it reads of the upper one was stored long ago.
/// Returns the bytes of the lower row done; the upper one is done to its end.
template <size_t kDistance>
size_t unfilterPaethPair(const uint8_t* upperResiduals, std::span<uint8_t> upper, const uint8_t* lowerResiduals,
                         uint8_t* lower, const uint8_t* above) {
  using avx2::highHalf;
  using avx2::join;
  using avx2::lowHalf;
  constexpr size_t kLag = 64 * kDistance;  // Bytes.
  PaethRun<kDistance> top{upperResiduals, upper.data(), above, upper.size()};
  PaethRun<kDistance> bottom{lowerResiduals, lower, upper.data(), upper.size()};
  while (top.i < kLag && top.hasWholeVector()) top.step();
  I16x16 left = join(top.left, bottom.left), corner = join(top.corner, bottom.corner);
  for (; top.hasWholeVector(); top.i += kDistance, bottom.i += kDistance) {
    const I16x16 aboveSamples = join(loadSamples(above + top.i), loadSamples(upper.data() + bottom.i));
    const I16x16 residual = join(loadSamples(upperResiduals + top.i), loadSamples(lowerResiduals + bottom.i));
    left = PaethChoice<I16x16>::of(aboveSamples, corner, residual).apply(left, residual);
    corner = aboveSamples;
    storePixel<kDistance>(upper.data() + top.i, lowHalf(left));
    storePixel<kDistance>(lower + bottom.i, highHalf(left));
  }
  unfilterBytes<kPaeth>(upperResiduals, upper, above, kDistance, top.i);
  bottom.left = highHalf(left);
  bottom.corner = highHalf(corner);
  while (bottom.hasWholeVector()) bottom.step();
  return bottom.i;
}

/// Both rows, where the AVX2 copy runs; false, and nothing done, elsewhere.
template <size_t... kDistances>
bool unfilterPaethPairOfAny(PixelSizes<kDistances...>, const uint8_t* upperResiduals, std::span<uint8_t> upper,
                            const uint8_t* lowerResiduals, std::span<uint8_t> lower, const uint8_t* above,
                            size_t distance) {
  return withBestVectors([=](auto vectors) {
    if constexpr (vectors == Vectors::kAvx2) {
      const size_t done =
          (... + (distance == kDistances
                      ? unfilterPaethPair<kDistances>(upperResiduals, upper, lowerResiduals, lower.data(), above)
                      : 0));
      unfilterBytes<kPaeth>(lowerResiduals, lower, upper.data(), distance, done);
      return true;
    }
    return false;
  });
}

template <FilterType kType, size_t... kDistances>
size_t unfilterPixelsOfAny(PixelSizes<kDistances...>, const uint8_t* residuals, std::span<uint8_t> out,
                           const uint8_t* above, size_t distance) {
  return withBestVectors([=] {
    return (... +
            (distance == kDistances ? unfilterPixels<kType, kDistances>(residuals, out.data(), above, out.size()) : 0));
  });
}

template <FilterType kType>
void unfilter(const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* above, size_t distance) {
  const size_t done =
      above != nullptr ? unfilterPixelsOfAny<kType>(PngPixelSizes{}, residuals, out, above, distance) : 0;
  unfilterBytes<kType>(residuals, out, above, distance, done);
}

void addRow(const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* __restrict above) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(residuals[i] + above[i]);
}

}  // namespace

ZOLERROR unfilterPaethRows(const uint8_t* upperResiduals, std::span<uint8_t> upper, const uint8_t* lowerResiduals,
                           uint8_t* lower, const uint8_t* above, size_t distance) {
  const std::span lowerOut(lower, upper.size());
  if (above != nullptr && PngPixelSizes::has(distance) &&
      unfilterPaethPairOfAny(PngPixelSizes{}, upperResiduals, upper, lowerResiduals, lowerOut, above, distance)) {
    return ZOLERR_OK;
  }
  ZOL_TRY(unfilterRow(kPaeth, upperResiduals, upper, above, distance));
  return unfilterRow(kPaeth, lowerResiduals, lowerOut, upper.data(), distance);
}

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
