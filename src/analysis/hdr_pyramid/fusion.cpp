#include "analysis/hdr_pyramid/fusion.h"

#include "analysis/hdr_pyramid/bands.h"
#include "analysis/hdr_pyramid/small_kernels.h"
#include "foundation/cpp_helpers/bytes.h"
#include "foundation/simd/cpu.h"

namespace fotoquel {
namespace {

constexpr size_t kLuma = 0;
constexpr size_t kPlaneCount = std::tuple_size_v<YuvPlanes<uint8_t>>;
constexpr int kMapRows = std::tuple_size_v<RowTriple>;
constexpr int kPixelsAByte = 8;

// The finest band rule reads only the top bit of a weight, and eight of them go into a byte as follows.
constexpr int kTopBit = 7;
constexpr uint64_t kTopBits = 0x8080808080808080;
constexpr uint64_t kGatherTopBits = 0x0002040810204081;  ///< Moves the top bit of byte k to bit 56 + k.
constexpr int kGatheredShift = 56;
constexpr uint64_t kEveryByte = 0x0101010101010101;
constexpr uint64_t kBitOfEachByte = 0x8040201008040201;  ///< Bit k of byte k.
constexpr uint64_t kBelowTopBits = 0x7f7f7f7f7f7f7f7f;

/// Bit k of byte i of `bits` is the top bit of sample 8 i + k.
void packTopBits(const uint8_t* row, int width, uint8_t* __restrict bits) {
  int x = 0;
  for (; x + kPixelsAByte <= width; x += kPixelsAByte) {
    bits[x / kPixelsAByte] =
        static_cast<uint8_t>((loadLittle<uint64_t>(row + x) & kTopBits) * kGatherTopBits >> kGatheredShift);
  }
  if (x == width) return;
  uint8_t last = 0;
  for (int k = 0; x + k < width; ++k) last = static_cast<uint8_t>(last | (row[x + k] >> kTopBit) << k);
  bits[x / kPixelsAByte] = last;
}

/// Samples of 128 or 0, as the bits say.
void unpackTopBits(const uint8_t* bits, int width, uint8_t* __restrict row) {
  int x = 0;
  for (; x + kPixelsAByte <= width; x += kPixelsAByte) {
    // Byte k holds bit k alone, which the addition carries into its top bit.
    const uint64_t spread = bits[x / kPixelsAByte] * kEveryByte & kBitOfEachByte;
    storeLittle(row + x, (spread + kBelowTopBits) & kTopBits);
  }
  for (; x < width; ++x) row[x] = static_cast<uint8_t>((bits[x / kPixelsAByte] >> x % kPixelsAByte & 1) << kTopBit);
}

template <class Area>
int levelCountOf(const Area& plane) {
  return levelCountFor(plane.width, plane.height);
}

/// A plane of that size, for what needs only the size of a level.
GrayPlane sizeOnly(int width, int height) { return {nullptr, width, height, 0}; }

/// Row `y` of a plane: in place when it is tight, else gathered into `scratch`.
const uint8_t* rowOf(SpacedPlane<const uint8_t> plane, int y, uint8_t* __restrict scratch) {
  const uint8_t* row = plane.row(y);
  if (plane.isTight()) return row;
  withBestVectors([=, width = plane.width] {
    for (int x = 0; x < width; ++x) scratch[x] = row[2 * x];
  });
  return scratch;
}

void scatterRow(const uint8_t* row, SpacedPlane<uint8_t> plane, int y) {
  uint8_t* __restrict out = plane.row(y);
  for (int x = 0; x < plane.width; ++x) out[2 * x] = row[x];
}

bool isSpacing(int step) { return step == 1 || step == 2; }

bool canFuse(std::span<const YuvPlanes<const uint8_t>> exposures, const YuvPlanes<uint8_t>& result) {
  for (size_t plane = 0; plane < kPlaneCount; ++plane) {
    if (levelCountOf(result[plane]) == 0 || !isSpacing(result[plane].step)) return false;
    if (plane == kLuma && !result[plane].isTight()) return false;
    if (plane != kLuma && !covers(levelSize(result[kLuma], 1), result[plane])) return false;
    if (!std::ranges::all_of(exposures, [&](const auto& planes) {
          return sameSize(planes[plane], result[plane]) && isSpacing(planes[plane].step) &&
                 (plane != kLuma || planes[plane].isTight());
        })) {
      return false;
    }
  }
  // Chroma of at least 8 makes luma of at least 15, which has two levels: the finest is never the top one.
  return !exposures.empty();
}

}  // namespace

ExposureFusion::ExposureFusion(std::span<const YuvPlanes<const uint8_t>> exposures, const YuvPlanes<uint8_t>& result,
                               bool hasGhosts, uint32_t textureLevels)
    : exposures_(exposures),
      result_(result),
      size_{result[kLuma].width, result[kLuma].height},
      levelCount_(levelCountOf(result[kLuma])),
      ghostLevels_(hasGhosts && levelCount_ > 0 ? std::clamp<uint32_t>(textureLevels, 1, levelCount_) : 0),
      finestBytes_(static_cast<size_t>(divideUp(size_.width, kPixelsAByte))) {}

ZOLERROR ExposureFusion::allocateWeights() {
  if (!canFuse(exposures_, result_)) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(layers_.allocate(exposures_.size()));
  for (Layer& layer : layers_) {
    ZOL_TRY(layer.weights.allocate(size_, levelCount_));
    ZOL_TRY(layer.finest.allocate(sizeProduct(finestBytes_, size_.height)));
  }
  return mapRows_.allocate(sizeProduct(size_.width, kMapRows));
}

void ExposureFusion::takeWeights(size_t exposure, Plane<const uint8_t> weights) {
  takeMap(exposure, Map::kWeights, [&](int y) { return weights.row(y); });
}

void ExposureFusion::takeGhosts(size_t exposure, Plane<const uint8_t> ghosts) {
  takeMap(exposure, Map::kGhosts, [&](int y) { return ghosts.row(y); });
}

ZOLERROR ExposureFusion::allocateRest() {
  for (Layer& layer : layers_) ZOL_TRY(layer.pixels.allocate(size_, levelCount_));
  bool reducesWholeBase = false;
  for (size_t plane = 0; plane < kPlaneCount; ++plane) {
    const bool spaced = std::ranges::any_of(exposures_, [&](const auto& planes) { return !planes[plane].isTight(); });
    reducesWholeBase |= spaced && kFusionKernels.isLarge(0, levelCountOf(result_[plane]));
  }
  const UTIL_SIZE chroma = levelSize(size_, 1);
  ZOL_TRY(wholeBase_.allocate(reducesWholeBase ? sizeProduct(chroma.width, chroma.height) : 0));
  ZOL_TRY(outRow_.allocate(size_.width));
  ZOL_TRY(sum_.allocate(size_.width));
  ZOL_TRY(weightSum_.allocate(size_.width));
  ZOL_TRY(resampler_.allocate(size_.width, kFusionKernels));
  return collapser_.allocate(size_, levelCount_, kFusionKernels);
}

void ExposureFusion::fuse() {
  for (size_t plane = 0; plane < kPlaneCount; ++plane) fusePlane(plane);
}

/// Fills the levels of an exposure's weights that `map` serves from its rows, which `fetch(y)` gives, and keeps what
/// the finest level needs of it when it serves there. The weights fill every level unless the ghosts take all of
/// them, and the ghosts then fill the first ghostLevels_ anew, the finest among them.
template <class Fetch>
void ExposureFusion::takeMap(size_t exposure, Map map, Fetch fetch) {
  const bool isGhosts = map == Map::kGhosts;
  const int count = isGhosts ? ghostLevels_ : ghostLevels_ < levelCount_ ? levelCount_ : 0;
  const bool isFinest = isGhosts || ghostLevels_ == 0;
  const auto next = [&](int y) -> const uint8_t* {
    if (y >= size_.height) return nullptr;
    const uint8_t* row = fetch(y);
    if (isFinest) keepFinest(exposure, y, row);
    return row;
  };
  if (count < 2) {
    for (int y = 0; isFinest && y < size_.height; ++y) next(y);
    return;
  }
  const UpperLevels& weights = layers_[exposure].weights;
  RowTriple rows{};
  for (int y = 0; y < weights[1].height; ++y) {
    rows = {rows.back(), next(2 * y), next(2 * y + 1)};
    reduceRow(rows, size_.width, false, weights[1].row(y));
  }
  for (int level = 2; level < count; ++level) hdrpyr_reduce(weights[level - 1], weights[level]);
}

void ExposureFusion::keepFinest(size_t exposure, int y, const uint8_t* row) {
  packTopBits(row, size_.width, layers_[exposure].finest.data() + static_cast<size_t>(y) * finestBytes_);
}

uint8_t* ExposureFusion::mapRow(int y) const {
  return mapRows_.data() + static_cast<size_t>(y % kMapRows) * size_.width;
}

const uint8_t* ExposureFusion::weightRow(size_t exposure, int level, int y) const {
  if (level > 0) return layers_[exposure].weights[level].row(y);
  unpackTopBits(layers_[exposure].finest.data() + static_cast<size_t>(y) * finestBytes_, size_.width, mapRow(0));
  return mapRow(0);
}

const uint8_t* ExposureFusion::baseRow(size_t exposure, size_t plane, int y) const {
  return rowOf(exposures_[exposure][plane], y, mapRow(1));
}

/// Fills level 1 from level 0 as the resampler would, reading a spaced plane a few rows at a time where the kernel
/// allows.
void ExposureFusion::reduceBase(SpacedPlane<const uint8_t> base, int count, Plane<uint8_t> dest) const {
  if (base.isTight()) return resampler_.reduce(base.tight(), dest, 0, count);
  if (kFusionKernels.isLarge(0, count)) {
    const Plane<uint8_t> whole{wholeBase_.data(), base.width, base.height, base.width};
    for (int y = 0; y < base.height; ++y) std::copy_n(rowOf(base, y, mapRow(0)), base.width, whole.row(y));
    return resampler_.reduce(whole, dest, 0, count);
  }
  const auto fetch = [&](int y) { return y < base.height ? rowOf(base, y, mapRow(y)) : nullptr; };
  RowTriple rows{};
  for (int y = 0; y < dest.height; ++y) {
    rows = {rows.back(), fetch(2 * y), fetch(2 * y + 1)};
    reduceRow(rows, base.width, false, dest.row(y));
  }
}

void ExposureFusion::fusePlane(size_t plane) {
  const SpacedPlane<uint8_t> out = result_[plane];
  const int count = levelCountOf(out);
  for (size_t exposure = 0; exposure < layers_.size(); ++exposure) {
    Layer& layer = layers_[exposure];
    const SpacedPlane<const uint8_t> base = exposures_[exposure][plane];
    Levels& levels = layer.gaussian;
    levels = {{sizeOnly(base.width, base.height)}, count};
    for (int level = 1; level < count; ++level) {
      const Plane<uint8_t> reduced = layer.pixels.above(levels[0], level);
      if (level == 1) {
        reduceBase(base, count, reduced);
      } else {
        resampler_.reduce(levels[level - 1], reduced, level - 1, count);
      }
      levels.planes[level] = reduced;
    }
  }
  // A spaced result takes each of its finest rows from one row of memory.
  const Plane<uint8_t> finest = out.isTight() ? out.tight() : Plane<uint8_t>{outRow_.data(), out.width, out.height, 0};
  // Chroma takes its weights one level up, where the sizes match.
  const int firstWeights = plane == kLuma ? 0 : 1;
  collapser_.run(finest, count, [&](int level, int y, const uint8_t* predicted, std::span<uint8_t> row) {
    const BandRule rule = bandRuleOf(level, count, firstWeights + level < ghostLevels_);
    sumRow(rule, plane, level, firstWeights + level, y, row.size());
    addBandRow(rule, predicted, sum_.data(), row);
    if (level == 0 && !out.isTight()) scatterRow(row.data(), out, y);
  });
}

void ExposureFusion::sumRow(BandRule rule, size_t plane, int level, int weightLevel, int y, size_t width) {
  const std::span<int16_t> sum = sum_.span().first(width);
  const std::span<uint16_t> weightSum = weightSum_.span().first(readsWeightSum(rule) ? width : 0);
  std::ranges::fill(sum, int16_t{0});
  std::ranges::fill(weightSum, uint16_t{0});
  for (size_t exposure = 0; exposure < layers_.size(); ++exposure) {
    const Levels& gaussian = layers_[exposure].gaussian;
    const uint8_t* weights = weightRow(exposure, weightLevel, y);
    const uint8_t* pixels = level == 0 ? baseRow(exposure, plane, y) : gaussian[level].row(y);
    accumulateRow(rule, {pixels, resampler_.predict(gaussian, level, y), weights}, weightSum.data(), sum);
    addWeightsRow(weights, weightSum);
  }
}

ZOLERROR fuseExposures(std::span<const YuvPlanes<const uint8_t>> exposures, const FusionMaps& maps,
                       const YuvPlanes<uint8_t>& result) {
  if (maps.weight == nullptr) return ZOLERR_BAD_ARGUMENT;
  ExposureFusion fusion(exposures, result, maps.ghost != nullptr, maps.textureLevels);
  ZOL_TRY(fusion.allocateWeights());
  const auto take = [&](ExposureFusion::Map map, FusionMaps::WriteRow writeRow, size_t exposure) {
    fusion.takeMap(exposure, map, [&](int y) {
      writeRow(maps.context, exposure, y, fusion.mapRow(y));
      return fusion.mapRow(y);
    });
  };
  for (size_t exposure = 0; exposure < exposures.size(); ++exposure) {
    take(ExposureFusion::Map::kWeights, maps.weight, exposure);
    if (maps.ghost != nullptr) take(ExposureFusion::Map::kGhosts, maps.ghost, exposure);
  }
  ZOL_TRY(fusion.allocateRest());
  fusion.fuse();
  return ZOLERR_OK;
}

}  // namespace fotoquel
