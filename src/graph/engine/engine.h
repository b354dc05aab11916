// The engine's state, and the passes that it makes over a graph.
#pragma once

#include "fotoquel/graph/engine.h"
#include "fotoquel/graph/scratch.h"
#include "foundation/cpp_helpers/list.h"
#include "graph/graph_parts.h"

namespace fotoquel {

/// What the next call of ipl_renderBlock does.
enum class RenderStep { kIdle, kBeginAnalysis, kAnalyzeBlock, kEndAnalysis, kBeginBlocks, kRenderBlock, kDone };

/// The blocks that cover a viewport, and which of them is next.
struct BlockGrid {
  UTIL_SIZE area;
  UTIL_SIZE block;
  UTIL_POINT next;

  UTIL_RECT current() const {
    return {next.x, next.y, std::min(block.width, area.width - next.x), std::min(block.height, area.height - next.y)};
  }

  /// False when the last block is done.
  bool advance() {
    next.x += block.width;
    if (next.x >= area.width) next = {0, next.y + block.height};
    return next.y < area.height;
  }

  uint64_t count() const { return sizeProduct(divideUp(area.width, block.width), divideUp(area.height, block.height)); }
};

}  // namespace fotoquel

struct IPL_ENGINE {
  fotoquel::Owned<IPL_MEMORY, ipl_destroyMemory> memory;
  fotoquel::List<IPLFilter*> pending;     ///< Of the traversal under way.
  fotoquel::List<IPLFilter*> discovered;  ///< Likewise, for its way back.
  fotoquel::List<IPLFilter*> analyzers;   ///< The most upstream one last.

  IPLFilter* renderRoot = nullptr;  ///< Set from begin to end.
  IPLFilter* passRoot = nullptr;    ///< Where blocks end up: the render root, or the filter that analyses.
  IPL_PINRECORD rootRecord{};       ///< The output record of that filter.

  UTIL_POINT blockShifts{};
  int32_t options = IPL_RENDER_FAST;
  uint32_t engineBits = 0;
  uint32_t modeMask = 0;
  int32_t maxDecimation = IPL_MAX_DECIMATION;
  bool graphChanged = false;
  UTIL_COLORMODE workingMode = UTIL_COLORMODE_AYUV4444;
  const IPL_BUFFERINTERFACE* buffers = &interfaceNonPlanar;
  uint8_t background[4]{};

  fotoquel::RenderStep step = fotoquel::RenderStep::kIdle;
  fotoquel::BlockGrid grid{};
};

namespace fotoquel {

using NodeAction = ZOLERROR (*)(IPL_ENGINE& engine, IPLFilter& filter);

/// Runs `pre` on each filter before its inputs, then `post` on each after its inputs. Either may be NULL.
/// With a `post`, the inputs of a filter whose block `pre` finds to be outside are left out.
ZOLERROR iplTraverseGraph(IPL_ENGINE& engine, IPLFilter& start, NodeAction pre, NodeAction post);

/// Works out the viewports from the sources forward, and makes `start` the root of the passes that follow.
ZOLERROR iplTraverseViewport(IPL_ENGINE& engine, IPLFilter& start);

/// Works out the scales and the scaled viewports from `start` back to the sources.
ZOLERROR iplTraverseScaleLogic(IPL_ENGINE& engine, ZOLFIXED scale, IPLFilter& start);

/// Requests the grid's current block from the sources, and takes it through the filters to the root.
ZOLERROR iplTraverseRenderBlock(IPL_ENGINE& engine);

/// Fills `dest` with the reflections of `area`, as extendEdges does, where `area` need not meet `dest`. `source` holds
/// every pixel of `area` that a reflection reaches. `transparent` gives every pixel alpha 0, as in extendEdges.
void reflectBlock(const IPL_PINRECORD& source, const UTIL_RECT& area, bool transparent, bool planar,
                  IPL_PINRECORD& dest);

inline bool isAnalyzer(const IPLFilter& filter) {
  return filter.slots.OnAnalyze != nullptr && filter.slots.OnAnalyze != IPLFilter_OnAnalyze;
}

inline ZOLFIXED analysisScale(const IPLFilter& filter) { return std::min<ZOLFIXED>(filter.analyzeScale, ZOLFIXED_ONE); }

constexpr bool areValidShifts(UTIL_POINT shifts) {
  return std::min(shifts.x, shifts.y) >= 0 && std::max(shifts.x, shifts.y) <= IPL_MAX_BLOCK_SHIFT;
}

inline BlockGrid gridOver(const IPLFilter& root, UTIL_POINT shifts) {
  return {{root.scaledViewport.width, root.scaledViewport.height}, {1 << shifts.x, 1 << shifts.y}, {}};
}

}  // namespace fotoquel
