// Three and more exposures fused in a weighted Laplacian pyramid, a row at a time.
#include <utility>

#include "analysis/image_math/planes.h"
#include "hdr/merge/merge.h"

namespace fotoquel {

namespace {

/// The table's context, destroyed by the table's own slot even when none was made.
class WeightingContext {
 public:
  explicit WeightingContext(const QXIMAGEMERGE_WELLNESSIF& table) : table_(table) {}
  WeightingContext(const WeightingContext&) = delete;
  ~WeightingContext() { release(); }

  ZOLERROR create(const QXIMAGEMERGE_VIEW* views) {
    return table_.createContext == nullptr ? ZOLERR_OK : table_.createContext(&context_, views);
  }
  void* get() const { return context_; }

  void release() {
    if (table_.destroyContext != nullptr) table_.destroyContext(std::exchange(context_, nullptr));
  }

 private:
  const QXIMAGEMERGE_WELLNESSIF& table_;
  void* context_ = nullptr;
};

}  // namespace

ZOLERROR mergeMulti(const QXIMAGEMERGE& merge, const MergeInputs& inputs, MergeTarget& target) {
  const QXIMAGEMERGE_WELLNESSIF& table = *merge.table;
  if (table.createContext != nullptr && merge.count != kContextSources) return ZOLERR_NOT_SUPPORTED;
  WeightingContext context(table);
  ZOL_TRY(context.create(inputs.views.data()));

  const bool hasGhosts = table.ghostMask != nullptr;
  ExposureFusion fusion(std::span(inputs.planes).first(merge.count), target.planes, hasGhosts, merge.textureLevels);
  ZOL_TRY(fusion.allocateWeights());
  // One bitmap holds each source's weights and then its ghost mask, which the fusion takes in as they come.
  OwnedBitmap mask;
  ZOL_TRY(createMask(target.size, mask));
  for (uint32_t index = 0; index < merge.count; ++index) {
    const QXIMAGEMERGE_VIEW& view = inputs.views[index];
    ZOL_TRY(table.wellness(context.get(), &view, index, mask.get()));
    fusion.takeWeights(index, planeOf(*mask));
    if (!hasGhosts) continue;
    ZOL_TRY(table.ghostMask(context.get(), &view, index, mask.get()));
    fusion.takeGhosts(index, planeOf(*mask));
  }
  // The levels of the pixels need neither maps nor context, and memory is scarcest while they are alive.
  mask.reset();
  context.release();
  ZOL_TRY(fusion.allocateRest());
  fusion.fuse();
  return ZOLERR_OK;
}

}  // namespace fotoquel
