#include "analysis/hdr_pyramid/fusion.h"

#include "analysis/hdr_pyramid/bands.h"
#include "analysis/hdr_pyramid/small_kernels.h"

namespace fotoquel {
namespace {

constexpr size_t kLuma = 0;
constexpr size_t kPlaneCount = std::tuple_size_v<YuvPlanes<uint8_t>>;
constexpr int kMapRows = std::tuple_size_v<RowTriple>;

int levelCountOf(GrayPlane plane) { return levelCountFor(plane.width, plane.height); }

/// Keeps only the Gaussian levels above level 0 of each plane and map. Each row of a band is summed over all exposures
/// at the moment when the collapse needs it.
class Fusion {
 public:
  Fusion(std::span<const YuvPlanes<const uint8_t>> exposures, const FusionMaps& maps)
      : exposures_(exposures),
        maps_(maps),
        size_{exposures[0][kLuma].width, exposures[0][kLuma].height},
        count_(levelCountOf(exposures[0][kLuma])),
        ghostLevels_(maps.ghost != nullptr ? std::clamp<uint32_t>(maps.textureLevels, 1, count_) : 0) {}

  ZOLERROR allocate() {
    ZOL_TRY(layers_.allocate(exposures_.size()));
    for (Layer& layer : layers_) {
      ZOL_TRY(layer.weights.allocate(size_, count_));
      ZOL_TRY(layer.pixels.allocate(size_, count_));
    }
    ZOL_TRY(mapRows_.allocate(sizeProduct(size_.width, kMapRows)));
    ZOL_TRY(sum_.allocate(size_.width));
    ZOL_TRY(weightSum_.allocate(size_.width));
    ZOL_TRY(resampler_.allocate(size_.width, kFusionKernels));
    return collapser_.allocate(size_, count_, kFusionKernels);
  }

  void reduceMaps() {
    for (size_t exposure = 0; exposure < layers_.size(); ++exposure) {
      if (ghostLevels_ < count_) reduceMap(maps_.weight, exposure, count_);
      if (ghostLevels_ > 1) reduceMap(maps_.ghost, exposure, ghostLevels_);
    }
  }

  void fusePlane(size_t plane, Plane<uint8_t> out) {
    const int count = levelCountOf(out);
    for (size_t exposure = 0; exposure < layers_.size(); ++exposure) {
      Layer& layer = layers_[exposure];
      layer.gaussian = resampler_.reduceAll(exposures_[exposure][plane], count, layer.pixels);
    }
    // Chroma takes its weights one level up, where the sizes match.
    const int firstWeights = plane == kLuma ? 0 : 1;
    collapser_.run(out, count, [&](int level, int y, const uint8_t* predicted, std::span<uint8_t> row) {
      const BandRule rule = bandRuleOf(level, count, firstWeights + level < ghostLevels_);
      sumRow(rule, level, firstWeights + level, y, row.size());
      addBandRow(rule, predicted, sum_.data(), row);
    });
  }

 private:
  struct Layer {
    UpperLevels weights;
    UpperLevels pixels;  ///< Of one plane after the other.
    Levels gaussian;
  };

  uint8_t* mapRow(int y) const { return mapRows_.data() + static_cast<size_t>(y % kMapRows) * size_.width; }

  /// Fills levels 1 to `count` - 1 of an exposure's weights from a map.
  void reduceMap(FusionMaps::WriteRow writeRow, size_t exposure, int count) {
    const auto fetch = [&](int y) -> const uint8_t* {
      if (y >= size_.height) return nullptr;
      writeRow(maps_.context, exposure, y, mapRow(y));
      return mapRow(y);
    };
    const UpperLevels& weights = layers_[exposure].weights;
    RowTriple rows{};
    for (int y = 0; y < weights[1].height; ++y) {
      rows = {rows.back(), fetch(2 * y), fetch(2 * y + 1)};
      reduceRow(rows, size_.width, false, weights[1].row(y));
    }
    for (int level = 2; level < count; ++level) hdrpyr_reduce(weights[level - 1], weights[level]);
  }

  const uint8_t* weightRow(size_t exposure, int level, int y) const {
    if (level > 0) return layers_[exposure].weights[level].row(y);
    (maps_.ghost != nullptr ? maps_.ghost : maps_.weight)(maps_.context, exposure, y, mapRow(y));
    return mapRow(y);
  }

  void sumRow(BandRule rule, int level, int weightLevel, int y, size_t width) {
    const std::span<int16_t> sum = sum_.span().first(width);
    const std::span<uint16_t> weightSum = weightSum_.span().first(readsWeightSum(rule) ? width : 0);
    std::ranges::fill(sum, int16_t{0});
    std::ranges::fill(weightSum, uint16_t{0});
    for (size_t exposure = 0; exposure < layers_.size(); ++exposure) {
      const Levels& gaussian = layers_[exposure].gaussian;
      const uint8_t* weights = weightRow(exposure, weightLevel, y);
      accumulateRow(rule, {gaussian[level].row(y), resampler_.predict(gaussian, level, y), weights}, weightSum.data(),
                    sum);
      addWeightsRow(weights, weightSum);
    }
  }

  std::span<const YuvPlanes<const uint8_t>> exposures_;
  FusionMaps maps_;
  UTIL_SIZE size_;
  int count_;
  int ghostLevels_;
  OwnedArray<Layer> layers_;
  OwnedArray<uint8_t> mapRows_;
  OwnedArray<int16_t> sum_;
  OwnedArray<uint16_t> weightSum_;
  Resampler resampler_;
  Collapser collapser_;
};

bool canFuse(std::span<const YuvPlanes<const uint8_t>> exposures, const YuvPlanes<uint8_t>& result) {
  for (size_t plane = 0; plane < kPlaneCount; ++plane) {
    if (levelCountOf(result[plane]) == 0) return false;
    if (plane != kLuma && !covers(levelSize(result[kLuma], 1), result[plane])) return false;
    if (!std::ranges::all_of(exposures, [&](const auto& planes) { return sameSize(planes[plane], result[plane]); })) {
      return false;
    }
  }
  return !exposures.empty();
}

}  // namespace

ZOLERROR fuseExposures(std::span<const YuvPlanes<const uint8_t>> exposures, const FusionMaps& maps,
                       const YuvPlanes<uint8_t>& result) {
  if (maps.weight == nullptr || !canFuse(exposures, result)) return ZOLERR_BAD_ARGUMENT;
  Fusion fusion(exposures, maps);
  ZOL_TRY(fusion.allocate());
  fusion.reduceMaps();
  for (size_t plane = 0; plane < kPlaneCount; ++plane) fusion.fusePlane(plane, result[plane]);
  return ZOLERR_OK;
}

}  // namespace fotoquel
