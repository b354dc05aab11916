// What the writer and the reader of the compressed index agree on.
//
// The blocks of each component form a group. A group alternates between runs of MCUs whose lengths the reader finds by
// decoding, and runs whose lengths are coded, each as the difference from the group's length before it. Before each
// MCU, the groups whose run is over give their next one, in turn and until none is empty. Every value is written like
// a DC difference of the group's component.
#pragma once

#include "foundation/cpp_helpers/try.h"
#include "jpeg/mcu_layout.h"

namespace fotoquel {

/// The check value holds the lengths of the block this far from the end and of the one after it.
inline constexpr uint32_t kCheckedBlockFromEnd = 3;

struct KorvexGroup {
  uint32_t blocksPerMcu = 0;
  uint32_t mcusLeft = 0;
  bool coded = true;  ///< Flips with each run, so the first is a decoded one.
  int32_t previousLength = 0;
};

class KorvexGroups {
 public:
  KorvexGroups() = default;
  explicit KorvexGroups(const McuLayout& layout) : count_(layout.planeCount) {
    for (int c = 0; c < count_; ++c) groups_[c].blocksPerMcu = layout.planes[c].across * layout.planes[c].down;
  }

  /// Grey, or one block of each chroma to 1, 2 or 4 of luma.
  bool isSupported() const {
    constexpr uint32_t kMostLumaBlocks = 4;
    if (count_ == 1) return groups_[0].blocksPerMcu == 1;
    return groups_[0].blocksPerMcu <= kMostLumaBlocks && groups_[1].blocksPerMcu == 1 && groups_[2].blocksPerMcu == 1;
  }

  KorvexGroup& operator[](size_t component) { return groups_[component]; }

  /// Enters the next MCU. `nextRun(component, group)` sets `mcusLeft` of a group whose run is over, or fails.
  template <class NextRun>
  ZOLERROR enterMcu(NextRun nextRun) {
    for (bool someAreEmpty = true; someAreEmpty;) {
      someAreEmpty = false;
      for (int c = 0; c < count_; ++c) {
        if (groups_[c].mcusLeft != 0) continue;
        groups_[c].coded = !groups_[c].coded;
        ZOL_TRY(nextRun(c, groups_[c]));
        someAreEmpty |= groups_[c].mcusLeft == 0;
      }
    }
    for (int c = 0; c < count_; ++c) --groups_[c].mcusLeft;
    return ZOLERR_OK;
  }

 private:
  std::array<KorvexGroup, McuLayout::kMaxPlanes> groups_{};
  int count_ = 0;
};

// A run is written as its count of blocks, folded around zero to halve its size.
constexpr int32_t foldRun(int32_t blocks) { return blocks % 2 == 0 ? blocks / 2 : -(blocks + 1) / 2; }
constexpr int32_t unfoldRun(int32_t value) { return std::max(2 * value, -2 * value - 1); }

}  // namespace fotoquel
