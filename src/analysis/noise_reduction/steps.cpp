// Spike removal, and the coring of detail.
//
// Coring treats whole groups of sixteen columns by one rule and the rest of a row by a slightly different one. That is
// part of the result, so its groups do not follow the processor's vectors. Spike removal has one rule for every
// column.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <type_traits>

#include "analysis/noise_reduction/noise_plane.h"
#include "fotoquel/analysis/image_math.h"
#include "foundation/simd/cpu.h"
#include "foundation/simd/simd.h"

using namespace fotoquel;
using simd::U8x16;

namespace {

constexpr int kGroup = sizeof(U8x16);

template <class Vector>
Vector lesser(Vector a, Vector b) {
  const auto aIsLess = simd::as<Vector>(a < b);
  return (a & aIsLess) | (b & ~aIsLess);
}

template <class Vector>
Vector greater(Vector a, Vector b) {
  const auto aIsGreater = simd::as<Vector>(a > b);
  return (a & aIsGreater) | (b & ~aIsGreater);
}

/// The eight neighbours of the samples at `at`, one vector of them for each direction.
template <class Sample>
std::array<Sample, 8> neighboursOf(const uint8_t* at, ptrdiff_t stride) {
  const auto near = [=](ptrdiff_t offset) {
    if constexpr (std::is_same_v<Sample, uint8_t>) {
      return at[offset];
    } else {
      return simd::load<Sample>(at + offset);
    }
  };
  return {near(-stride - 1), near(-stride),    near(-stride + 1), near(-1),
          near(1),           near(stride - 1), near(stride),      near(stride + 1)};
}

constexpr int kSpikeMargin = QXNOISEREDUCTION_SPIKE_MARGIN;

void despikeGroup(uint8_t* at, ptrdiff_t stride) {
  const U8x16 margin = U8x16{} + uint8_t{kSpikeMargin};
  const U8x16 own = simd::load<U8x16>(at);
  const std::array<U8x16, 8> around = neighboursOf<U8x16>(at, stride);
  U8x16 least = around[0], most = around[0];
  for (const U8x16 neighbour : std::span(around).subspan(1)) {
    least = lesser(least, neighbour);
    most = greater(most, neighbour);
  }
  // The differences are taken where they cannot wrap.
  const auto bright = simd::as<U8x16>(own > most) & simd::as<U8x16>((own - most) > margin);
  const auto dark = simd::as<U8x16>(own < least) & simd::as<U8x16>((least - own) > margin);
  simd::store(at, (most & bright) | (least & dark) | (own & ~(bright | dark)));
}

void despikeSample(uint8_t* at, ptrdiff_t stride) {
  const std::array<uint8_t, 8> around = neighboursOf<uint8_t>(at, stride);
  const auto [least, most] = std::ranges::minmax(around);
  const int own = *at;
  if (own > most + kSpikeMargin) *at = most;
  if (own + kSpikeMargin < least) *at = least;
}

/// Shrinks the magnitude of a difference: to 0 up to `low`, and from there along a ramp that meets it again at `high`.
class Coring {
 public:
  Coring(uint32_t low, uint32_t high)
      : low_(saturate<uint8_t>(low)),
        high_(saturate<uint8_t>(high)),
        range_(std::max(high_ - low_, 1)),
        wholeSlope_(static_cast<uint16_t>(high_ / range_)),
        slopeQuarters_(static_cast<uint16_t>(4 * high_ / range_ % 4)) {}

  /// The ramp's slope is rounded down to quarters.
  uint16_t inGroup(uint16_t magnitude) const {
    const auto ramp = static_cast<uint16_t>(timesSlope(magnitude) - timesSlope(low_));
    const uint16_t aboveLow = magnitude <= high_ ? ramp : magnitude;
    return magnitude <= low_ ? 0 : aboveLow;
  }

  uint16_t inTail(uint16_t magnitude) const {
    if (magnitude <= low_) return 0;
    return magnitude >= high_ ? magnitude : static_cast<uint16_t>((magnitude - low_) * high_ / range_);
  }

 private:
  /// In two parts, each of which fits 16 bits whatever the thresholds.
  uint16_t timesSlope(uint16_t value) const {
    return static_cast<uint16_t>(value * wholeSlope_ + (static_cast<uint16_t>(value * slopeQuarters_) >> 2));
  }

  uint16_t low_;
  uint16_t high_;
  int range_;
  uint16_t wholeSlope_;
  uint16_t slopeQuarters_;
};

template <class Core>
void addCored(const uint8_t* a, const uint8_t* b, ptrdiff_t begin, ptrdiff_t end, int8_t* __restrict detail,
              Core core) {
  for (ptrdiff_t x = begin; x < end; ++x) {
    const auto half = static_cast<int16_t>(core(static_cast<uint16_t>(std::abs(a[x] - b[x]))) >> 1);
    const auto sum = static_cast<int16_t>(detail[x] + (a[x] >= b[x] ? half : static_cast<int16_t>(-half)));
    detail[x] = static_cast<int8_t>(std::min<int16_t>(std::max<int16_t>(sum, INT8_MIN), INT8_MAX));
  }
}

void addTwice(const int8_t* detail, ptrdiff_t width, uint8_t* __restrict row) {
  for (ptrdiff_t x = 0; x < width; ++x) {
    const auto sum = static_cast<int16_t>(row[x] + 2 * detail[x]);
    row[x] = static_cast<uint8_t>(std::min<int16_t>(std::max<int16_t>(sum, 0), UINT8_MAX));
  }
}

}  // namespace

// A spike becomes the nearest of its neighbours. Two neighbouring samples share other neighbours, and a spike lies on
// the same side of those, or on the nearest of them, before and after its removal: so the least and the greatest
// neighbour of a sample beside it, and with them whether that sample is a spike and what it becomes, are the same
// either way. The plane is therefore despiked in place, in any order, exactly as if every sample were judged on the
// input.
ZOLERROR preprocess(const QXNOISEREDUCTION_PLANE* plane) {
  const Plane<uint8_t> samples = planeOf(*plane);
  for (int y = 1; y < samples.height - 1; ++y) {
    int x = 1;
    for (; x + kGroup < samples.width; x += kGroup) despikeGroup(&samples.at(x, y), samples.stride);
    for (; x < samples.width - 1; ++x) despikeSample(&samples.at(x, y), samples.stride);
  }
  return ZOLERR_OK;
}

ZOLERROR addDetailDelta(const QXNOISEREDUCTION_PLANE* a, const QXNOISEREDUCTION_PLANE* b, int8_t* detail, uint32_t low,
                        uint32_t high) {
  withBestVectors([sharp = planeOf(*a), smooth = planeOf(*b), coring = Coring(low, high), detail] {
    const ptrdiff_t width = sharp.width;
    const ptrdiff_t grouped = roundDown(width, kGroup);
    for (int y = 0; y < sharp.height; ++y) {
      int8_t* row = detail + y * width;
      addCored(sharp.row(y), smooth.row(y), 0, grouped, row, [=](uint16_t m) { return coring.inGroup(m); });
      addCored(sharp.row(y), smooth.row(y), grouped, width, row, [=](uint16_t m) { return coring.inTail(m); });
    }
  });
  return ZOLERR_OK;
}

ZOLERROR appendDetailDelta(const QXNOISEREDUCTION_PLANE* plane, const int8_t* detail) {
  withBestVectors([samples = planeOf(*plane), detail] {
    const ptrdiff_t width = samples.width;
    for (int y = 0; y < samples.height; ++y) addTwice(detail + y * width, width, samples.row(y));
  });
  return ZOLERR_OK;
}

ZOLERROR splitInterleavedVUChroma(const uint8_t* pairs, uint8_t* u, uint8_t* v, uint32_t count) {
  zolimagemath_splitInterleavedVUChroma(pairs, count, u, v);
  return ZOLERR_OK;
}

ZOLERROR mergeInterleavedVUChroma(const uint8_t* u, const uint8_t* v, uint8_t* pairs, uint32_t count) {
  zolimagemath_mergeInterleavedVUChroma(u, v, count, pairs);
  return ZOLERR_OK;
}
