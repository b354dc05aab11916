// The levels of pyramids whose sides halve, rounding up.
#pragma once

#include <array>

#include "analysis/image_math/handles.h"
#include "analysis/image_math/planes.h"

namespace fotoquel {

inline constexpr int kMaxLevels = QXBITMAPPYRAMID_MAX_LEVELS;

/// The size of `level`, where level 0 has that of `base`.
template <class Area>
constexpr UTIL_SIZE levelSize(const Area& base, int level) {
  return {divideUp(base.width, 1 << level), divideUp(base.height, 1 << level)};
}

/// How many levels have both sides at least 8.
int levelCountFor(int width, int height);

/// Views of Gaussian levels, wherever they are kept.
struct Levels {
  std::array<GrayPlane, kMaxLevels> planes;
  int count = 0;

  const GrayPlane& operator[](int level) const { return planes[level]; }
};

/// The memory of all levels but the finest, which is nearly always at hand already.
class UpperLevels {
 public:
  [[nodiscard]] ZOLERROR allocate(UTIL_SIZE base, int count);

  Plane<uint8_t> operator[](int level) const { return planes_[level]; }

  /// The part of `level` that a pyramid over `base`, which may be smaller than the one allocated for, needs.
  Plane<uint8_t> above(GrayPlane base, int level) const {
    return planes_[level].crop(boundsOf(levelSize(base, level)));
  }

 private:
  OwnedArray<uint8_t> block_;
  std::array<Plane<uint8_t>, kMaxLevels> planes_;
};

inline int levelCountOf(const QXBITMAPPYRAMID& pyramid) { return static_cast<int>(pyramid.levelCount); }

template <class T = uint8_t>
Plane<T> levelOf(const QXBITMAPPYRAMID& pyramid, int level) {
  return planeOf<T>(*pyramid.levels[level]);
}

/// The level that has the size of `plane`, or the level count when there is none.
int findLevel(const QXBITMAPPYRAMID& pyramid, GrayPlane plane);

enum class PyramidKind {
  kGaussian,   ///< Bytes throughout.
  kLaplacian,  ///< 16-bit differences under a top level of bytes.
  kSums        ///< 16 bits throughout.
};

/// Whether a caller's pyramid has at least one level, and all of the depth and the size that they should have.
bool isPyramid(const QXBITMAPPYRAMID* pyramid, PyramidKind kind);

/// A Gaussian pyramid of `count` levels: a copy of `plane`, and zeros above it.
ZOLERROR startGaussianPyramid(const QXBITMAP_PLANE* plane, uint32_t count, OwnedBitmapPyramid& pyramid);

}  // namespace fotoquel
