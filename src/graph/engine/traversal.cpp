// The walk over a graph, and the two walks that negotiate its geometry.
#include "graph/engine/engine.h"

namespace fotoquel {
namespace {

constexpr int kFactorShift = 8;  // Reduction factors are counted in 256ths.
constexpr uint32_t kFactorOne = 1 << kFactorShift;
constexpr uint32_t kMaxOvershoot = 340;  // A power of two may exceed the wanted factor by a third.

IPLFilter* pop(List<IPLFilter*>& stack) {
  IPLFilter* top = stack.back();
  stack.truncate(stack.size() - 1);
  return top;
}

ZOLERROR iplTraverseViewportOnNodeAction(IPL_ENGINE& engine, IPLFilter& filter) {
  if (engine.graphChanged) {
    filter.slots.UnsetFlag(&filter, IPLFILTER_CHANGED);
    filter.slots.UnsetInternalFlag(&filter, IPLFILTER_PREPARED);
  }
  if (filter.kind == IPLFILTER_SOURCE)
    filter.workingBackground = workingPixel(argbOf(filter.background), engine.workingMode);

  const auto inputs = inputsOf(filter);
  if (!inputs.empty()) {
    filter.viewport = inputs[0]->viewport;
    filter.workingBackground = inputs[0]->workingBackground;
  }

  ZOLERROR result = ZOLERR_OK;
  if (filter.slots.OnSetViewport != nullptr && filter.slots.OnSetViewport != IPLFilter_OnSetViewport) {
    filter.sizeOpen = 0;
    result = filter.slots.OnSetViewport(&filter);
  } else {
    filter.sizeOpen = std::ranges::any_of(inputs, &IPLFilter::sizeOpen);
  }
  if (filter.scaling) filter.sizeOpen = 1;
  filter.viewport.width = std::max(filter.viewport.width, 1);
  filter.viewport.height = std::max(filter.viewport.height, 1);
  return result;
}

/// By how much a scaling filter shrinks each side, in 256ths.
uint32_t reductionFactor(const UTIL_RECT& input, const UTIL_RECT& output, ZOLFIXED outputInverse) {
  const uint64_t inputArea = std::min(sizeProduct(input.width, input.height), UINT64_MAX >> ZOLFIXED_SHIFT);
  const uint64_t ratio = saturate<uint32_t>((inputArea << ZOLFIXED_SHIFT) / sizeProduct(output.width, output.height));
  return zolmath_sqrt(saturate<uint32_t>((ratio * outputInverse + ZOLFIXED_ONE / 2) >> ZOLFIXED_SHIFT));
}

uint32_t roundToPowerOfTwo(uint32_t factor, int32_t options) {
  const uint32_t below = std::bit_floor(factor);
  if (options == IPL_RENDER_BEST) return below;
  if (options != IPL_RENDER_NORMAL) return (factor & (below / 2)) != 0 ? below * 2 : below;
  const uint32_t above = std::bit_ceil(factor);
  return (above << kFactorShift) / factor > kMaxOvershoot ? below : above;
}

int32_t chooseDecimation(const IPL_ENGINE& engine, uint32_t factor) {
  if (factor < kFactorOne) return 1;
  const auto limit = static_cast<uint32_t>(std::max(engine.maxDecimation, 1));
  if (engine.engineBits & IPL_POWER_OF_TWO_DECIMATION) {
    return static_cast<int32_t>(
        std::min(roundToPowerOfTwo(factor, engine.options) >> kFactorShift, std::bit_floor(limit)));
  }
  const uint32_t rounding = engine.options == IPL_RENDER_BEST ? 0 : kFactorOne / 2;
  return static_cast<int32_t>(std::min((factor + rounding) >> kFactorShift, limit));
}

ZOLERROR iplTraverseScaleLogicOnNodeAction(IPL_ENGINE& engine, IPLFilter& filter) {
  ZOL_TRY(filter.slots.OnModifyViewport(&filter));
  engine.maxDecimation = std::min<int32_t>(engine.maxDecimation, filter.maxDecimation);

  const ZOLFIXED scale = filter.outputRecord->scale;
  ZOLFIXED inputScale = scale;
  ZOLFIXED inputInverse = filter.outputRecord->inverseScale;
  UTIL_RECT& viewport = filter.viewport;
  if (&filter != engine.passRoot && !inputsOf(filter).empty()) {
    const IPLFilter& downstream = *filter.downstream;
    if (filter.scaling) {
      if (isEmpty(viewport)) return ZOLERR_EMPTY_AREA;
      const int32_t decimation =
          chooseDecimation(engine, reductionFactor(filter.inputs[0]->viewport, viewport, inputInverse));
      inputScale = divideUp<ZOLFIXED>(ZOLFIXED_ONE, decimation);
      inputInverse = decimation * ZOLFIXED_ONE;
    } else if (filter.sizeOpen && filter.downstreamPin == 0 && downstream.sizePassesThrough && !downstream.scaling) {
      viewport.width = downstream.viewport.width;
      viewport.height = downstream.viewport.height;
    }
  }

  filter.scaledViewport = {scalePosition(viewport.x, scale), scalePosition(viewport.y, scale),
                           std::max(scaleLength(viewport.width, scale), 1),
                           std::max(scaleLength(viewport.height, scale), 1)};
  for (IPL_PINRECORD& record : filter.inputRecords) {
    record.scale = inputScale;
    record.inverseScale = inputInverse;
  }
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR iplTraverseGraph(IPL_ENGINE& engine, IPLFilter& start, NodeAction pre, NodeAction post) {
  engine.pending.truncate(0);
  engine.discovered.truncate(0);
  const auto discover = [&](IPLFilter* filter) {
    ZOL_TRY(engine.pending.append(filter));
    return engine.discovered.append(filter);
  };

  ZOL_TRY(discover(&start));
  while (!engine.pending.empty()) {
    IPLFilter& filter = *pop(engine.pending);
    filter.blockOutside = 0;
    if (pre != nullptr) ZOL_TRY(pre(engine, filter));
    if (post != nullptr && filter.blockOutside) continue;
    IPL_PINRECORD* record = filter.inputRecords;
    for (IPLFilter* input : inputsOf(filter)) {
      if (input == nullptr || input->downstream != &filter) return ZOLERR_WRONG_STATE;
      input->outputRecord = record++;
      ZOL_TRY(discover(input));
    }
  }
  while (post != nullptr && !engine.discovered.empty()) ZOL_TRY(post(engine, *pop(engine.discovered)));
  return ZOLERR_OK;
}

ZOLERROR iplTraverseViewport(IPL_ENGINE& engine, IPLFilter& start) {
  engine.rootRecord = {.memorySlot = IPL_NO_SLOT};
  engine.passRoot = &start;
  start.outputRecord = &engine.rootRecord;
  return iplTraverseGraph(engine, start, nullptr, iplTraverseViewportOnNodeAction);
}

ZOLERROR iplTraverseScaleLogic(IPL_ENGINE& engine, ZOLFIXED scale, IPLFilter& start) {
  constexpr uint32_t kHalfOfOneSquared = 1u << (2 * ZOLFIXED_SHIFT - 1);
  if (scale / 2 <= 0) return ZOLERR_BAD_ARGUMENT;
  start.outputRecord->scale = scale;
  start.outputRecord->inverseScale = saturate<ZOLFIXED>(kHalfOfOneSquared / static_cast<uint32_t>(scale / 2));
  return iplTraverseGraph(engine, start, iplTraverseScaleLogicOnNodeAction, nullptr);
}

}  // namespace fotoquel
