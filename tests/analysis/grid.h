// Planes of plain integers, in which the tests' models work sample by sample.
#pragma once

#include <ostream>
#include <vector>

#include "analysis/image_math/images.h"
#include "fotoquel/fotoquel.h"
#include "tests/support/check.h"
#include "tests/support/heap.h"
#include "tests/support/picture.h"

namespace fotoquel::test {

// Samples lie row by row without gaps. `samples` is initialised last, from the two sides, so
// Grid{3, 2} holds six zeros; a third initialiser replaces them and must then hold width * height
// values. The call operators don't check their indices, which has() is there to do.
struct Grid {
  int width = 0;
  int height = 0;
  std::vector<int> samples = std::vector<int>(static_cast<size_t>(width) * height);

  int& operator()(int x, int y) { return samples[y * width + x]; }
  int operator()(int x, int y) const { return samples[y * width + x]; }
  bool has(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  bool operator==(const Grid&) const = default;
};

using Grids = std::vector<Grid>;

inline void PrintTo(const Grid& grid, std::ostream* out) {
  *out << grid.width << " x " << grid.height << " " << testing::PrintToString(grid.samples);
}

// Calls `sample` row by row from the top, and from left to right within a row. noise() and
// withNoise() draw from a generator in that callback, so another loop order would change the
// picture that a seed gives.
template <class Area, class Sample>
Grid tabulate(const Area& size, Sample sample) {
  Grid grid{size.width, size.height};
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) grid(x, y) = sample(x, y);
  }
  return grid;
}

template <class T>
Grid gridOf(Plane<T> plane) {
  return tabulate(plane, [&](int x, int y) { return plane.at(x, y); });
}

inline Grid gridOf(const Picture& picture, int channel = 0) {
  return tabulate(picture, [&](int x, int y) { return picture.at(x, y, channel); });
}

inline Grid gridOf(const QXBITMAP& bitmap) {
  return bitmap.colorMode == UTIL_COLORMODE_GRAY16 ? gridOf(planeOf<int16_t>(bitmap)) : gridOf(planeOf(bitmap));
}

inline Grids gridsOf(const QXBITMAPPYRAMID& pyramid) {
  Grids levels;
  for (const QXBITMAP* level : std::span(pyramid.levels, pyramid.levelCount)) levels.push_back(gridOf(*level));
  return levels;
}

inline Grid flat(UTIL_SIZE size, int value) {
  return tabulate(size, [=](int, int) { return value; });
}

inline Grid noise(UTIL_SIZE size, uint64_t seed, int low = 0, int high = 255) {
  Random random(seed);
  return tabulate(size, [&](int, int) { return random.between(low, high); });
}

/// About normally distributed noise of a standard deviation of `sigma`.
inline Grid withNoise(const Grid& grid, int sigma, uint64_t seed) {
  Random random(seed);
  return tabulate(grid, [&](int x, int y) {
    // One such uniform draw deviates by about 37 and the sum of three by about 64, which the shift
    // by 6 divides out again: with sigma 20, a sum of 64 gives (1280 + 32) >> 6 = 20. The draws
    // are added up, so their unspecified order of evaluation does not matter.
    const int sum = random.between(-64, 64) + random.between(-64, 64) + random.between(-64, 64);
    return clampToByte(grid(x, y) + ((sum * sigma + 32) >> 6));
  });
}

/// Applies `rule(line)` to every row, or to every column.
template <class Rule>
Grid alongRows(const Grid& grid, Rule rule) {
  // The rule may change the length of a line, so the width starts at 0, without samples, and is
  // taken from the rule's result. That length must be the same for every row, or samples and width
  // no longer match.
  Grid out{0, grid.height};
  for (auto row = grid.samples.begin(); row != grid.samples.end(); row += grid.width) {
    const std::vector<int> line = rule(std::vector<int>(row, row + grid.width));
    out.width = static_cast<int>(line.size());
    out.samples.insert(out.samples.end(), line.begin(), line.end());
  }
  return out;
}

inline Grid transposed(const Grid& grid) {
  return tabulate(UTIL_SIZE{grid.height, grid.width}, [&](int x, int y) { return grid(y, x); });
}

// Turned on its side, a column reaches the rule as a line from top to bottom, and a changed length
// comes out as a changed height.
template <class Rule>
Grid alongColumns(const Grid& grid, Rule rule) {
  return transposed(alongRows(transposed(grid), rule));
}

/// Interleaved bytes in padded rows, in each of the shapes that the library takes them in.
class Pixels {
 public:
  // Members are initialised in the order of their declaration, so the private ones must stand
  // first: the buffer needs the bytes, and the three views need the buffer. Its size divided by
  // the height gives the row length back, so the height must not be 0. A width of 3 in one channel
  // makes rows of 8 bytes.
  Pixels(const Grids& channels, UTIL_COLORMODE mode, int padding = 5)
      : channels_(static_cast<int>(channels.size())),
        bytes_(static_cast<size_t>(channels[0].width * channels_ + padding) * channels[0].height, 0xA5),
        buffer_{static_cast<uint32_t>(bytes_.size()), bytes_.data()},
        image{&buffer_, channels[0].width, channels[0].height, buffer_.size / channels[0].height, mode},
        bitmap{mode, image.width, image.height, {{image.scanline, buffer_.data}}},
        plane{buffer_.data, image.width, image.height, image.scanline, mode} {
    for (int y = 0; y < image.height; ++y) {
      for (int i = 0; i < image.width * channels_; ++i) {
        planeOf(image).at(i, y) = static_cast<uint8_t>(channels[i % channels_](i / channels_, y));
      }
    }
  }
  explicit Pixels(const Grid& gray) : Pixels({gray}, UTIL_COLORMODE_GRAY8) {}
  Pixels(const Pixels&) = delete;

  Grid grid(int channel = 0) const {
    return tabulate(image, [&](int x, int y) { return planeOf(image).at(x * channels_ + channel, y); });
  }

 private:
  int channels_;
  Bytes bytes_;
  UTIL_BUFFER buffer_;

 public:
  ZOLIMAGE image;
  QXBITMAP bitmap;
  QXBITMAP_PLANE plane;
};

/// A YUV420P bitmap of three grids.
struct Frame {
  explicit Frame(const Grids& yuv) : planes{Pixels(yuv[0]), Pixels(yuv[1]), Pixels(yuv[2])} {
    bitmap = {UTIL_COLORMODE_YUV420P, yuv[0].width, yuv[0].height};
    for (int i = 0; i < 3; ++i) bitmap.planes[i] = planes[i].bitmap.planes[0];
  }

  Grids grids() const { return {planes[0].grid(), planes[1].grid(), planes[2].grid()}; }

  Pixels planes[3];
  QXBITMAP bitmap;
};

inline Grids noisyFrame(UTIL_SIZE size, uint64_t seed) {
  const UTIL_SIZE half{size.width / 2, size.height / 2};
  return {noise(size, seed), noise(half, seed + 100), noise(half, seed + 200)};
}

inline int modelBlend(int a, int b, int mask) {
  // Divides by 255 with rounding. For a = 200 under mask 0, mix is 51000 and (51000 + 199 + 128)
  // >> 8 = 200, so the ends of the mask's range give exactly a and exactly b.
  const int mix = (255 - mask) * a + mask * b;
  return (mix + (mix >> 8) + 128) >> 8;
}

}  // namespace fotoquel::test
