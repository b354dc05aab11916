/*
 * Reduces a picture to half its size and expands it again, in integer arithmetic and a row at a
 * time. Columns whose taps all lie inside the source go through vectorizable loops, while the
 * edges go through slower code that leaves taps out, repeats samples or wraps. Both routes round
 * alike, so no seam shows where they meet. The caller provides output rows of the right width, and
 * nothing is kept between calls.
 */
#include "analysis/hdr_pyramid/small_kernels.h"

#include "foundation/cpp_helpers/bytes.h"
#include "foundation/cpp_helpers/checked.h"
#include "foundation/simd/cpu.h"

namespace fotoquel {
namespace {

// The hot loops move neighbouring samples as one 16-bit word, which lets a vector unit work without shuffling.

uint16_t binomialSum(const uint8_t* centre) {
  // The two loads overlap at the centre. For samples 10, 20, 30 the low byte gives 10, the shared
  // one 2 * 20 and the last 30: 80 in all. The bytes on both sides of the centre must be readable.
  const auto leftAndCentre = loadLittle<uint16_t>(centre - 1);
  const auto centreAndRight = loadLittle<uint16_t>(centre);
  return static_cast<uint16_t>((leftAndCentre & 0xff) + 2 * (leftAndCentre >> 8) + (centreAndRight >> 8));
}

void storePair(uint8_t* out, uint16_t left, uint16_t right) {
  // Both values must fit in a byte: a larger left one would spill into the right.
  storeLittle(out, static_cast<uint16_t>(left | right << 8));
}

/// Columns 1 to `end` - 1, all of whose taps lie inside the source.
void reduceInner(const uint8_t* above, const uint8_t* centre, const uint8_t* below, ptrdiff_t end,
                 uint8_t* __restrict out) {
  for (ptrdiff_t x = 1; x < end; ++x) {
    // At most 16 * 255 + 8 = 4088, so 16 bits suffice. The 8 is half the total weight and makes
    // the shift round to nearest.
    const auto sum = static_cast<uint16_t>(binomialSum(above + 2 * x) + 2 * binomialSum(centre + 2 * x) +
                                           binomialSum(below + 2 * x) + 8);
    out[x] = static_cast<uint8_t>(sum >> 4);
  }
}

void interpolateOnRow(const uint8_t* row, ptrdiff_t pairs, uint8_t* __restrict out) {
  for (ptrdiff_t x = 0; x < pairs; ++x) storePair(out + 2 * x, row[x], (row[x] + row[x + 1]) >> 1);
}

void interpolateBetweenRows(const uint8_t* upper, const uint8_t* lower, ptrdiff_t pairs, uint8_t* __restrict out) {
  for (ptrdiff_t x = 0; x < pairs; ++x) {
    const auto column = static_cast<uint16_t>(upper[x] + lower[x]);
    storePair(out + 2 * x, column >> 1, static_cast<uint16_t>(column + upper[x + 1] + lower[x + 1]) >> 2);
  }
}

/// An output row under the last source row: its own sample stands in for both missing neighbours.
void interpolateBelowRow(const uint8_t* row, ptrdiff_t pairs, uint8_t* out) {
  for (ptrdiff_t x = 0; x < pairs; ++x) storePair(out + 2 * x, row[x], (3 * row[x] + row[x + 1]) >> 2);
}

/// The two outputs of the last source column.
std::array<uint8_t, 2> expandLastColumn(GrayPlane source, int y, bool wrap) {
  const int x = source.width - 1;
  const int sourceY = y / 2;
  const bool hasBelow = sourceY + 1 < source.height;
  const int own = source.at(x, sourceY);
  const int right = wrap ? source.at(0, sourceY) : own;
  if (y % 2 == 0) return {static_cast<uint8_t>(own), static_cast<uint8_t>((own + right) >> 1)};
  const int below = hasBelow ? source.at(x, sourceY + 1) : own;
  // Without wrap the own sample also replaces the diagonal. With own 100 and 60 below, the outputs
  // are (100 + 60) >> 1 = 80 and (300 + 60) >> 2 = 90.
  const int diagonal = hasBelow && wrap ? source.at(0, sourceY + 1) : own;
  return {static_cast<uint8_t>((own + below) >> 1), static_cast<uint8_t>((own + right + below + diagonal) >> 2)};
}

}  // namespace

RowTriple rowsAround(GrayPlane source, int reducedY) {
  const int y = 2 * reducedY;
  return {y > 0 ? source.row(y - 1) : nullptr, source.row(y), y + 1 < source.height ? source.row(y + 1) : nullptr};
}

uint8_t reduceSample(const RowTriple& rows, const RowTriple* mask, int sourceWidth, bool wrap, int x) {
  int sum = 0;
  int weights = 0;
  for (int i = 0; i < 3; ++i) {
    int column = 2 * x + i - 1;
    if (column < 0 || column >= sourceWidth) {
      if (!wrap) continue;
      column = column < 0 ? sourceWidth - 1 : 0;
    }
    for (int j = 0; j < 3; ++j) {
      if (rows[j] == nullptr || (mask != nullptr && (*mask)[j][column] == 0)) continue;
      sum += kBinomial[i] * kBinomial[j] * rows[j][column];
      weights += kBinomial[i] * kBinomial[j];
    }
  }
  // Dividing by the weights actually used keeps edges from darkening. An unmasked corner without
  // wrap has weights (2 + 1) * (2 + 1) = 9; an inner sample has 16, which gives the same rounding
  // as reduceInner.
  return weights == 0 ? kMidGray : static_cast<uint8_t>((sum + weights / 2) / weights);
}

void reduceRow(const RowTriple& rows, int sourceWidth, bool wrap, uint8_t* out) {
  out[0] = reduceSample(rows, nullptr, sourceWidth, wrap, 0);
  int x = 1;
  if (isInner(rows)) {
    // Inner columns stop where the right tap would leave the source. At width 9, columns 1 to 3
    // read up to sample 7 and column 4 is left to the loop below; at width 8, nothing is left. The
    // minimum of 1 keeps column 0 from being done twice.
    x = std::max(sourceWidth / 2, 1);
    withBestVectors([=] { reduceInner(rows[0], rows[1], rows[2], x, out); });
  }
  for (; x < divideUp(sourceWidth, 2); ++x) out[x] = reduceSample(rows, nullptr, sourceWidth, wrap, x);
}

void hdrpyr_reduce(GrayPlane source, Plane<uint8_t> dest, bool wrap) {
  for (int y = 0; y < dest.height; ++y) reduceRow(rowsAround(source, y), source.width, wrap, dest.row(y));
}

void hdrpyr_expand(GrayPlane source, int y, int width, bool wrap, uint8_t* out) {
  const uint8_t* row = source.row(y / 2);
  const ptrdiff_t pairs = source.width - 1;
  if (y % 2 == 0) {
    withBestVectors([=] { interpolateOnRow(row, pairs, out); });
  } else if (y / 2 + 1 < source.height) {
    withBestVectors([=] { interpolateBetweenRows(row, row + source.stride, pairs, out); });
  } else {
    interpolateBelowRow(row, pairs, out);
  }
  // One or two outputs remain: a source 5 wide has 4 pairs, so a row of 9 lacks one sample and a
  // row of 10 lacks two.
  std::copy_n(expandLastColumn(source, y, wrap).begin(), width - 2 * pairs, out + 2 * pairs);
}

void hdrpyr_expandReplicate(GrayPlane source, int y, int width, uint8_t* out) {
  const uint8_t* row = source.row(y / 2);
  for (ptrdiff_t x = 0; x < width / 2; ++x) storePair(out + 2 * x, row[x], row[x]);
  // An odd width leaves its last sample out of the pairs. At an even width this repeats the value
  // already there.
  out[width - 1] = row[source.width - 1];
}

}  // namespace fotoquel
