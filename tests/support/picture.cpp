/*
 * Builds synthetic test pictures from hashed lattice noise and measures how far two sample runs
 * differ. Every noise value depends only on position, level and seed, which makes scenes
 * repeatable and independent of the picture's size.
 */
#include "tests/support/picture.h"

#include <cmath>
#include <ostream>

#include "tests/support/check.h"

namespace fotoquel::test {
namespace {

// From -128 to 127, at each point of a lattice.
int latticeValue(uint32_t x, uint32_t y, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so the hash is the same everywhere.
  uint32_t mixed = x * 0x9E3779B1 + y * 0x85EBCA77 + seed * 0xC2B2AE3D;
  mixed = (mixed ^ mixed >> 15) * 0x2C1B3C6D;
  // The shift applies after the product and keeps its top byte, 0 to 255.
  return static_cast<int>((mixed ^ mixed >> 12) * 0x297A2D39 >> 24) - 128;
}

// The lattice, spread to cells of 2^level pixels and interpolated.
int smoothNoise(int x, int y, int level, uint32_t seed) {
  // At level 2 a cell is 4 wide, so x = 5 lies 1 into cell 1 and weighs its two lattice points 3
  // and 1. The weights of both directions together sum to cell * cell, which the shift by 2 *
  // level divides out.
  const int cell = 1 << level;
  const auto alongRow = [&](int row) {
    return latticeValue(x >> level, row, seed + level) * (cell - x % cell) +
           latticeValue((x >> level) + 1, row, seed + level) * (x % cell);
  };
  return (alongRow(y >> level) * (cell - y % cell) + alongRow((y >> level) + 1) * (y % cell)) >> 2 * level;
}

}  // namespace

Picture Picture::crop(const UTIL_RECT& rect) const {
  Picture part{rect.width, rect.height, channels};
  // The rectangle must lie inside the picture; nothing clips it.
  for (int y = 0; y < rect.height; ++y) {
    std::copy_n(&bytes[(rect.y + y) * scanline() + rect.x * channels], part.scanline(), &part.at(0, y));
  }
  return part;
}

Picture Picture::channel(int index) const {
  Picture grey{width, height, 1};
  for (size_t i = 0; i < grey.bytes.size(); ++i) grey.bytes[i] = bytes[i * channels + index];
  return grey;
}

void PrintTo(const Picture& picture, std::ostream* out) {
  *out << picture.width << " x " << picture.height << " x " << picture.channels << ", hash " << hashOf(picture.bytes);
}

Picture scene(int width, int height, uint32_t seed) {
  Picture picture{width, height};
  // Leaves room for the offsets added below, at most 32 + 5, so that neighbouring seeds share no
  // lattice.
  seed *= 64;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Only the sign of the noise counts, which makes a hard step of 48 where it changes.
      const int edge = smoothNoise(x, y, 5, seed) > 0 ? 24 : -24;
      const int luma = 128 + edge + smoothNoise(x, y, 6, seed) / 2 + smoothNoise(x, y, 4, seed) / 4 +
                       smoothNoise(x, y, 2, seed) / 8 + latticeValue(x, y, seed) / 32;
      const int red = smoothNoise(x, y, 5, seed + 16) / 3;
      const int blue = smoothNoise(x, y, 5, seed + 32) / 3;
      picture.at(x, y, 0) = 255;
      picture.at(x, y, 1) = clampToByte(luma + red);
      // Green moves against red and blue, so that colour changes brightness little.
      picture.at(x, y, 2) = clampToByte(luma - red / 2 - blue / 4);
      picture.at(x, y, 3) = clampToByte(luma + blue);
    }
  }
  return picture;
}

int maxDifference(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  // Unequal lengths fail the test, but the common part is still compared.
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

double psnr(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  EXPECT_EQ(a.size(), b.size());
  double squares = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) squares += (a[i] - b[i]) * (a[i] - b[i]);
  // Identical runs divide by zero and give infinity. A difference of 1 in every sample gives about
  // 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares);
}

}  // namespace fotoquel::test
