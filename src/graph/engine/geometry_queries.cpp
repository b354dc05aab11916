// What the engine can tell about a graph without rendering it.
#include "graph/engine/engine.h"

using namespace fotoquel;

namespace {

// Refuses while renderRoot is set, before it changes anything. After that, engine->maxDecimation
// keeps the value passed here even if a traversal fails.
ZOLERROR negotiateGeometry(IPL_ENGINE* engine, IPLFilter* root, int32_t maxDecimation = IPL_MAX_DECIMATION) {
  if (engine == nullptr || root == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (engine->renderRoot != nullptr) return ZOLERR_WRONG_STATE;
  engine->maxDecimation = maxDecimation;
  ZOL_TRY(iplTraverseViewport(*engine, *root));
  return iplTraverseScaleLogic(*engine, ZOLFIXED_ONE, *root);
}

// A filter feeds itself, and a null on either side gives false.
bool feeds(const IPLFilter* upstream, const IPLFilter* downstream) {
  while (upstream != nullptr && upstream != downstream) upstream = upstream->downstream;
  return upstream != nullptr;
}

/// Filters work out their mapping when a render starts. A sink's start would touch its canvas, and it needs none.
ZOLERROR mapThrough(IPLFilter& filter, UTIL_POINT& point) {
  IPL_ONCOORDINATE* transform = filter.slots.OnTransformCoordinate;
  if (transform == nullptr || transform == IPLFilter_OnTransformCoordinate) return ZOLERR_OK;
  const bool isSink = filter.kind == IPLFILTER_SINK;
  if (!isSink) ZOL_TRY(filter.slots.OnPreRender(&filter, filter.outputRecord, filter.inputRecords));
  // The copy keeps the transform from reading a coordinate that it has already overwritten.
  const UTIL_POINT in = point;
  transform(&filter, &in, &point);
  return isSink ? ZOLERR_OK : filter.slots.OnPostRender(&filter);
}

}  // namespace

ZOLERROR ipl_runScalingLogic(IPL_ENGINE* engine, IPLFilter* filter) { return negotiateGeometry(engine, filter); }

// Adds to count without clearing it, so the caller must have set it. Each analyzer is negotiated
// at its own scale, and a grid of 6 blocks adds 6 + 2 = 8. On failure count may hold a partial
// sum.
ZOLERROR ipl_countAnalyzeBlocksRec(IPL_ENGINE* engine, IPLFilter* filter, uint32_t* count) {
  // An analysis begins with a step that readies the graph for it and ends with one that ends it.
  constexpr uint64_t kStepsAroundAnalysis = 2;
  if (engine == nullptr || filter == nullptr || count == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (engine->renderRoot != nullptr) return ZOLERR_WRONG_STATE;
  if (isAnalyzer(*filter)) {
    ZOL_TRY(iplTraverseViewport(*engine, *filter));
    ZOL_TRY(iplTraverseScaleLogic(*engine, analysisScale(*filter), *filter));
    *count = saturate<uint32_t>(*count + gridOver(*filter, engine->blockShifts).count() + kStepsAroundAnalysis);
  }
  for (IPLFilter* input : inputsOf(*filter)) {
    if (input == nullptr) return ZOLERR_WRONG_STATE;
    ZOL_TRY(ipl_countAnalyzeBlocksRec(engine, input, count));
  }
  return ZOLERR_OK;
}

ZOLERROR ipl_getBlockCount(IPL_ENGINE* engine, IPLFilter* root, UTIL_POINT blockShifts, int32_t options,
                           uint32_t* count) {
  constexpr int kSetUpSteps = 2;
  if (engine == nullptr || count == nullptr || !areValidShifts(blockShifts)) return ZOLERR_BAD_ARGUMENT;
  *count = 0;
  if (engine->renderRoot != nullptr) return ZOLERR_WRONG_STATE;
  engine->blockShifts = blockShifts;
  engine->options = options;
  ZOL_TRY(negotiateGeometry(engine, root));
  *count = saturate<uint32_t>(gridOver(*root, blockShifts).count() + kSetUpSteps);
  // Has to follow the root's own count, since it negotiates again at each analyzer's scale. A root
  // grid of 12 blocks gives 14, and an analyzer with 6 blocks brings that to 22.
  return ipl_countAnalyzeBlocksRec(engine, root, count);
}

ZOLERROR ipl_transformCoordinate(IPL_ENGINE* engine, IPLFilter* root, IPLFilter* downstream, IPLFilter* upstream,
                                 const UTIL_POINT* point, UTIL_POINT* out) {
  if (point == nullptr || out == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(negotiateGeometry(engine, root, 1));
  // Together these checks guarantee that the walk below, which starts at upstream, arrives at
  // downstream before the links end.
  if (!feeds(upstream, downstream) || !feeds(downstream, root)) return ZOLERR_BAD_ARGUMENT;

  List<IPLFilter*>& path = engine->pending;
  path.truncate(0);
  for (IPLFilter* filter = upstream; filter != downstream->downstream; filter = filter->downstream) {
    // Inserting at the front reverses the walk: for a source, a crop and a sink the path becomes
    // sink, crop, source, so the point is mapped from downstream to upstream.
    ZOL_TRY(path.insert(0, filter));
  }
  // Working on a copy leaves out untouched when a filter fails.
  UTIL_POINT mapped = *point;
  for (IPLFilter* filter : path) ZOL_TRY(mapThrough(*filter, mapped));
  *out = mapped;
  return ZOLERR_OK;
}
