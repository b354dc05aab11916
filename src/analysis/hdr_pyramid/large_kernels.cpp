#include "analysis/hdr_pyramid/large_kernels.h"

#include "foundation/cpp_helpers/checked.h"

namespace fotoquel {
namespace {

// The taps, from the centre outward. The order of every sum below is part of the result.
constexpr float c0 = 0.471041f;
constexpr float c1 = 0.235018f;
constexpr float c2 = 0.0286433f;
constexpr float c3 = 0.000817774f;

// What makes up for the taps that an edge cuts off.
constexpr float kEdgeGain = 1.3595822f;      // 1 / (c0 + c1 + c2 + c3)
constexpr float kNearEdgeGain = 1.0008193f;  // 1 / (1 - c3)
constexpr float kEvenEdgeGain = 2.0012636f;  // 1 / (c0 + c2)
constexpr float kOddEdgeGain = 2.1238017f;   // 1 / (2 c1 + c3)
constexpr float kEvenGain = 1.892765f;       // 1 / (c0 + 2 c2)

/// A row or a column, read from some sample on in either direction.
struct Run {
  const uint8_t* start;
  ptrdiff_t step;

  int operator[](int index) const { return start[index * step]; }
  Run from(int index) const { return {start + index * step, step}; }
  Run backFrom(int index) const { return {start + index * step, -step}; }
};

// The sums are never negative and a float plus a half is exact in double, so this rounds as lround() does, without
// a call for each sample.
uint8_t rounded(float value) {
  return clampToByte(static_cast<int>(static_cast<double>(value) + 0.5));  // NOLINT(bugprone-incorrect-roundings)
}
uint8_t truncated(float value) { return clampToByte(static_cast<int>(value)); }

/// Output `i` of `count`. The far edge mirrors the near one around the last even sample.
float reduceAt(Run s, int i, int count) {
  if (i >= count - 2) {
    s = s.backFrom(2 * (count - 1));
    i = count - 1 - i;
  }
  if (i == 0) return (c0 * s[0] + c1 * s[1] + c2 * s[2] + c3 * s[3]) * kEdgeGain;
  if (i == 1) return (c2 * s[0] + c1 * s[1] + c0 * s[2] + c1 * s[3] + c2 * s[4] + c3 * s[5]) * kNearEdgeGain;
  s = s.from(2 * i);
  return c3 * s[-3] + c2 * s[-2] + c1 * s[-1] + c0 * s[0] + c1 * s[1] + c2 * s[2] + c3 * s[3];
}

/// Output `i` from `count` samples. Away from the edges the taps are integers, which sum to 1022 of 1024.
float expandAt(Run s, int i, int count) {
  if (i >= 2 && i < 2 * count - 4) {
    s = s.from(i / 2);
    const int sum = i % 2 == 0 ? 55 * s[-1] + 912 * s[0] + 55 * s[1] : s[-1] + 510 * s[0] + 510 * s[1] + s[2];
    return static_cast<float>((sum + 512) >> 10);
  }
  if (i >= 2) {
    s = s.backFrom(count - 1);
    i = 2 * (count - 1) - i;
  }
  switch (i) {
    case 0: return (c0 * s[0] + c2 * s[1]) * kEvenEdgeGain;
    case 1: return (c1 * s[0] + c1 * s[1] + c3 * s[2]) * kOddEdgeGain;
    case 2: return (c0 * s[1] + c2 * s[0] + c2 * s[2]) * kEvenGain;
    default: return static_cast<float>(s[0]);  // Beyond the last sample.
  }
}

Run columnOf(GrayPlane plane, int x) { return {plane.data + x, plane.stride}; }

}  // namespace

void reduceLarge(GrayPlane source, Plane<uint8_t> dest, uint8_t* scratch) {
  for (int y = 0; y < dest.height; ++y) {
    for (int x = 0; x < source.width; ++x) scratch[x] = rounded(reduceAt(columnOf(source, x), y, dest.height));
    for (int x = 0; x < dest.width; ++x) dest.at(x, y) = rounded(reduceAt({scratch, 1}, x, dest.width));
  }
}

void hdrpyr_expandLarge(GrayPlane source, int y, int width, uint8_t* scratch, uint8_t* out) {
  for (int x = 0; x < source.width; ++x) scratch[x] = truncated(expandAt(columnOf(source, x), y, source.height));
  for (int x = 0; x < width; ++x) out[x] = rounded(expandAt({scratch, 1}, x, source.width));
}

}  // namespace fotoquel
