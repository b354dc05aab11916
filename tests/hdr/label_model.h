// The ghost labels of three exposures, as the rules of the weighting context read.
#pragma once

#include <array>
#include <cstdlib>
#include <vector>

#include "foundation/cpp_helpers/plane.h"

namespace fotoquel::test {

/// The label map of three exposures of one size, read from their luma, as the rules read; and how often each rule
/// decided.
struct LabelModel {
  explicit LabelModel(const std::array<Plane<const uint8_t>, 3>& lumas) {
    const int width = lumas[0].width, height = lumas[0].height;
    std::array<std::array<int, 256>, 3> histograms{};
    std::array<int, 3> medians{};
    for (int i = 0; i < 3; ++i) {
      for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) ++histograms[i][lumas[i].at(x, y)];
      }
      const int target = (width / 4) * (height / 4) / 2;
      for (int sum = 0; sum < target;) sum += histograms[i][medians[i]++];
    }
    int d = 0, b = 0, best = 0;
    for (int i = 1; i < 3; ++i) {
      if (medians[i] < medians[d]) d = i;
      if (medians[i] > medians[b]) b = i;
      if (std::abs(medians[i] - 128) < std::abs(medians[best] - 128)) best = i;
    }
    const int m = 3 - d - b;
    rank[d] = 0, rank[m] = 1, rank[b] = 2;
    // The first level of `to` whose count from 0 reaches the count of `from` below 230.
    const auto match = [&](int from, int to) {
      int count = 0, k = 0;
      for (int level = 0; level < 230; ++level) count += histograms[from][level];
      while (count > 0) count -= histograms[to][k++];
      return k;
    };
    const int tMD = match(m, d), tBM = match(b, m);
    bestRank = rank[best];
    labels = std::vector<int>(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int yd = lumas[d].at(x, y), ym = lumas[m].at(x, y), yb = lumas[b].at(x, y);
        int rule = 0, label = 0x40;
        if (best == b) {
          if (yb <= 230)
            rule = 1, label = 0x80;
          else if (ym > 230 && yd >= tMD)
            rule = 2, label = 0x00;
          else if (ym < tBM)
            rule = 3, label = 0x80;
        } else if (best == m) {
          const bool brightest = ym < tBM && yb<230, darkest = ym> 230 && yd > tMD;
          const bool tail = x >= width / 16 * 16;
          if (brightest && darkest)
            rule = tail ? 4 : 3, label = tail ? 0x00 : 0x80;
          else if (brightest)
            rule = 1, label = 0x80;
          else if (darkest)
            rule = 2, label = 0x00;
        } else {
          if (yd >= tMD)
            rule = 1, label = 0x00;
          else if (ym < tBM && yb <= 230)
            rule = 2, label = 0x80;
          else if (ym > 230)
            rule = 3, label = 0x00;
        }
        labels[static_cast<size_t>(y) * width + x] = label;
        ++decided[rule];
      }
    }
  }

  int rank[3] = {};
  int bestRank = 0;
  std::vector<int> labels;
  std::array<int, 5> decided{};  ///< By rule, in the order the rules are tried; 0 for the middle exposure.
};

}  // namespace fotoquel::test
