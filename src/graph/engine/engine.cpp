// A render as a sequence of steps.
#include "graph/engine/engine.h"

using namespace fotoquel;

namespace {

// The first pass of a render, made before modes and scales are known. Engine bits add up over the
// filters, while the mode mask narrows to the modes that every filter accepts.
ZOLERROR iplTraverseSetupOnNodeAction(IPL_ENGINE& engine, IPLFilter& filter) {
  filter.renderOptions = engine.options;
  filter.skipRenderCalls = 0;
  filter.slots.UnsetInternalFlag(&filter, IPLFILTER_PRERENDERED);
  engine.engineBits |= filter.engineBits;
  engine.modeMask &= filter.modeMask;
  if (filter.slots.GetFlags(&filter) & IPLFILTER_CHANGED) engine.graphChanged = true;
  // Filters are visited before their inputs, so analyzers nearer the sources land later in the
  // list, and beginAnalysis, which takes from the back, runs them first.
  return isAnalyzer(filter) ? engine.analyzers.append(&filter) : ZOLERR_OK;
}

// The first listed mode that all filters share wins, so planar blocks are preferred. The other two
// modes both keep a pixel in one word and share a layout.
ZOLERROR iplEngineUtilSetColorMode(IPL_ENGINE& engine) {
  for (const UTIL_COLORMODE mode : {UTIL_COLORMODE_YUV422P, UTIL_COLORMODE_ARGB8888, UTIL_COLORMODE_AYUV4444}) {
    if ((engine.modeMask & mode) == 0) continue;
    engine.workingMode = mode;
    engine.buffers = mode == UTIL_COLORMODE_YUV422P ? &interfaceYUV422P : &interfaceNonPlanar;
    return ZOLERR_OK;
  }
  return ZOLERR_NO_COMMON_COLORMODE;
}

ZOLERROR iplTraverseComputeScalingOnNodeAction(IPL_ENGINE& engine, IPLFilter& filter) {
  filter.renderOptions = engine.options;
  filter.workingMode = engine.workingMode;
  ZOL_TRY(filter.slots.OnPrepare(&filter));
  filter.slots.SetInternalFlag(&filter, IPLFILTER_PREPARED);
  // An analyzer at the root of its own pass is prepared, but gets neither OnPreRender nor, lacking
  // the flag set below, OnPostRender.
  if (filter.skipRenderCalls) return ZOLERR_OK;
  filter.slots.UnsetInternalFlag(&filter, IPLFILTER_RENDER_COMPLETE);
  // The flag is set before the call, so a filter whose OnPreRender fails still gets its
  // OnPostRender.
  filter.slots.SetInternalFlag(&filter, IPLFILTER_PRERENDERED);
  return filter.slots.OnPreRender(&filter, filter.outputRecord, filter.inputRecords);
}

/// Readies the graph that ends in `root` for its first block.
ZOLERROR iplTraverseComputeScaling(IPL_ENGINE& engine, IPLFilter& root) {
  // The order matters: the last traversal hands each filter the working mode, the scaled viewports
  // build on the viewports, and the grid is laid over the root's scaled viewport.
  ZOL_TRY(iplEngineUtilSetColorMode(engine));
  ZOL_TRY(iplTraverseViewport(engine, root));
  ZOL_TRY(iplTraverseScaleLogic(engine, root.skipRenderCalls ? analysisScale(root) : ZOLFIXED_ONE, root));
  ZOL_TRY(iplTraverseGraph(engine, root, iplTraverseComputeScalingOnNodeAction, nullptr));
  engine.grid = gridOver(root, engine.blockShifts);
  return ZOLERR_OK;
}

ZOLERROR ipTraverselComputeScalingAnalyze(IPL_ENGINE& engine, IPLFilter& analyzer) {
  analyzer.skipRenderCalls = 1;
  analyzer.slots.UnsetInternalFlag(&analyzer, IPLFILTER_PREANALYZED);
  return iplTraverseComputeScaling(engine, analyzer);
}

// Clears skipRenderCalls even on filters that were not pre-rendered, so that an analyzer takes a
// normal part in the next pass. Filters are marked complete only if the step shows that the pass
// got through its last block.
ZOLERROR iplTraversePostRenderOnNodeAction(IPL_ENGINE& engine, IPLFilter& filter) {
  filter.skipRenderCalls = 0;
  if ((filter.slots.GetInternalFlags(&filter) & IPLFILTER_PRERENDERED) == 0) return ZOLERR_OK;
  filter.slots.UnsetInternalFlag(&filter, IPLFILTER_PRERENDERED);
  if (engine.step == RenderStep::kDone || engine.step == RenderStep::kEndAnalysis) {
    filter.slots.SetInternalFlag(&filter, IPLFILTER_RENDER_COMPLETE);
  }
  return filter.slots.OnPostRender(&filter);
}

/// One filter's failure must not keep the others from cleaning up, so the first error waits until all have.
ZOLERROR postRender(IPL_ENGINE& engine, IPLFilter& root) {
  // Without actions, the traversal only collects the filters in engine.discovered.
  ZOLERROR first = iplTraverseGraph(engine, root, nullptr, nullptr);
  for (IPLFilter* filter : engine.discovered) {
    const ZOLERROR result = iplTraversePostRenderOnNodeAction(engine, *filter);
    if (!ZOL_FAILED(first)) first = result;
  }
  return first;
}

ZOLERROR beginAnalysis(IPL_ENGINE& engine) {
  if (engine.analyzers.empty()) {
    engine.step = RenderStep::kBeginBlocks;
    return ZOLERR_OK;
  }
  engine.step = RenderStep::kAnalyzeBlock;
  return ipTraverselComputeScalingAnalyze(engine, *engine.analyzers.back());
}

// For an area of 100 by 50 and blocks of 64 by 64, the first call renders 64 columns and the
// second the other 36. The grid then moves to row 64, which is below the area, and the step
// changes.
ZOLERROR nextBlock(IPL_ENGINE& engine, RenderStep afterLast) {
  ZOL_TRY(iplTraverseRenderBlock(engine));
  if (!engine.grid.advance()) engine.step = afterLast;
  return ZOLERR_OK;
}

ZOLERROR analyzeBlock(IPL_ENGINE& engine) {
  IPLFilter* analyzer = engine.analyzers.back();
  // The flag is cleared at the start of each analysis, so OnPreAnalyze runs once, just before the
  // first block and after the records are set up.
  if ((analyzer->slots.GetInternalFlags(analyzer) & IPLFILTER_PREANALYZED) == 0) {
    ZOL_TRY(analyzer->slots.OnPreAnalyze(analyzer, analyzer->outputRecord, analyzer->inputRecords));
    analyzer->slots.SetInternalFlag(analyzer, IPLFILTER_PREANALYZED);
  }
  return nextBlock(engine, RenderStep::kEndAnalysis);
}

ZOLERROR endAnalysis(IPL_ENGINE& engine) {
  IPLFilter* analyzer = engine.analyzers.back();
  // Must run while the step is still kEndAnalysis, which the post-render action reads to mark
  // filters complete.
  ZOL_TRY(postRender(engine, *analyzer));
  engine.analyzers.truncate(engine.analyzers.size() - 1);
  engine.step = RenderStep::kBeginAnalysis;
  return analyzer->slots.OnPostAnalyze(analyzer);
}

ZOLERROR takeStep(IPL_ENGINE& engine) {
  switch (engine.step) {
    case RenderStep::kBeginAnalysis: return beginAnalysis(engine);
    case RenderStep::kAnalyzeBlock: return analyzeBlock(engine);
    case RenderStep::kEndAnalysis: return endAnalysis(engine);
    case RenderStep::kBeginBlocks:
      engine.step = RenderStep::kRenderBlock;
      return iplTraverseComputeScaling(engine, *engine.renderRoot);
    case RenderStep::kRenderBlock: return nextBlock(engine, RenderStep::kDone);
    case RenderStep::kDone: return ZOLERR_OK;
    case RenderStep::kIdle: break;
  }
  return ZOLERR_FAILED;
}

}  // namespace

ZOLERROR ipl_createEngine(IPL_ENGINE** engine) {
  if (engine == nullptr) return ZOLERR_BAD_ARGUMENT;
  *engine = nullptr;
  Owned<IPL_ENGINE> made = allocate<IPL_ENGINE>();
  if (!made) return ZOLERR_NO_MEMORY;
  ZOL_TRY(ipl_createMemory(made->memory.receive()));
  *engine = made.release();
  return ZOLERR_OK;
}

void ipl_destroyEngine(IPL_ENGINE* engine) { destroy(engine); }

void ipl_setBackgroundColor(IPL_ENGINE* engine, const uint8_t argb[4]) {
  std::copy_n(argb, sizeof engine->background, engine->background);
}

ZOLERROR ipl_renderBegin(IPL_ENGINE* engine, IPLFilter* root, int32_t blockShiftX, int32_t blockShiftY,
                         int32_t options) {
  if (engine == nullptr || root == nullptr || !areValidShifts({blockShiftX, blockShiftY})) return ZOLERR_BAD_ARGUMENT;
  // The filters of a render that was never ended may be gone, so only its memory is released.
  ipl_freeMemory(engine->memory.get());
  engine->renderRoot = nullptr;
  engine->step = RenderStep::kIdle;
  engine->blockShifts = {blockShiftX, blockShiftY};
  engine->options = options;
  // Starts with all bits set, as the setup pass only takes modes away.
  engine->modeMask = UINT32_MAX;
  engine->maxDecimation = IPL_MAX_DECIMATION;
  engine->engineBits = 0;
  engine->graphChanged = false;
  engine->analyzers.truncate(0);
  ZOL_TRY(iplTraverseGraph(*engine, *root, iplTraverseSetupOnNodeAction, nullptr));
  // Set only once the setup has succeeded. Otherwise ipl_renderEnd finds no root to clean up, and
  // ipl_renderBlock fails on an idle engine.
  engine->renderRoot = root;
  engine->step = RenderStep::kBeginAnalysis;
  return ZOLERR_OK;
}

ZOLERROR ipl_renderBlock(IPL_ENGINE* engine) {
  if (engine == nullptr) return ZOLERR_BAD_ARGUMENT;
  const ZOLERROR result = takeStep(*engine);
  // The call that finishes the last block already returns ZOLERR_OK. A failure makes the engine
  // idle, so further calls return ZOLERR_FAILED until a new render begins.
  if (!ZOL_FAILED(result)) return engine->step == RenderStep::kDone ? ZOLERROR{ZOLERR_OK} : ZOLERROR{IPL_RENDER_MORE};
  engine->step = RenderStep::kIdle;
  return result;
}

ZOLERROR ipl_renderEnd(IPL_ENGINE* engine) {
  if (engine == nullptr) return ZOLERR_BAD_ARGUMENT;
  // A render that stopped early goes idle first, so that postRender cleans up without marking its
  // filters complete.
  if (engine->step != RenderStep::kDone) engine->step = RenderStep::kIdle;
  IPLFilter* root = std::exchange(engine->renderRoot, nullptr);
  const ZOLERROR result = root != nullptr ? postRender(*engine, *root) : ZOLERR_OK;
  if (ZOL_FAILED(result)) engine->step = RenderStep::kIdle;
  engine->graphChanged = false;
  ipl_freeMemory(engine->memory.get());
  return result;
}

ZOLERROR ipl_render(IPL_ENGINE* engine, IPLFilter* root, int32_t blockShiftX, int32_t blockShiftY, int32_t options) {
  ZOL_TRY(ipl_renderBegin(engine, root, blockShiftX, blockShiftY, options));
  ZOLERROR result = IPL_RENDER_MORE;
  while (result == IPL_RENDER_MORE) result = ipl_renderBlock(engine);
  const ZOLERROR ended = ipl_renderEnd(engine);
  // The end runs even after a failed block, whose error then outranks one from the clean-up.
  return ZOL_FAILED(result) ? result : ended;
}
