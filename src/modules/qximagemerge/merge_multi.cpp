// Three and more exposures fused in a weighted Laplacian pyramid.
#include <utility>

#include "fotoquel/analysis/hdr_pyramid.h"
#include "modules/qximagemerge/merge.h"

namespace fotoquel {

namespace {

constexpr uint32_t kContextSources = 3;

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

  OwnedBitmap weight;
  OwnedBitmap ghost;
  OwnedHdrPyramid pyramid;
  ZOL_TRY(createMask(target.size, weight));
  if (table.ghostMask != nullptr) ZOL_TRY(createMask(target.size, ghost));
  ZOL_TRY(zolhdrpyramid_create_clear(target.size.width, target.size.height, UTIL_COLORMODE_GRAY16,
                                     UTIL_COLORMODE_GRAY16, pyramid.receive()));
  for (uint32_t index = 0; index < merge.count; ++index) {
    const QXIMAGEMERGE_VIEW& view = inputs.views[index];
    ZOL_TRY(table.wellness(context.get(), &view, index, weight.get()));
    if (ghost) ZOL_TRY(table.ghostMask(context.get(), &view, index, ghost.get()));
    ZOL_TRY(zolhdrpyramid_addLaplacianPyramid(&view, weight.get(), ghost.get(), merge.textureLevels, pyramid.get()));
  }
  // The collapse needs none of the weights, and memory is scarcest while it writes the result.
  weight.reset();
  ghost.reset();
  context.release();
  return zolhdrpyramid_collapse_multiScaled(pyramid.get(), &target.resultView);
}

}  // namespace fotoquel
