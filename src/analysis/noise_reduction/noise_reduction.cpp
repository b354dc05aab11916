// The levels of strength, and the order of the steps on each plane.
#include <array>

#include "analysis/noise_reduction/noise_plane.h"
#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

struct QXNOISEREDUCTION {
  uint32_t level = QXNOISEREDUCTION_DEFAULT_LEVEL;
};

namespace {

// Differences up to `low` are dropped as noise, those from `high` on are given back whole, and a
// ramp joins the two. With {3, 9}, a difference of 2 vanishes, 5 shrinks to 3 and 9 stays 9.
struct Thresholds {
  uint32_t low;
  uint32_t high;

  bool isValid() const { return low < high && high <= UINT8_MAX; }
};

struct Level {
  Thresholds luma;
  Thresholds chroma;
};

/// From the weakest on.
constexpr std::array<Level, QXNOISEREDUCTION_MAX_LEVEL> noiseReductionLevels{{
    {{1, 2}, {3, 9}},
    {{1, 2}, {5, 15}},
    {{1, 3}, {6, 18}},
    {{1, 4}, {7, 20}},
    {{2, 4}, {7, 20}},
    {{2, 6}, {8, 22}},
    {{3, 10}, {8, 25}},
    {{3, 10}, {9, 30}},
    {{3, 10}, {10, 35}},
    {{4, 12}, {11, 40}},
}};

enum class Path { kStill, kViewfinder };
enum class Planes { kAll, kChroma };

uint64_t areaOf(const QXNOISEREDUCTION_PLANE& plane) { return sizeProduct(plane.width, plane.height); }

// Bounding stride times height by INT32_MAX also bounds each side, since neither factor is 0, so
// the casts to int in planeOf lose nothing. A plane of 50000 by 50000 is refused.
bool isValid(const QXNOISEREDUCTION_PLANE& plane) {
  return plane.data != nullptr && areaOf(plane) > 0 && plane.stride >= plane.width &&
         sizeProduct(plane.stride, plane.height) <= INT32_MAX;
}

/// Smooths a plane, and puts back that part of the lost detail which is too strong to be noise.
class Denoiser {
 public:
  /// For planes of up to `area` samples.
  ZOLERROR allocate(uint64_t area) {
    ZOL_TRY(detail_.allocate(area));
    ZOL_TRY(smoothed_.allocate(area));
    return work_.allocate(QXNOISEREDUCTION_WORK_BYTES);
  }

  // Works in place. Say a sample of 100 becomes 80 in the fine pass and 70 in the coarse one, with
  // both differences above `high`: detail collects 20 / 2 + 10 / 2 = 15, and twice that brings 70
  // back to 100. Differences up to `low` add nothing, so they stay smoothed away.
  void run(const QXNOISEREDUCTION_PLANE& plane, Thresholds thresholds, Path path) const {
    const QXNOISEREDUCTION_PLANE smoothed{smoothed_.data(), plane.width, plane.width, plane.height};
    // addDetailDelta adds to what is there, and the same buffer serves one plane after another.
    std::fill_n(detail_.data(), areaOf(plane), 0);
    separate(plane, smoothed, QXNOISEREDUCTION_FINE_RADIUS, thresholds);
    if (path == Path::kViewfinder) {
      // The filter cannot write straight into its source, as a tile reads margins that earlier
      // tiles would already have overwritten.
      copyPlane(planeOf(smoothed), planeOf(plane));
    } else {
      // The original may be overwritten here, because the first call has already recorded its
      // difference from `smoothed`.
      separate(smoothed, plane, QXNOISEREDUCTION_COARSE_RADIUS, thresholds);
    }
    appendDetailDelta(&plane, detail_.data());
  }

 private:
  void separate(const QXNOISEREDUCTION_PLANE& source, const QXNOISEREDUCTION_PLANE& smoothed, uint32_t radius,
                Thresholds thresholds) const {
    filter(&source, &smoothed, work_.data(), radius);
    addDetailDelta(&source, &smoothed, detail_.data(), thresholds.low, thresholds.high);
  }

  // Halved differences, so that even 255 fits, as 127. Rows are packed at the plane's width.
  OwnedArray<int8_t> detail_;
  OwnedArray<uint8_t> smoothed_;
  OwnedArray<uint8_t> work_;
};

ZOLERROR process(const QXNOISEREDUCTION* reduction, QXNOISEREDUCTION_IMAGE* image, Path path, Planes planes) {
  if (reduction == nullptr) return ZOLERR_BAD_ARGUMENT;
  // The index relies on the level lying between the minimum and the maximum, which the clamp in
  // setLevel sees to.
  const auto& [luma, chroma] = noiseReductionLevels[reduction->level - QXNOISEREDUCTION_MIN_LEVEL];
  return qxnoisereduction_processImage_internal(reduction, image, luma.low, luma.high, chroma.low, chroma.high,
                                                path == Path::kStill, path == Path::kViewfinder,
                                                planes == Planes::kChroma);
}

}  // namespace

ZOLERROR qxnoisereduction_create(QXNOISEREDUCTION** reduction) {
  if (reduction == nullptr) return ZOLERR_BAD_ARGUMENT;
  *reduction = allocate<QXNOISEREDUCTION>().release();
  return *reduction != nullptr ? ZOLERR_OK : ZOLERR_NO_MEMORY;
}

void qxnoisereduction_destroy(QXNOISEREDUCTION* reduction) { destroy(reduction); }

ZOLERROR qxnoisereduction_setLevel(QXNOISEREDUCTION* reduction, uint32_t level) {
  if (reduction == nullptr) return ZOLERR_BAD_ARGUMENT;
  reduction->level = std::clamp<uint32_t>(level, QXNOISEREDUCTION_MIN_LEVEL, QXNOISEREDUCTION_MAX_LEVEL);
  return ZOLERR_OK;
}

ZOLERROR qxnoisereduction_processImage(const QXNOISEREDUCTION* reduction, QXNOISEREDUCTION_IMAGE* image) {
  return process(reduction, image, Path::kStill, Planes::kAll);
}

// The luma plane is neither checked nor touched, so it may be without data.
ZOLERROR qxnoisereduction_processImageChrominance(const QXNOISEREDUCTION* reduction, QXNOISEREDUCTION_IMAGE* image) {
  return process(reduction, image, Path::kStill, Planes::kChroma);
}

ZOLERROR qxnoisereduction_processViewfinderImage(const QXNOISEREDUCTION* reduction, QXNOISEREDUCTION_IMAGE* image) {
  return process(reduction, image, Path::kViewfinder, Planes::kAll);
}

ZOLERROR qxnoisereduction_processViewfinderImageChrominance(const QXNOISEREDUCTION* reduction,
                                                            QXNOISEREDUCTION_IMAGE* image) {
  return process(reduction, image, Path::kViewfinder, Planes::kChroma);
}

// The thresholds come from the caller here, so the level in `reduction` is ignored and the pointer
// is merely checked for null.
ZOLERROR qxnoisereduction_processImage_internal(const QXNOISEREDUCTION* reduction, QXNOISEREDUCTION_IMAGE* image,
                                                uint32_t lumaLow, uint32_t lumaHigh, uint32_t chromaLow,
                                                uint32_t chromaHigh, int32_t still, int32_t viewfinder,
                                                int32_t chromaOnly) {
  const Level level{{lumaLow, lumaHigh}, {chromaLow, chromaHigh}};
  const bool withLuma = chromaOnly == 0;
  if (reduction == nullptr || image == nullptr || std::min(image->width, image->height) < QXNOISEREDUCTION_MIN_SIDE ||
      !level.luma.isValid() || !level.chroma.isValid() || (withLuma && !isValid(image->y)) || !isValid(image->u) ||
      !isValid(image->v)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  Denoiser denoiser;
  // One set of buffers, sized for the largest plane, serves them all. Allocating before the first
  // change means that running out of memory leaves the image untouched.
  ZOL_TRY(denoiser.allocate(std::max({withLuma ? areaOf(image->y) : 0, areaOf(image->u), areaOf(image->v)})));

  const Path path = viewfinder != 0 ? Path::kViewfinder : Path::kStill;
  if (withLuma) {
    // Spikes have to go before the smoothing: one that differs by more than `high` would count as
    // detail and be put back.
    if (still == 1) preprocess(&image->y);
    denoiser.run(image->y, level.luma, path);
  }
  denoiser.run(image->u, level.chroma, path);
  denoiser.run(image->v, level.chroma, path);
  return ZOLERR_OK;
}
