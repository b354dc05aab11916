// Three and more exposures fused in a weighted Laplacian pyramid.
#include <utility>

#include "analysis/hdr_pyramid/accumulator.h"
#include "fotoquel/analysis/hdr_pyramid.h"
#include "hdr/merge/merge.h"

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

/// What the table's ghostMask slot needs to write the mask of one source.
struct GhostOfSource {
  const QXIMAGEMERGE_WELLNESSIF& table;
  void* context;
  const QXIMAGEMERGE_VIEW& view;
  uint32_t index;

  static ZOLERROR write(void* self, QXBITMAP* mask) {
    const GhostOfSource& ghost = *static_cast<const GhostOfSource*>(self);
    return ghost.table.ghostMask(ghost.context, &ghost.view, ghost.index, mask);
  }
};

}  // namespace

ZOLERROR mergeMulti(const QXIMAGEMERGE& merge, const MergeInputs& inputs, MergeTarget& target) {
  const QXIMAGEMERGE_WELLNESSIF& table = *merge.table;
  if (table.createContext != nullptr && merge.count != kContextSources) return ZOLERR_NOT_SUPPORTED;
  WeightingContext context(table);
  ZOL_TRY(context.create(inputs.views.data()));

  // One bitmap holds each source's weights and then its ghost mask.
  OwnedBitmap mask;
  OwnedHdrPyramid pyramid;
  ZOL_TRY(createMask(target.size, mask));
  ZOL_TRY(zolhdrpyramid_create_clear(target.size.width, target.size.height, UTIL_COLORMODE_GRAY16,
                                     UTIL_COLORMODE_GRAY16, pyramid.receive()));
  const GhostWriter writeGhost = table.ghostMask != nullptr ? GhostOfSource::write : nullptr;
  for (uint32_t index = 0; index < merge.count; ++index) {
    const QXIMAGEMERGE_VIEW& view = inputs.views[index];
    ZOL_TRY(table.wellness(context.get(), &view, index, mask.get()));
    GhostOfSource ghost{table, context.get(), view, index};
    ZOL_TRY(addLaplacianPyramidReusingMask(&view, mask.get(), writeGhost, &ghost, merge.textureLevels, pyramid.get()));
  }
  // The collapse needs no weights, and memory is scarcest while it writes the result.
  mask.reset();
  context.release();
  return zolhdrpyramid_collapse_multiScaled(pyramid.get(), &target.resultView);
}

}  // namespace fotoquel
