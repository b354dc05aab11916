// Where the samples of one MCU lie: the components' planes one after the other, each in tight rows.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "jpeg/header/header_parts.h"

namespace fotoquel {

struct McuLayout {
  static constexpr int kMaxPlanes = 3;
  static constexpr int kMaxSide = 32;

  struct Component {
    int across = 0;  ///< The sampling factors: blocks in an MCU.
    int down = 0;
    int offset = 0;

    constexpr int width() const { return across * ZOLJPEG_BLOCK_SIDE; }
    constexpr int height() const { return down * ZOLJPEG_BLOCK_SIDE; }
  };

  constexpr McuLayout() = default;

  /// Of the first three components of `colorSpacing`.
  constexpr explicit McuLayout(ORBA_COLORSPACING colorSpacing) : spacing(colorSpacing) {
    for (; planeCount < kMaxPlanes; ++planeCount) {
      const Sampling factors = samplingOf(spacing, planeCount);
      if (factors.horizontal == 0 || factors.vertical == 0) break;
      const Component plane = planes[planeCount] = {factors.horizontal, factors.vertical, sampleCount()};
      blockCount += plane.across * plane.down;
      width = std::max(width, plane.width());
      height = std::max(height, plane.height());
    }
  }

  constexpr int sampleCount() const { return blockCount * ZOLJPEG_BLOCK_SIZE; }

  /// Calls `visit(component, column, row)` for each block, in the order of the scan.
  template <class Visit>
  constexpr void forEachBlock(Visit visit) const {
    for (int c = 0; c < planeCount; ++c) {
      for (int row = 0; row < planes[c].down; ++row) {
        for (int column = 0; column < planes[c].across; ++column) visit(c, column, row);
      }
    }
  }

  ORBA_COLORSPACING spacing = 0;
  std::array<Component, kMaxPlanes> planes{};
  int planeCount = 0;
  int blockCount = 0;
  int width = 0;  ///< In pixels.
  int height = 0;
};

}  // namespace fotoquel
