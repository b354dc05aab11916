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

/// A filter that took over a frame larger than its input draws only over its input: the margins keep the
/// background, neither reflections of the picture nor the filter's own change of the background.
UTIL_RECT drawnArea(const IPLFilter& filter) {
  const bool tookOverAFrame = filter.sizeOpen && !filter.scaling;
  if (!tookOverAFrame || filter.inputs[0] == nullptr) return filter.scaledViewport;
  return intersection(filter.scaledViewport, filter.inputs[0]->scaledViewport);
}

/// One axis of a rectangle.
struct Span {
  int64_t start;
  int64_t length;

  int64_t end() const { return start + length; }
  bool contains(const Span& other) const { return other.start >= start && other.end() <= end(); }
};

Span columnsOf(const UTIL_RECT& rect) { return {rect.x, rect.width}; }
Span rowsOf(const UTIL_RECT& rect) { return {rect.y, rect.height}; }

UTIL_RECT rectOf(Span columns, Span rows) {
  return {toCoordinate(columns.start), toCoordinate(rows.start), toCoordinate(columns.length),
          toCoordinate(rows.length)};
}

/// The part of `area` whose reflections fill `span` (see extendEdges): all of it once a reflection starts again.
Span reflectedSpan(Span span, Span area) {
  if (span.end() > area.start && span.start < area.end()) {
    const int64_t start = std::max(span.start, area.start);
    return {start, std::min(span.end(), area.end()) - start};
  }
  const bool after = span.start >= area.end();
  const int64_t nearest = after ? span.start - area.end() : area.start - span.end();
  const int64_t farthest = nearest + span.length - 1;
  if (nearest / area.length != farthest / area.length) return area;
  const int64_t offset = nearest % area.length;
  return after ? Span{area.end() - offset - span.length, span.length} : Span{area.start + offset, span.length};
}

/// A block that is to be edge-extended but lies wholly outside the drawn area is made of reflections of the area too,
/// as it would be as part of a larger block. A strongly reduced input may hold a little less than its downstream
/// maps, so that the last requests of a stretch can fall just beyond it.
UTIL_RECT reflectionSource(const UTIL_RECT& block, const UTIL_RECT& area) {
  if (isEmpty(area)) return {};
  return rectOf(reflectedSpan(columnsOf(block), columnsOf(area)), reflectedSpan(rowsOf(block), rowsOf(area)));
}

ZOLERROR iplTraverseRenderBlockOnNodeRequest(IPL_ENGINE& engine, IPLFilter& filter) {
  IPL_PINRECORD& out = *filter.outputRecord;
  out.clipped = 0;
  if (&filter != engine.passRoot) {
    const UTIL_RECT drawn = drawnArea(filter);
    UTIL_RECT inside = intersection(out.rect, drawn);
    if (isEmpty(inside) && filter.downstream->wantsEdgeExtension) inside = reflectionSource(out.rect, drawn);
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

/// Makes a block that lies outside the drawn area from reflections of the part of it that `source` holds.
ZOLERROR reflectOutside(IPL_ENGINE& engine, IPLFilter& filter, IPL_PINRECORD& source, IPL_PINRECORD& out) {
  // Along an axis where the block meets the area, the reflections start from the part it meets, as in extendEdges.
  const UTIL_RECT drawn = drawnArea(filter);
  const auto areaAlong = [](Span block, Span held, Span all) { return block.contains(held) ? held : all; };
  const UTIL_RECT area = rectOf(areaAlong(columnsOf(out.rect), columnsOf(source.rect), columnsOf(drawn)),
                                areaAlong(rowsOf(out.rect), rowsOf(source.rect), rowsOf(drawn)));
  ZOL_TRY(engine.buffers->alloc(engine.memory.get(), &out));
  reflectBlock(source, area, filter.downstream->edgeAlpha != 0, engine.workingMode == UTIL_COLORMODE_YUV422P, out);
  release(engine, source);
  return ZOLERR_OK;
}

/// Grows a clipped block to the size that was asked for.
ZOLERROR pad(IPL_ENGINE& engine, IPLFilter& filter, IPL_PINRECORD& out) {
  IPL_PINRECORD inside = out;
  out.rect = out.unclippedRect;
  if (isEmpty(intersection(inside.rect, out.rect))) return reflectOutside(engine, filter, inside, out);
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
