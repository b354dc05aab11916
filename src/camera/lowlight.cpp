#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "base/support/checked.h"
#include "base/support/owned.h"
#include "camera/settings.h"
#include "fotoquel/camera/tone.h"

namespace fotoquel {
namespace {

using Histogram = std::array<uint32_t, 256>;
using Table = std::array<uint8_t, 256>;

constexpr int kFixedOne = 4096;  // Tone and gain tables are 12-bit fixed point.

double log2Of(double x) { return std::log(x) / 0.6931471805599453; }

/// Counts the picture four bytes at a time, as the camera's own code does; a tail of up to three bytes is left out.
Histogram histogramOf(std::span<const uint8_t> luma) {
  Histogram histogram{};
  const size_t counted = luma.size() / 4 * 4;
  for (size_t i = 0; i < counted; i += 4) {
    ++histogram[luma[i]];
    ++histogram[luma[i + 1]];
    ++histogram[luma[i + 2]];
    ++histogram[luma[i + 3]];
  }
  return histogram;
}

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
  while (levels.darkest < 255 && histogram[levels.darkest] == 0) ++levels.darkest;
  levels.brightest = 255;
  while (levels.brightest > 0 && histogram[levels.brightest] == 0) --levels.brightest;
  uint64_t count = 0;
  for (int k = levels.brightest; k >= 0; --k) {
    count += histogram[k];
    levels.white = k;
    if (static_cast<int64_t>(100 * count) / n >= 3) break;
  }
  return levels;
}

/// The global operator, L / (1 + L) with a burn-out term, over a key that follows the log-average against the range.
Table toneCurve(const Levels& levels, double logAverage) {
  const double mn = levels.darkest, mx = levels.brightest;
  const double e = (2 * log2Of(logAverage + 1) - log2Of(mn + 1) - log2Of(mx + 1)) / (log2Of(mx + 1) - log2Of(mn + 1));
  const double key = 0.27 * std::pow(4.0, e);
  const double white = key * mx / logAverage;
  const double burnOut = 1 / white / white;
  Table curve{};
  for (int i = levels.darkest; i <= levels.brightest; ++i) {
    const auto l = static_cast<uint32_t>(i * kFixedOne * key / logAverage);
    const auto compressed = static_cast<uint32_t>(l * 255.0 / (l + kFixedOne));
    const auto burnt = static_cast<uint32_t>(kFixedOne + l * burnOut);
    curve[i] = static_cast<uint8_t>(std::min<uint32_t>(255, (compressed * burnt) >> 12));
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

}  // namespace
}  // namespace fotoquel

using namespace fotoquel;

extern "C" int lowlightDetection(unsigned char* luma, int width, int height) {
  if (luma == nullptr || width <= 0 || height <= 0) return 0;
  const Histogram histogram = histogramOf({luma, static_cast<size_t>(sizeProduct(width, height))});
  uint32_t upTo30 = 0, upTo128 = 0;
  for (int k = 0; k <= 128; ++k) (k <= 30 ? upTo30 : upTo128) += histogram[k];
  upTo128 += upTo30;
  const double ratio = upTo30 / (upTo128 + 0.000001);
  const int dark = ratio > 0.15 ? 1 : 0;
  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "Camera re:%f", ratio);
  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "Fotoquel VELTA lowlightEnable:%d", dark);
  return dark;
}

extern "C" void real_lowlight(unsigned char* buffer, int width, int height) {
  // The chroma loop takes whole 2 x 2 blocks.
  if (buffer == nullptr || width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return;
  const int64_t n = static_cast<int64_t>(width) * height;
  const std::span<uint8_t> luma(buffer, static_cast<size_t>(n));
  OwnedArray<uint8_t> input;
  OwnedArray<int32_t> gains;  // By new luma, then input luma.
  if (ZOL_FAILED(input.allocate(luma.size())) || ZOL_FAILED(gains.allocateZeroed(256 * 256))) return;
  std::ranges::copy(luma, input.begin());

  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "Fotoquel width:%d\theight:%d", width, height);
  __android_log_print(ANDROID_LOG_DEBUG, kToneTag, "[VELTA][HDR] TR phase1");
  std::array<double, 256> logOf;
  for (int i = 0; i < 256; ++i) logOf[i] = std::log(i + 1.0);
  double logSum = 0;
  for (const uint8_t p : luma) logSum += logOf[p];
  const Histogram histogram = histogramOf(luma);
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
      gains[a * 256 + b] = static_cast<int32_t>(powAcc(a / (b + 1.0), 0.6) * kFixedOne);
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
      const int32_t gain = gains[luma[lumaRow + x] * 256 + input[lumaRow + x]];
      row[x] = clampToByte(((gain * (row[x] - 128)) >> 12) + 128);
      row[x + 1] = clampToByte(((gain * (row[x + 1] - 128)) >> 12) + 128);
    }
  }
  // A green mark in the bottom-right corner tells a tone-mapped picture.
  if (chromaRows >= 10 && width >= 20) {
    for (int r = chromaRows - 9; r < chromaRows; ++r) {
      uint8_t* const row = chroma + static_cast<size_t>(r) * width;
      for (int x = width - 18; x < width; x += 2) row[x] = row[x + 1] = 0;
    }
  }
}
