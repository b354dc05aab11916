// Counting the levels of 8-bit samples, for every layer that reads a picture's histogram.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "fotoquel/analysis/image_math.h"

namespace fotoquel {

using Histogram = std::array<uint32_t, ZOLIMAGEMATH_HISTOGRAM_BINS>;

/// The sample at a pointer.
struct SampleByte {
  uint8_t operator()(const uint8_t* sample) const { return *sample; }
};

/// Counts levels in runs of samples. Neighbours tend to be equal: with a histogram for each of several in turn, one
/// increment need not wait for the last.
class LevelCounter {
 public:
  /// Counts `count` samples, `Stride` bytes apart from `first` on, each read by `level`.
  template <int Stride = 1, class Level = SampleByte>
  void count(const uint8_t* first, size_t count, Level level = {}) {
    size_t i = 0;
    for (; i + kWays <= count; i += kWays) {
      for (size_t way = 0; way < kWays; ++way) ++ways_[way][level(first + (i + way) * Stride)];
    }
    for (; i < count; ++i) ++ways_[0][level(first + i * Stride)];
  }

  Histogram total() const {
    Histogram sum{};
    for (const Histogram& way : ways_) std::ranges::transform(way, sum, sum.begin(), std::plus());
    return sum;
  }

 private:
  static constexpr size_t kWays = 4;
  std::array<Histogram, kWays> ways_{};
};

/// The histogram of a run of samples.
inline Histogram histogramOf(std::span<const uint8_t> samples) {
  LevelCounter counter;
  counter.count(samples.data(), samples.size());
  return counter.total();
}

}  // namespace fotoquel
