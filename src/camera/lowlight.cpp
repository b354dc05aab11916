#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

#include "analysis/image_math/histogram.h"
#include "camera/frame.h"
#include "camera/settings.h"
#include "fotoquel/camera/tone.h"
#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/owned.h"

namespace fotoquel {
namespace {

constexpr int kLevels = 256;
constexpr int kWhiteLevel = kLevels - 1;
constexpr int kNeutralChroma = 128;
using Table = std::array<uint8_t, kLevels>;

constexpr int kFixedShift = 12;  // Tone and gain tables are 12-bit fixed point.
constexpr int kFixedOne = 1 << kFixedShift;

// A picture is dark when this share of its levels up to mid-grey lies at or below the shadow level.
constexpr int kShadowLevel = 30;
constexpr int kMidGrey = 128;
constexpr double kDarkShare = 0.15;

constexpr int kHighlightPercent = 3;  // The white point leaves this much of the picture above it.
constexpr double kMiddleKey = 0.27;   // The key of a picture whose log-average sits mid-range.
constexpr double kChromaGamma = 0.6;  // How strongly chroma follows the change of luma.

// The tone-mapped mark: this many chroma rows and columns of blocks in the bottom-right corner.
constexpr int kMarkRows = 9;
constexpr int kMarkBlocks = 9;

double log2Of(double x) { return std::log(x) / std::numbers::ln2; }

/// The histogram of the picture taken four bytes at a time: a tail of up to three bytes is left out.
Histogram histogramByFours(std::span<const uint8_t> luma) { return histogramOf(luma.first(luma.size() / 4 * 4)); }

void applyTable(std::span<uint8_t> luma, const Table& table) {
  for (uint8_t& p : luma) p = table[p];
}

/// The darkest and the brightest level present, and the level above which lie the brightest three percent.
struct Levels {
  int darkest = 0;
  int brightest = 0;
  int white = 0;
};

Levels levelsOf(const Histogram& histogram, int64_t n) {
  Levels levels;
  while (levels.darkest < kWhiteLevel && histogram[levels.darkest] == 0) ++levels.darkest;
  levels.brightest = kWhiteLevel;
  while (levels.brightest > 0 && histogram[levels.brightest] == 0) --levels.brightest;
  uint64_t count = 0;
  for (int k = levels.brightest; k >= 0; --k) {
    count += histogram[k];
    levels.white = k;
    if (static_cast<int64_t>(100 * count) / n >= kHighlightPercent) break;
  }
  return levels;
}

/// The global operator, L / (1 + L) with a burn-out term, over a key that follows the log-average against the range.
Table toneCurve(const Levels& levels, double logAverage) {
  const double mn = levels.darkest, mx = levels.brightest;
  const double e = (2 * log2Of(logAverage + 1) - log2Of(mn + 1) - log2Of(mx + 1)) / (log2Of(mx + 1) - log2Of(mn + 1));
  const double key = kMiddleKey * std::pow(4.0, e);
  const double white = key * mx / logAverage;
  const double burnOut = 1 / white / white;
  Table curve{};
  for (int i = levels.darkest; i <= levels.brightest; ++i) {
    const auto l = static_cast<uint32_t>(i * kFixedOne * key / logAverage);
    const auto compressed = static_cast<uint32_t>(l * double{kWhiteLevel} / (l + kFixedOne));
    const auto burnt = static_cast<uint32_t>(kFixedOne + l * burnOut);
    curve[i] = static_cast<uint8_t>(std::min<uint32_t>(kWhiteLevel, (compressed * burnt) >> kFixedShift));
  }
  return curve;
}

/// Stretches [low, high] to [min(low, darkest), white]. Every other entry is 0.
Table whiteStretch(int low, int high, int darkest, int white) {
  const unsigned from = static_cast<unsigned>(std::min(low, darkest));
  Table stretch{};
  for (int j = low; j <= high; ++j) {
    stretch[j] = static_cast<uint8_t>(from + static_cast<unsigned>(j - low) * (white - from) / (high - low));
  }
  return stretch;
}

/// Whether the mapping takes a picture: its chroma loop takes whole 2 x 2 blocks.
bool canMap(const unsigned char* buffer, int width, int height) {
  return buffer != nullptr && width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 &&
         !beyondImageLimit(kToneTag, "[VELTA][HDR] TR:", width, height);
}

}  // namespace
}  // namespace fotoquel

using namespace fotoquel;

extern "C" int lowlightDetection(unsigned char* luma, int width, int height) {
  if (luma == nullptr || width <= 0 || height <= 0 || beyondImageLimit(kToneTag, "[VELTA] detection:", width, height)) {
    return 0;
  }
  const Histogram histogram = histogramByFours({luma, static_cast<size_t>(sizeProduct(width, height))});
  uint32_t shadows = 0, upToMidGrey = 0;
  for (int k = 0; k <= kMidGrey; ++k) (k <= kShadowLevel ? shadows : upToMidGrey) += histogram[k];
  upToMidGrey += shadows;
  // The small term keeps a picture with nothing up to mid-grey from dividing by zero.
  const double ratio = shadows / (upToMidGrey + 0.000001);
  const int dark = ratio > kDarkShare ? 1 : 0;
  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "Camera re:%f", ratio);
  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "Fotoquel VELTA lowlightEnable:%d", dark);
  return dark;
}

extern "C" void real_lowlight(unsigned char* buffer, int width, int height) {
  if (!canMap(buffer, width, height)) return;
  const int64_t n = static_cast<int64_t>(width) * height;
  const std::span<uint8_t> luma(buffer, static_cast<size_t>(n));
  OwnedArray<uint8_t> input;
  OwnedArray<int32_t> gains;  // By new luma, then input luma.
  if (ZOL_FAILED(input.allocate(luma.size())) || ZOL_FAILED(gains.allocateZeroed(kLevels * kLevels))) return;
  std::ranges::copy(luma, input.begin());

  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "Fotoquel width:%d\theight:%d", width, height);
  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "[VELTA][HDR] TR phase1");
  std::array<double, kLevels> logOf;
  for (int i = 0; i < kLevels; ++i) logOf[i] = std::log(i + 1.0);
  double logSum = 0;
  for (const uint8_t p : luma) logSum += logOf[p];
  const Histogram histogram = histogramByFours(luma);
  const Levels levels = levelsOf(histogram, n);
  // A picture of one level has no range to map.
  if (levels.darkest == levels.brightest) return;

  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "[VELTA][HDR] TR phase2");
  const Table curve = toneCurve(levels, std::exp(logSum / static_cast<double>(n)));
  applyTable(luma, curve);
  int low = curve[levels.darkest], high = curve[levels.brightest];

  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "[VELTA][HDR] TR phase3");
  if (levels.white > high && high > low) {
    applyTable(luma, whiteStretch(low, high, levels.darkest, levels.white));
    low = std::min(low, levels.darkest);
    high = levels.white;
  }
  for (int a = low; a <= high; ++a) {
    for (int b = levels.darkest; b <= levels.brightest; ++b) {
      gains[a * kLevels + b] = static_cast<int32_t>(powAcc(a / (b + 1.0), kChromaGamma) * kFixedOne);
    }
  }

  // The chroma follows the change of its block's top-left luma.
  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "[VELTA][HDR] TR phase4");
  uint8_t* const chroma = buffer + n;
  const int chromaRows = height / 2;
  for (int r = 0; r < chromaRows; ++r) {
    const size_t lumaRow = static_cast<size_t>(2 * r) * width;
    uint8_t* const row = chroma + static_cast<size_t>(r) * width;
    for (int x = 0; x < width; x += 2) {
      const int32_t gain = gains[luma[lumaRow + x] * kLevels + input[lumaRow + x]];
      row[x] = clampToByte(((gain * (row[x] - kNeutralChroma)) >> kFixedShift) + kNeutralChroma);
      row[x + 1] = clampToByte(((gain * (row[x + 1] - kNeutralChroma)) >> kFixedShift) + kNeutralChroma);
    }
  }
  // A green mark in the bottom-right corner tells a tone-mapped picture.
  if (chromaRows > kMarkRows && width > 2 * kMarkBlocks + 1) {
    for (int r = chromaRows - kMarkRows; r < chromaRows; ++r) {
      uint8_t* const row = chroma + static_cast<size_t>(r) * width;
      for (int x = width - 2 * kMarkBlocks; x < width; x += 2) row[x] = row[x + 1] = 0;
    }
  }
}
