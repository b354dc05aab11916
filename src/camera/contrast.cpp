#include <cstdlib>
#include <span>

#include "analysis/image_math/histogram.h"
#include "camera/frame.h"
#include "camera/settings.h"
#include "fotoquel/camera/tone.h"
#include "foundation/cpp_helpers/checked.h"

namespace fotoquel {
namespace {

// The limits of the stretch stop short of the picture's range by at least these shares of it, dark and bright.
constexpr double kDarkRangeShare = 0.05;
constexpr double kBrightRangeShare = 0.1;

/// A percentile limit: the property's value when it is above 0, else 0.5 %.
float limitPercent(const char* key) {
  PropertyValue value;
  if (readProperty(key, value)) {
    const double percent = std::strtod(value.data(), nullptr);
    if (percent > 0) return static_cast<float>(percent);
  }
  return 0.5f;
}

/// The first level, walking from `from` by `step` to `to`, past which the counts add up to more than `percent` of
/// `n`, or that reaches `bound`; `to` when none does.
int firstBeyond(const Histogram& histogram, int from, int to, int step, int bound, float percent, size_t n) {
  uint32_t count = 0;
  for (int k = from; step > 0 ? k <= to : k >= to; k += step) {
    count += histogram[k];
    const double share = static_cast<double>(static_cast<float>(count)) * 100.0 / static_cast<float>(n);
    if (share > percent || (step > 0 ? k >= bound : k <= bound)) return k;
  }
  return to;
}

}  // namespace
}  // namespace fotoquel

using namespace fotoquel;

extern "C" void contrastAutoEnhance(unsigned char* luma, int width, int height) {
  if (luma == nullptr || width <= 0 || height <= 0 || beyondImageLimit(kToneTag, "[VELTA] contrast:", width, height)) {
    return;
  }
  const size_t n = sizeProduct(width, height);
  const std::span<uint8_t> pixels(luma, n);
  const Histogram histogram = histogramOf(pixels);

  const float dark = limitPercent("persist.camera.hdr.condark");
  const float bright = limitPercent("persist.camera.hdr.conbright");
  int gmin = 0, gmax = 255;
  while (histogram[gmin] == 0) ++gmin;
  while (histogram[gmax] == 0) --gmax;
  const int range = gmax - gmin;
  const int cmin = firstBeyond(histogram, gmin, gmax, 1, static_cast<int>(gmin + range * kDarkRangeShare), dark, n);
  const int cmax =
      firstBeyond(histogram, gmax, gmin, -1, static_cast<int>(gmax - range * kBrightRangeShare), bright, n);
  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "[VELTA] con_min:%d    con_max:%d", cmin, cmax);
  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "[VELTA] global_min:%d global_max:%d", gmin, gmax);

  // [cmin, cmax] spreads over [gmin, gmax], and what lies outside goes to the ends.
  std::array<uint8_t, 256> table{};
  for (int k = gmin; k <= gmax; ++k) {
    int level = k < cmin ? gmin : gmax;
    if (k >= cmin && k <= cmax) {
      const float spread =
          static_cast<float>(range) * static_cast<float>(k - cmin) / static_cast<float>(cmax - cmin + 1);
      level = static_cast<int>(static_cast<float>(gmin) + spread);
    }
    table[k] = static_cast<uint8_t>(level);
  }
  for (uint8_t& p : pixels) p = table[p];
}
