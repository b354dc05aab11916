/*
 * Turns each pixel into a code for the neighbour it differs from most, then counts, for nine
 * shifts around a centre, how many codes of two pictures agree. zolgradientfield_matchLevel walks
 * the overlap downwards, making one row of the first field and one new row of the second per step,
 * while scoreRow adds the agreements to the scores. FieldRows keeps the second field's last three
 * rows as a ring, so it must be allocated for the level's width and serve one call at a time.
 */
#include "analysis/registration/gradient_field.h"

#include <cstdlib>

#include "foundation/simd/cpu.h"
#include "foundation/simd/simd.h"

namespace fotoquel {
namespace {

using simd::U8x16;

constexpr int kLanes = sizeof(U8x16);
constexpr int kSecondRows = 3;

enum Direction : uint8_t {
  kRight = 1,
  kBelow = 2,
  kBelowLeft = 4,
  kBelowRight = 8,
  // Each field has its own code for no direction, so that such pixels never agree.
  kNoneInFirst = 0,
  kNoneInSecond = 16
};

constexpr uint8_t distance(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::max(a, b) - std::min(a, b)); }

/// Of equally different neighbours, the earliest below wins.
void findDirections(const uint8_t* row, const uint8_t* below, ptrdiff_t count, uint8_t none, uint8_t* __restrict out) {
  for (ptrdiff_t x = 0; x < count; ++x) {
    uint8_t largest = 0;
    uint8_t direction = none;
    const auto consider = [&](uint8_t neighbour, uint8_t code) {
      const uint8_t difference = distance(row[x], neighbour);
      // A pixel equal to all four neighbours keeps `none`, as no difference exceeds 0. For a pixel
      // of 10 with 13 to its right and 7 below, both differ by 3 and kRight stays.
      direction = difference > largest ? code : direction;
      largest = std::max(largest, difference);
    };
    consider(row[x + 1], kRight);
    consider(below[x - 1], kBelowLeft);
    consider(below[x], kBelow);
    consider(below[x + 1], kBelowRight);
    out[x] = direction;
  }
}

/// Row `y` of a picture's direction field, whose border has no direction.
void zolgradientfield_computeField(GrayPlane level, int y, uint8_t none, uint8_t* out) {
  if (y == 0 || y == level.height - 1) {
    std::fill_n(out, level.width, none);
    return;
  }
  out[0] = out[level.width - 1] = none;
  withBestVectors([=] { findDirections(level.row(y) + 1, level.row(y + 1) + 1, level.width - 2, none, out + 1); });
}

// Adds neighbouring bytes into 16-bit fields, then folds the fields onto the lowest. The total is
// at most 16 * 255 = 4080, so no field carries into the next, and the cast drops the partial sums
// above.
uint32_t sumOfLanes(U8x16 bytes) {
  const auto pairs = simd::as<simd::U16x8>(bytes);
  const auto halves = simd::as<simd::U64x2>((pairs & 0xff) + (pairs >> 8));
  uint64_t sums = halves[0] + halves[1];
  sums += sums >> 32;
  return static_cast<uint16_t>(sums + (sums >> 16));
}

/// `second` points at the top left neighbour of `first`. Whole vectors are compared, up to 15 pixels beyond `width`.
void scoreRow(const uint8_t* first, std::array<const uint8_t*, kSecondRows> second, int width, Scores& scores) {
  constexpr int kMaxRun = UINT8_MAX * kLanes;  // So that no lane's count overflows.
  for (int start = 0; start < width; start += kMaxRun) {
    std::array<U8x16, std::tuple_size_v<Scores>> counts{};
    const ptrdiff_t end = start + std::min(width - start, kMaxRun);
    for (ptrdiff_t x = start; x < end; x += kLanes) {
      const auto own = simd::load<U8x16>(first + x);
#pragma GCC unroll 9
      for (size_t i = 0; i < counts.size(); ++i) {
        // Equal lanes compare as all ones, which is -1, so subtracting adds 1. Candidate i reads
        // row i / 3 and column i % 3 of the window; i = 4 is the centre.
        counts[i] -= simd::as<U8x16>(own == simd::load<U8x16>(second[i / 3] + x + i % 3));
      }
    }
#pragma GCC unroll 9
    for (size_t i = 0; i < counts.size(); ++i) scores[i] += sumOfLanes(counts[i]);
  }
}

}  // namespace

// For a 100 x 80 level and centre (3, -2) this is x 4 to 98 and y 1 to 76, whose counterparts are
// x 1 to 95 and y 3 to 78.
UTIL_RECT overlapOf(GrayPlane level, UTIL_POINT centre) {
  return {1 + std::max(centre.x, 0), 1 + std::max(centre.y, 0), level.width - std::abs(centre.x) - 2,
          level.height - std::abs(centre.y) - 2};
}

ZOLERROR FieldRows::allocate(int width) {
  // The extra lanes take the reads and writes of whole vectors past a row's end.
  stride_ = static_cast<size_t>(width) + kLanes;
  ZOL_TRY(rows_.allocate(sizeProduct(stride_, kSecondRows + 1)));
  std::ranges::fill(rows_, kNoneInSecond);
  return ZOLERR_OK;
}

uint8_t* FieldRows::ofFirst() const { return rows_.data() + kSecondRows * stride_; }
uint8_t* FieldRows::ofSecond(int y) const { return rows_.data() + static_cast<size_t>(y % kSecondRows) * stride_; }

Scores zolgradientfield_matchLevel(GrayPlane first, GrayPlane second, UTIL_POINT centre, const FieldRows& rows) {
  const UTIL_RECT overlap = overlapOf(first, centre);
  uint8_t* const firstRow = rows.ofFirst();
  const auto secondRow = [&](int y) {
    uint8_t* row = rows.ofSecond(y);
    zolgradientfield_computeField(second, y, kNoneInSecond, row);
    return row + overlap.x - centre.x - 1;
  };

  Scores scores{};
  // The loop shifts the window before using it, so the null entry is never read.
  std::array<const uint8_t*, kSecondRows> window{nullptr, secondRow(overlap.y - centre.y - 1),
                                                 secondRow(overlap.y - centre.y)};
  for (int y = overlap.y; y < overlap.y + overlap.height; ++y) {
    window = {window[1], window[2], secondRow(y - centre.y + 1)};
    zolgradientfield_computeField(first, y, kNoneInFirst, firstRow);
    // Ends the row with codes that no second row contains, so the lanes beyond the overlap count
    // nothing.
    std::fill_n(firstRow + overlap.x + overlap.width, kLanes, kNoneInFirst);
    withBestVectors([=, &scores] { scoreRow(firstRow + overlap.x, window, overlap.width, scores); });
  }
  return scores;
}

}  // namespace fotoquel
