// Moving between the levels of a pyramid, with the kernel that each step calls for.
#pragma once

#include "analysis/hdr_pyramid/levels.h"

namespace fotoquel {

/// What decides the kernels of a pyramid.
struct Kernels {
  uint32_t largeLevels = 0;
  bool boxFirstLevel = false;
  bool wrap = false;

  /// Whether the seven-tap kernels read `level` of `count`. Having no level above it, the top one is never reduced:
  /// so a pyramid has one large reduction fewer than it has large expansions.
  bool isLarge(int level, int count) const { return static_cast<uint32_t>(count - level) <= largeLevels; }
};

/// Reduces and expands in a few rows of memory.
class Resampler {
 public:
  /// For pyramids up to `width` wide.
  [[nodiscard]] ZOLERROR allocate(int width, const Kernels& kernels);

  /// Fills `dest` from `source`, which is `level` of `count`.
  void reduce(GrayPlane source, Plane<uint8_t> dest, int level, int count) const;

  /// The Gaussian pyramid of `base`, whose other levels go into `upper`.
  Levels reduceAll(GrayPlane base, int count, const UpperLevels& upper) const;

  /// What the level above predicts of row `y` of `level`: its expansion, or zeros for the top level. A band is what a
  /// level adds to that. The row is valid until the next call.
  const uint8_t* predict(const Levels& levels, int level, int y) const;

 private:
  Kernels kernels_;
  OwnedArray<uint8_t> row_;
  OwnedArray<uint8_t> scratch_;
};

/// Rebuilds a picture from its bands, from the top level down and a row at a time.
class Collapser {
 public:
  /// For pyramids of up to this size and number of levels.
  [[nodiscard]] ZOLERROR allocate(UTIL_SIZE base, int count, const Kernels& kernels) {
    ZOL_TRY(work_.allocate(base, count));
    return resampler_.allocate(base.width, kernels);
  }

  /// Calls `addBand(level, y, predicted, row)` to write each row of each level, those of `out` last.
  template <class AddBand>
  void run(Plane<uint8_t> out, int count, AddBand addBand) const {
    Levels done{{}, count};
    for (int level = count - 1; level >= 0; --level) {
      const Plane<uint8_t> plane = level == 0 ? out : work_.above(out, level);
      done.planes[level] = plane;
      for (int y = 0; y < plane.height; ++y) {
        addBand(level, y, resampler_.predict(done, level, y), std::span(plane.row(y), plane.width));
      }
    }
  }

 private:
  UpperLevels work_;
  Resampler resampler_;
};

}  // namespace fotoquel
