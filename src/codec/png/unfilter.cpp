/*
 * Undoes the row filters by adding to each filtered byte a prediction made from the pixel to its
 * left and the row above. unfilterRow() picks the filter; Sub, Average and Paeth go through a
 * vector loop made for the size of the pixel, which returns how many bytes it did, and
 * unfilterBytes() finishes the row from there. A row needs the one above it already unfiltered, so
 * rows go from top to bottom. unfilterPaethRows() does two Paeth rows side by side where AVX2
 * runs, and otherwise one after the other. pngInverseFilterRow() copies a row out of a ring buffer
 * first and then works in place.
 */
#include "codec/png/unfilter.h"

#include <cstring>

#include "codec/png/paeth.h"
#include "codec/png/paeth_avx2.h"
#include "fotoquel/codec/png.h"
#include "foundation/cpp_helpers/try.h"
#include "foundation/simd/cpu.h"

namespace fotoquel::png {
namespace {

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
  // The sum can reach 510, which is why samples are widened beyond a byte: 255 and 254 give 509,
  // halved to 254.
  if constexpr (kType == kAverage) return (left + above) >> 1;
  const auto magnitude = [](T value) { return value < 0 ? -value : value; };
  // With p = left + above - corner, the distance from p to the left sample is |above - corner|,
  // and so on for the others. For left 10, above 20 and corner 12 the distances are 8, 2 and 6, so
  // above is taken.
  const T offLeft = magnitude(above - corner);
  const T offAbove = magnitude(left - corner);
  const T offCorner = magnitude(left + (above - corner - corner));
  const T offOther = offAbove < offCorner ? offAbove : offCorner;
  // The strict comparisons settle ties as PNG demands: left first, then above, then corner.
  return offLeft > offOther ? (offAbove > offCorner ? corner : above) : left;
}

// The bytes before start must be unfiltered already, as the first pixel done here reads its left
// neighbour from them. A missing row above counts as zeros.
template <FilterType kType>
void unfilterBytes(const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* above, size_t distance,
                   size_t start) {
  const auto aboveAt = [above](size_t i) { return above != nullptr ? above[i] : 0; };
  for (size_t i = start; i < out.size(); ++i) {
    const bool first = i < distance;
    const int prediction =
        predict<kType, int>(first ? 0 : out[i - distance], aboveAt(i), first ? 0 : aboveAt(i - distance));
    // The sum wraps modulo 256: 200 + 100 gives 44.
    out[i] = static_cast<uint8_t>(residuals[i] + prediction);
  }
}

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
  // Each round loads 8 bytes but moves on by one pixel, so the loop ends when fewer than 8 are
  // left. With 10 bytes and pixels of 3, one round runs and 3 is returned.
  for (; i + kLoaded <= length; i += kDistance) {
    const I16x8 above = loadSamples(aboveRow + i);
    left = addSamples(loadSamples(residuals + i), predict<kType>(left, above, corner));
    corner = above;
    // Only the bytes of this pixel are written. When out and residuals are the same row, the next
    // pixel's filtered bytes are thus still intact.
    storePixel<kDistance>(out + i, left);
  }
  return i;
}

/// Both rows, the upper one to its end. Returns the bytes of the lower one done.
template <size_t kDistance>
size_t unfilterPaethPair(const uint8_t* upperResiduals, std::span<uint8_t> upper, const uint8_t* lowerResiduals,
                         uint8_t* lower, const uint8_t* above) {
  size_t upperDone = 0;
  PaethRun<kDistance> bottom =
      avx2::unfilterPaethRowPair<kDistance>(upperResiduals, upper, lowerResiduals, lower, above, upperDone);
  // The upper row must be complete before the lower run goes on, which reads the end of it as its
  // row above.
  unfilterBytes<kPaeth>(upperResiduals, upper, above, kDistance, upperDone);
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
      // At most one term of the sum is not 0. If no size matched, the upper row would stay
      // filtered, so the caller checks the size first.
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
  // A size that is not in the list adds up to 0 here, and the whole row is then left to
  // unfilterBytes().
  return withBestVectors([=] {
    return (... +
            (distance == kDistances ? unfilterPixels<kType, kDistances>(residuals, out.data(), above, out.size()) : 0));
  });
}

template <FilterType kType>
void unfilter(const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* above, size_t distance) {
  // The vector loops load from the row above without a check for NULL, so the first row goes byte
  // by byte.
  const size_t done =
      above != nullptr ? unfilterPixelsOfAny<kType>(PngPixelSizes{}, residuals, out, above, distance) : 0;
  unfilterBytes<kType>(residuals, out, above, distance, done);
}

// The row above must not overlap out, as __restrict promises; residuals may be out itself.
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
  // The upper row goes first, since its result is the row above the lower one.
  ZOL_TRY(unfilterRow(kPaeth, upperResiduals, upper, above, distance));
  return unfilterRow(kPaeth, lowerResiduals, lowerOut, upper.data(), distance);
}

ZOLERROR unfilterRow(uint8_t filterType, const uint8_t* residuals, std::span<uint8_t> out, const uint8_t* above,
                     size_t distance) {
  switch (filterType) {
    // The two may be the same memory, which memcpy() does not allow.
    case kNone: std::memmove(out.data(), residuals, out.size()); break;
    case kSub: unfilter<kSub>(residuals, out, above, distance); break;
    case kUp:
      // Above the first row everything counts as 0, so its filtered bytes are the result.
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
  // With a pixel of 0 bytes, each byte would be predicted from itself.
  if (dest == nullptr || window == nullptr || bytesPerPixel == 0) return ZOLERR_BAD_ARGUMENT;
  // The row may run past the end of the window and go on at its start.
  for (uint32_t i = 0; i < length; ++i) dest[i] = window[(position + i) % ZOLPNG_WINDOW_SIZE];
  return fotoquel::png::unfilterRow(filterType, dest, {dest, length}, previous, bytesPerPixel);
}
