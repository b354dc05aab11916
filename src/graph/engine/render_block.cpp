// One block's way through the graph: as a request to the sources, and back as pixels.
#include "graph/engine/engine.h"

namespace fotoquel {
namespace {

bool hasBlock(const IPL_PINRECORD& record) { return record.data != nullptr || record.planes[0].data != nullptr; }

bool isSameBlock(const IPL_PINRECORD& a, const IPL_PINRECORD& b) {
  return a.data == b.data && std::ranges::equal(a.planes, b.planes, {}, &QXBITMAP_SLOT::data, &QXBITMAP_SLOT::data);
}

void release(IPL_ENGINE& engine, IPL_PINRECORD& record) {
  iplFree(engine.memory.get(), std::exchange(record.memorySlot, IPL_NO_SLOT));
}

/// A filter that took over a frame larger than its input must not fill the margins with reflections of the picture.
UTIL_RECT drawnArea(const IPLFilter& filter) {
  const bool mirrorsIntoMargins = filter.wantsEdgeExtension && filter.sizeOpen && !filter.scaling;
  if (!mirrorsIntoMargins || filter.inputs[0] == nullptr) return filter.scaledViewport;
  return intersection(filter.scaledViewport, filter.inputs[0]->scaledViewport);
}

ZOLERROR iplTraverseRenderBlockOnNodeRequest(IPL_ENGINE& engine, IPLFilter& filter) {
  IPL_PINRECORD& out = *filter.outputRecord;
  out.clipped = 0;
  if (&filter != engine.passRoot) {
    const UTIL_RECT inside = intersection(out.rect, drawnArea(filter));
    filter.blockOutside = isEmpty(inside);
    if (!filter.blockOutside && inside != out.rect) {
      out.unclippedRect = std::exchange(out.rect, inside);
      out.clipped = 1;
    }
  }
  for (IPL_PINRECORD& in : filter.inputRecords) {
    in = {.rect = out.rect, .memorySlot = IPL_NO_SLOT, .scale = in.scale, .inverseScale = in.inverseScale};
  }
  if (filter.blockOutside) return ZOLERR_OK;
  return filter.slots.OnRenderRequest(&filter, filter.inputRecords);
}

/// Grows a clipped block to the size that was asked for.
ZOLERROR pad(IPL_ENGINE& engine, IPLFilter& filter, IPL_PINRECORD& out) {
  IPL_PINRECORD inside = out;
  out.rect = out.unclippedRect;
  ZOL_TRY(engine.buffers->alloc(engine.memory.get(), &out));
  engine.buffers->fill(&out, filter.workingBackground);
  engine.buffers->copyRect(&inside, &out);
  if (filter.downstream->wantsEdgeExtension) {
    engine.buffers->extendEdges(inside.rect.x - out.rect.x, inside.rect.y - out.rect.y, inside.rect.width,
                                inside.rect.height, filter.downstream->edgeAlpha, &out);
  }
  release(engine, inside);
  return ZOLERR_OK;
}

ZOLERROR produceBlock(IPL_ENGINE& engine, IPLFilter& filter, IPL_PINRECORD& out) {
  ZOL_TRY(engine.buffers->alloc(engine.memory.get(), &out));
  if (filter.blockOutside) {
    engine.buffers->fill(&out, filter.workingBackground);
    out.backgroundOnly = 1;
    return ZOLERR_OK;
  }
  out.backgroundOnly = filter.inputRecords[0].backgroundOnly;
  ZOL_TRY(filter.slots.OnRenderResponse(&filter, &out, filter.inputRecords));
  out.backgroundOnly = 0;

  // A block that was handed on keeps its slot, and the unused one is released in its place.
  for (IPL_PINRECORD& in : filter.inputRecords) {
    if (in.memorySlot != IPL_NO_SLOT && isSameBlock(in, out)) std::swap(in.memorySlot, out.memorySlot);
  }
  return ZOLERR_OK;
}

ZOLERROR deliverToRoot(IPL_ENGINE& engine, IPLFilter& root) {
  IPL_PINRECORD* in = root.inputRecords;
  if (!hasBlock(*in)) return ZOLERR_OK;
  if (engine.step == RenderStep::kAnalyzeBlock) return isAnalyzer(root) ? root.slots.OnAnalyze(&root, in) : ZOLERR_OK;
  if (root.kind == IPLFILTER_SINK) return root.slots.OnRenderResponse(&root, nullptr, in);

  // Other filters need somewhere to write, even when nothing reads it.
  ZOL_TRY(produceBlock(engine, root, *root.outputRecord));
  release(engine, *root.outputRecord);
  return ZOLERR_OK;
}

ZOLERROR iplTraverseRenderBlockOnNodeResponse(IPL_ENGINE& engine, IPLFilter& filter) {
  IPL_PINRECORD& out = *filter.outputRecord;
  ZOL_TRY(&filter == engine.passRoot ? deliverToRoot(engine, filter) : produceBlock(engine, filter, out));
  for (IPL_PINRECORD& in : filter.inputRecords) release(engine, in);
  return out.clipped ? pad(engine, filter, out) : ZOLERR_OK;
}

}  // namespace

ZOLERROR iplTraverseRenderBlock(IPL_ENGINE& engine) {
  engine.rootRecord.rect = engine.grid.current();
  return iplTraverseGraph(engine, *engine.passRoot, iplTraverseRenderBlockOnNodeRequest,
                          iplTraverseRenderBlockOnNodeResponse);
}

}  // namespace fotoquel
