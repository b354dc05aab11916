// Exposure fusion a row at a time, for a caller that has all exposures at hand.
//
// The result is that of ZOLHDRPYRAMID, bit for bit. But no sum is ever stored, and of each exposure's weights only the
// levels above the finest are kept, with one bit a pixel of the finest, which is all that its band rule reads: a
// fusion of three exposures takes 2.7 bytes a pixel in place of 10, and its weights alone 1.4 while the maps come in.
#pragma once

#include <array>
#include <span>
#include <type_traits>

#include "analysis/hdr_pyramid/bands.h"
#include "foundation/cpp_helpers/plane.h"

namespace fotoquel {

/// Rows of samples that may lie apart, as either plane of interleaved chroma does.
template <class T>
struct SpacedPlane {
  T* data = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;  ///< From one row to the next, in bytes.
  int step = 1;          ///< From one sample to the next, in bytes: 1 or 2.

  constexpr SpacedPlane() = default;
  constexpr SpacedPlane(T* first, int columns, int rows, ptrdiff_t rowBytes, int sampleBytes)
      : data(first), width(columns), height(rows), stride(rowBytes), step(sampleBytes) {}
  template <class U>
  requires std::is_convertible_v<U*, T*>
  constexpr SpacedPlane(Plane<U> plane)  // NOLINT(google-explicit-constructor): a plane is a tight spaced plane.
      : data(plane.data), width(plane.width), height(plane.height), stride(plane.stride) {}
  template <class U>
  requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) constexpr SpacedPlane(
      SpacedPlane<U> plane)  // NOLINT(google-explicit-constructor): as a pointer converts.
      : data(plane.data), width(plane.width), height(plane.height), stride(plane.stride), step(plane.step) {}

  T* row(int y) const { return data + y * stride; }
  bool isTight() const { return step == 1; }
  /// Only for a tight plane.
  Plane<T> tight() const { return {data, width, height, stride}; }
};

/// Y, U and V. Both sides of Y are at least 16; those of U and V are half of them, rounded either way. Only U and V
/// may be spaced.
template <class T>
using YuvPlanes = std::array<SpacedPlane<T>, 3>;

/// Maps of the luma's size, one an exposure. Each row is asked for once, from the top, the weights of an exposure
/// before its ghosts and an exposure before the next.
struct FusionMaps {
  using WriteRow = void (*)(const void* context, size_t exposure, int y, uint8_t* row);

  const void* context = nullptr;
  WriteRow weight = nullptr;
  WriteRow ghost = nullptr;    ///< Optional: takes the weights' place on the finest levels.
  uint32_t textureLevels = 0;  ///< How many those are.
};

/// Fuses exposures of one size into `result`, which a failure leaves untouched. A plane of the result may be the very
/// same plane of an exposure, but must not overlap one in any other way.
ZOLERROR fuseExposures(std::span<const YuvPlanes<const uint8_t>> exposures, const FusionMaps& maps,
                       const YuvPlanes<uint8_t>& result);

/// The same fusion in steps, for a caller whose maps come whole, one after the other, and who would let each go
/// before the pixels' levels are made:
///
///     ExposureFusion fusion(exposures, result, hasGhosts, textureLevels);
///     ZOL_TRY(fusion.allocateWeights());      // refuses exposures and a result that do not match
///     for (size_t e = 0; e < exposures.size(); ++e) {
///       fusion.takeWeights(e, weights of e);
///       fusion.takeGhosts(e, ghosts of e);   // only with ghosts
///     }
///     ZOL_TRY(fusion.allocateRest());
///     fusion.fuse();                          // writes the result, and cannot fail
///
/// Nothing is written into the result before fuse(). The exposures and the result must stay while the object does.
class ExposureFusion {
 public:
  ExposureFusion(std::span<const YuvPlanes<const uint8_t>> exposures, const YuvPlanes<uint8_t>& result, bool hasGhosts,
                 uint32_t textureLevels);

  [[nodiscard]] ZOLERROR allocateWeights();
  /// Maps of the luma's size.
  void takeWeights(size_t exposure, Plane<const uint8_t> weights);
  void takeGhosts(size_t exposure, Plane<const uint8_t> ghosts);
  [[nodiscard]] ZOLERROR allocateRest();
  void fuse();

 private:
  struct Layer {
    UpperLevels weights;
    OwnedArray<uint8_t> finest;  ///< Bit 7 of the finest weights, eight pixels a byte.
    UpperLevels pixels;          ///< Of one plane after the other.
    Levels gaussian;
  };

  /// The two maps of an exposure. Ghosts, where there are any, take the weights' place on the finest levels.
  enum class Map { kWeights, kGhosts };

  friend ZOLERROR fuseExposures(std::span<const YuvPlanes<const uint8_t>>, const FusionMaps&,
                                const YuvPlanes<uint8_t>&);

  template <class Fetch>
  void takeMap(size_t exposure, Map map, Fetch fetch);
  void keepFinest(size_t exposure, int y, const uint8_t* row);
  uint8_t* mapRow(int y) const;
  const uint8_t* weightRow(size_t exposure, int level, int y) const;
  const uint8_t* baseRow(size_t exposure, size_t plane, int y) const;
  void reduceBase(SpacedPlane<const uint8_t> base, int count, Plane<uint8_t> dest) const;
  void fusePlane(size_t plane);
  void sumRow(BandRule rule, size_t plane, int level, int weightLevel, int y, size_t width);

  std::span<const YuvPlanes<const uint8_t>> exposures_;
  YuvPlanes<uint8_t> result_;
  UTIL_SIZE size_;
  int levelCount_;  ///< Of the luma's pyramid, which the weights share.
  int ghostLevels_;
  size_t finestBytes_;  ///< Of a row of Layer::finest.
  OwnedArray<Layer> layers_;
  OwnedArray<uint8_t> mapRows_;    ///< Three rows: of a map, a spaced plane or the finest weights.
  OwnedArray<uint8_t> outRow_;     ///< A row of a spaced plane of the result.
  OwnedArray<uint8_t> wholeBase_;  ///< Level 0 of a spaced plane, for the kernel that reads it whole.
  OwnedArray<int16_t> sum_;
  OwnedArray<uint16_t> weightSum_;
  Resampler resampler_;
  Collapser collapser_;
};

}  // namespace fotoquel
