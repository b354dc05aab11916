// The small kernels of the HDR and panorama pyramids, sample by sample.
#pragma once

#include "tests/analysis/grid.h"

namespace fotoquel::test {

inline UTIL_SIZE halfOf(const Grid& grid) { return {(grid.width + 1) / 2, (grid.height + 1) / 2}; }

// Weighs the 3 x 3 samples around (2x, 2y) by 4 in the centre, 2 at the sides and 1 in the
// corners, then divides by the weights really used, so that samples outside the source or masked
// with 0 do not pull the mean. With none left the result is 128.
inline Grid modelReduce(const Grid& source, bool wrap = false, const Grid* mask = nullptr) {
  return tabulate(halfOf(source), [&](int x, int y) {
    int sum = 0;
    int weights = 0;
    for (int tap = 0; tap < 9; ++tap) {
      const int dx = tap % 3 - 1;
      const int dy = tap / 3 - 1;
      // Only columns wrap. Adding the width keeps the index from going negative: x = 0, dx = -1
      // and a width of 8 give column 7.
      const int column = wrap ? (2 * x + dx + source.width) % source.width : 2 * x + dx;
      if (!source.has(column, 2 * y + dy) || (mask != nullptr && (*mask)(column, 2 * y + dy) == 0)) continue;
      const int weight = 4 >> (dx * dx + dy * dy);
      sum += weight * source(column, 2 * y + dy);
      weights += weight;
    }
    return weights == 0 ? 128 : (sum + weights / 2) / weights;
  });
}

inline Grid modelExpand(const Grid& source, const Grid& size, bool wrap = false) {
  return tabulate(size, [&](int x, int y) {
    const int a = source(x / 2, y / 2);
    const int right = wrap ? (x / 2 + 1) % source.width : x / 2 + 1;
    const auto orOwn = [&](int column, int row) { return source.has(column, row) ? source(column, row) : a; };
    const int b = orOwn(right, y / 2);
    const int c = orOwn(x / 2, y / 2 + 1);
    // Even positions copy a sample; odd ones average two or four, rounded down: a = 10 and b = 13
    // give 11.
    const int block[2][2] = {{a, (a + b) >> 1}, {(a + c) >> 1, (a + b + c + orOwn(right, y / 2 + 1)) >> 2}};
    return block[y % 2][x % 2];
  });
}

inline Grid difference(const Grid& a, const Grid& b) {
  return tabulate(a, [&](int x, int y) { return a(x, y) - b(x, y); });
}

}  // namespace fotoquel::test
