// The zigzag sequence of ITU-T T.81, figure A.6, for tables that are derived from it at compile time.
#pragma once

#include <array>

#include "fotoquel/jpeg/header.h"

namespace fotoquel {

/// The natural index of each zigzag position.
inline constexpr auto kNaturalIndex = [] {
  std::array<uint8_t, ZOLJPEG_BLOCK_SIZE> indexes{};
  size_t position = 0;
  for (int diagonal = 0; position < indexes.size(); ++diagonal) {
    for (int step = 0; step <= diagonal; ++step) {
      const int row = diagonal % 2 != 0 ? step : diagonal - step;
      const int column = diagonal - row;
      if (row >= ZOLJPEG_BLOCK_SIDE || column >= ZOLJPEG_BLOCK_SIDE) continue;
      indexes[position++] = static_cast<uint8_t>(row * ZOLJPEG_BLOCK_SIDE + column);
    }
  }
  return indexes;
}();

/// From an index that runs row by row to one that runs column by column, or back.
constexpr int transposedIndex(int index) {
  return index % ZOLJPEG_BLOCK_SIDE * ZOLJPEG_BLOCK_SIDE + index / ZOLJPEG_BLOCK_SIDE;
}

}  // namespace fotoquel
