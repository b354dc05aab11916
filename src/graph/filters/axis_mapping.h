// Where the pixels of a scaled, centred and panned picture come from, along one axis.
#pragma once

#include "fotoquel/graph/geometry_filters.h"
#include "graph/graph_parts.h"

namespace fotoquel {

/// A line through the anchor, an input position, and the origin, where that position lies in the output.
class AxisMapping {
 public:
  AxisMapping() = default;

  /// `step` is the input pixels for one output pixel, and positive.
  AxisMapping(int32_t anchor, ZOLFIXED step) : anchor_(anchor), step_(step) {
    const int64_t inverse = step == ZOLFIXED_ONE ? uint32_t{ZOLFIXED_ONE} : UINT32_MAX / static_cast<uint32_t>(step);
    origin_ = (anchor * inverse) >> kOriginToFixed;
  }

  /// Centres a picture of `pictureSize` output pixels on an even position, then pans it if it is too large to see.
  void center(int32_t pictureSize, int32_t visibleSize, int32_t pan) {
    excess_ = pictureSize - visibleSize;
    offset_ = ((visibleSize + 1 - pictureSize) / 2) & ~1;
    origin_ += int64_t{offset_} * kSubpixels;
    if (excess_ <= 0) return;
    origin_ += panDistance(pan);
    offset_ += static_cast<int32_t>(panDistance(pan) >> kSubpixelShift);
  }

  ZOLFIXED step() const { return step_; }

  /// Whole output pixels by which centring and panning move the picture.
  int32_t offset() const { return offset_; }

  /// The input position of an output pixel, in Q16.16. Neighbouring pixels lie a whole step apart, so that a block
  /// that samples from any first pixel on by steps lands where this puts each of its pixels.
  int64_t position(int32_t output) const {
    constexpr int kDistanceFraction = 4;  // Bits that the distance keeps.
    const int64_t distance = (int64_t{output} * kSubpixels - origin_) >> (kSubpixelShift - kDistanceFraction);
    return int64_t{anchor_} * ZOLFIXED_ONE + ((int64_t{step_} * distance) >> kDistanceFraction);
  }

  /// The input pixel nearest to an output point.
  int32_t mapPoint(int32_t output) const {
    const int64_t distance = output - ((origin_ + kSubpixels / 2) >> kSubpixelShift);
    return toCoordinate(anchor_ + (((step_ / 2) * distance + ZOLFIXED_ONE / 4) >> (ZOLFIXED_SHIFT - 1)));
  }

  /// The whole pixels between two pans. `wanted` becomes the pan that lies exactly so far from `current`.
  int32_t panDelta(int32_t current, int32_t& wanted, bool even) const {
    if (excess_ <= 0) return 0;
    int64_t delta = (panDistance(wanted) >> kSubpixelShift) - (panDistance(current) >> kSubpixelShift);
    if (even) delta += delta % 2;
    wanted = clampPan(current + delta * kPanDivisor * kSubpixels / excess_);
    return toCoordinate(delta);
  }

  static int32_t clampPan(int64_t pan) {
    return static_cast<int32_t>(std::clamp<int64_t>(pan, -IPLFADJUST_MAX_PAN, IPLFADJUST_MAX_PAN));
  }

 private:
  static constexpr int kSubpixelShift = 10;
  static constexpr int kSubpixels = 1 << kSubpixelShift;
  static constexpr int kOriginToFixed = ZOLFIXED_SHIFT - kSubpixelShift;
  static constexpr int kPanDivisor = 195;  // The largest pan then moves by just over half the excess.

  /// In subpixels.
  int64_t panDistance(int32_t pan) const {
    return static_cast<int64_t>(static_cast<float>(int64_t{excess_} * pan) / kPanDivisor);
  }

  int32_t anchor_ = 0;
  ZOLFIXED step_ = ZOLFIXED_ONE;
  int64_t origin_ = 0;  ///< In subpixels.
  int32_t offset_ = 0;
  int32_t excess_ = 0;  ///< Of the picture over what is visible.
};

}  // namespace fotoquel
