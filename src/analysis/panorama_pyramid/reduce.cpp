#include "analysis/panorama_pyramid/reduce.h"

#include "foundation/simd/cpu.h"

namespace fotoquel {
namespace {

/// A weighted mean that leaves out the samples whose mask is 0.
class MaskedMean {
 public:
  void add(uint8_t sample, uint8_t mask, int weight = 1) {
    const int counted = std::min<uint8_t>(mask, 1) * weight;
    sum_ = static_cast<uint16_t>(sum_ + counted * sample);
    weights_ = static_cast<uint16_t>(weights_ + counted);
  }

  /// Without a branch, and dividing floats, which is exact for numbers this small: so it vectorises.
  uint8_t rounded(uint8_t ifNone) const {
    const int none = 1 - std::min<int>(weights_, 1);
    const int numerator = sum_ + weights_ / 2 + none * ifNone;
    return static_cast<uint8_t>(static_cast<float>(numerator) / static_cast<float>(weights_ + none));
  }

 private:
  uint16_t sum_ = 0;
  uint16_t weights_ = 0;
};

/// The two rows under a row of blocks. An odd last row or column counts twice, which leaves a rounded mean as it is.
struct BlockRows {
  const uint8_t* upper;
  const uint8_t* lower;

  BlockRows(GrayPlane plane, int y)
      : upper(plane.row(2 * y)), lower(plane.row(std::min(2 * y + 1, plane.height - 1))) {}
};

/// Sets each sample of `region` in row `y` to `mean(left, right)` of its two source columns.
template <class Mean>
void fillBlockRow(const UTIL_RECT& region, int sourceWidth, uint8_t* __restrict out, Mean mean) {
  const ptrdiff_t end = region.x + region.width;
  const ptrdiff_t whole = std::min<ptrdiff_t>(end, sourceWidth / 2);
  for (ptrdiff_t x = region.x; x < whole; ++x) out[x] = mean(2 * x, 2 * x + 1);
  if (whole < end) out[whole] = mean(2 * whole, 2 * whole);
}

/// Columns all of whose taps lie inside the source.
void reduceInner(RowTriple rows, RowTriple mask, ptrdiff_t begin, ptrdiff_t end, uint8_t* __restrict out) {
  for (ptrdiff_t x = begin; x < end; ++x) {
    MaskedMean mean;
#pragma GCC unroll 9
    for (int tap = 0; tap < 9; ++tap) {
      const ptrdiff_t column = 2 * x + tap % 3 - 1;
      mean.add(rows[tap / 3][column], mask[tap / 3][column], kBinomial[tap / 3] * kBinomial[tap % 3]);
    }
    out[x] = mean.rounded(kMidGray);
  }
}

}  // namespace

void averageBlocks(GrayPlane source, GrayPlane mask, const UTIL_RECT& region, Plane<uint8_t> dest) {
  for (int y = region.y; y < region.y + region.height; ++y) {
    const BlockRows pixels(source, y);
    if (mask.data == nullptr) {
      fillBlockRow(region, source.width, dest.row(y), [=](ptrdiff_t left, ptrdiff_t right) {
        const int sum = pixels.upper[left] + pixels.upper[right] + pixels.lower[left] + pixels.lower[right];
        return static_cast<uint8_t>((sum + 2) >> 2);
      });
      continue;
    }
    const BlockRows valid(mask, y);
    fillBlockRow(region, source.width, dest.row(y), [=](ptrdiff_t left, ptrdiff_t right) {
      MaskedMean mean;
      mean.add(pixels.upper[left], valid.upper[left]);
      mean.add(pixels.upper[right], valid.upper[right]);
      mean.add(pixels.lower[left], valid.lower[left]);
      mean.add(pixels.lower[right], valid.lower[right]);
      return mean.rounded(0);
    });
  }
}

void panopyr_reduce(GrayPlane source, GrayPlane mask, const UTIL_RECT& region, bool wrap, Plane<uint8_t> dest) {
  const int end = region.x + region.width;
  for (int y = region.y; y < region.y + region.height; ++y) {
    const RowTriple rows = rowsAround(source, y);
    const RowTriple valid = rowsAround(mask, y);
    uint8_t* out = dest.row(y);
    int x = region.x;
    if (x == 0) out[x++] = reduceSample(rows, &valid, source.width, wrap, 0);
    if (const int inner = std::min(end, source.width / 2); isInner(rows) && x < inner) {
      withBestVectors([=] { reduceInner(rows, valid, x, inner, out); });
      x = inner;
    }
    for (; x < end; ++x) out[x] = reduceSample(rows, &valid, source.width, wrap, x);
  }
}

}  // namespace fotoquel
