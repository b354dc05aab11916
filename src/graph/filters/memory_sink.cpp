/*
 * Ends a graph by writing its blocks into a bitmap that the caller describes. SetParams clips the
 * area to the canvas and offers the working modes that have a writer, OnRenderRequest narrows each
 * block to what has to be drawn, and OnRenderResponse lets the writer put it on the canvas. Blocks
 * are counted from the corner of the area, but view, the pan cache and the writer count from the
 * corner of the canvas; toCanvas and fromCanvas go between the two. The pan cache and an optional
 * box can spare parts of the drawing.
 */
#include "fotoquel/graph/sinks.h"
#include "graph/engine/memory_layout.h"
#include "graph/engine/pan_cache.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"
#include "pixel/converter_table.h"

using namespace fotoquel;

namespace {

struct MemorySink : Filter<IPLSINKBITMAP_PARAMS> {
  UTIL_RECT view;  ///< The part of the area that lies on the canvas.
  bool hasCanvas;
  BlockWriter writer;
  OwnedArray<uint32_t> errorRow;
  PanCache panCache;
  // Counted from the corner of the area, unlike view. It has a meaning only while hasBox is set.
  UTIL_RECT box;
  bool hasBox;
  bool ignoresBox;

  UTIL_RECT canvasRect() const { return {0, 0, params.canvas.width, params.canvas.height}; }
  UTIL_POINT origin() const { return {toCoordinate(params.area.x), toCoordinate(params.area.y)}; }
  UTIL_RECT toCanvas(const UTIL_RECT& r) const { return {r.x + origin().x, r.y + origin().y, r.width, r.height}; }
  UTIL_RECT fromCanvas(const UTIL_RECT& r) const { return {r.x - origin().x, r.y - origin().y, r.width, r.height}; }
};

Dithering ditheringFor(uint32_t flags) {
  return {(flags & IPLSINK_ORDERED_DITHER) != 0, (flags & IPLSINK_ERROR_DIFFUSION) != 0};
}

void chooseWriter(MemorySink& self) {
  self.writer = findBlockWriter(self.params.canvas.colorMode, self.workingMode, ditheringFor(self.params.flags));
}

uint32_t workingModesFor(UTIL_COLORMODE mode, uint32_t flags) {
  // Eight-bit grey is luma, which AYUV4444 has ready.
  if (mode == UTIL_COLORMODE_GRAY8) return UTIL_COLORMODE_AYUV4444;
  uint32_t modes = 0;
  for (const UTIL_COLORMODE working : {UTIL_COLORMODE_ARGB8888, UTIL_COLORMODE_AYUV4444, UTIL_COLORMODE_YUV422P}) {
    if (findBlockWriter(mode, working, ditheringFor(flags)) != nullptr) modes |= working;
  }
  // With no writer at all the mask still offers modes, and the lack of a writer comes out in
  // OnPreRender as ZOLERR_BAD_COLORMODE.
  return modes != 0 ? modes : uint32_t{IPL_MODES_PACKED};
}

// For memory sinks the dithering is read off the colour mode and turned into the flags that the
// bitmap sink works with.
uint32_t flagsFor(UTIL_COLORMODE mode) {
  if (mode == UTIL_COLORMODE_RGB565_FD) return IPLSINK_ORDERED_DITHER | IPLSINK_ERROR_DIFFUSION;
  return mode == UTIL_COLORMODE_RGB565_DITHERING || mode == UTIL_COLORMODE_BGR565_DITHERING ? IPLSINK_ERROR_DIFFUSION
                                                                                            : 0;
}

/// Grows a rectangle of the canvas to whole cells. It stays on the canvas, whose sides are multiples of the cell's.
UTIL_RECT alignedTo(UTIL_SIZE cell, const UTIL_RECT& rect) {
  const int32_t x = roundDown(rect.x, cell.width);
  const int32_t y = roundDown(rect.y, cell.height);
  // The sizes are counted from the rounded corner. With cells 2 wide, x = 3 and a width of 4 start
  // at 2 and need 5 columns, rounded up to 6, so columns 2 to 7 cover the wanted 3 to 6.
  return {x, y, roundUp(rect.x + rect.width - x, cell.width), roundUp(rect.y + rect.height - y, cell.height)};
}

IPLFilter* construct(IPL_SETPARAMS* setParams) {
  return constructFilter<MemorySink>({.name = "Sink Memory",
                                      .typeId = IPLSINKMEMORY_TYPEID,
                                      .kind = IPLFILTER_SINK,
                                      .slots = {.Destruct = IPLSinkMemory_Destruct,
                                                .SetParams = setParams,
                                                .OnTransformCoordinate = IPLSinkMemory_OnTransformCoordinate,
                                                .OnSetViewport = IPLSinkMemory_OnSetViewport,
                                                .OnPreRender = IPLSinkMemory_OnPreRender,
                                                .OnRenderRequest = IPLSinkMemory_OnRenderRequest,
                                                .OnRenderResponse = IPLSinkMemory_OnRenderResponse,
                                                .OnPostRender = IPLSinkMemory_OnPostRender}});
}

/// For the calls that anyone may hand any filter.
template <class Action>
ZOLERROR withSink(IPLFilter* filter, Action action) {
  // The cast to MemorySink is right only for this type. Both constructors use the same typeId, so
  // bitmap sinks pass as well.
  if (filter == nullptr || filter->typeId != IPLSINKMEMORY_TYPEID) return ZOLERR_BAD_ARGUMENT;
  action(filterAs<MemorySink>(filter));
  return ZOLERR_OK;
}

}  // namespace

IPLFilter* IPLSinkMemory_Construct() { return construct(IPLSinkMemory_SetParams); }
IPLFilter* IPLSinkBitmap_Construct() { return construct(IPLSinkBitmap_SetParams); }
void IPLSinkMemory_Destruct(IPLFilter* filter) { destructFilter<MemorySink>(filter); }

ZOLERROR IPLSinkBitmap_SetParams(IPLFilter* filter, const void* params) {
  MemorySink& self = storeParams<MemorySink>(filter, params);
  // Until hasCanvas is set again at the end, each refusal leaves the sink without a canvas, and
  // OnPreRender returns ZOLERR_WRONG_STATE.
  self.hasCanvas = false;
  self.view = {};
  if (params == nullptr) return ZOLERR_OK;
  // These names refer into the stored parameters, so the clipping below is what the other methods
  // see.
  auto& [canvas, area, flags] = self.params;
  if (!isUsableBitmap(canvas) || std::max(canvas.width, canvas.height) > kMaxCoordinate) return ZOLERR_BAD_ARGUMENT;
  // Cuts the right and bottom sides only: on a canvas 100 wide, x = 80 and a width of 50 leave 20.
  // An area that starts at -10 keeps its 50, so the picture still begins at the area's own corner,
  // and view does the cutting on that side. The subtraction is in 64 bits because a negative x
  // could overflow it.
  area.width = toCoordinate(std::min<int64_t>(area.width, int64_t{canvas.width} - area.x));
  area.height = toCoordinate(std::min<int64_t>(area.height, int64_t{canvas.height} - area.y));
  self.modeMask = workingModesFor(canvas.colorMode, flags);

  const size_t errorWords = static_cast<size_t>(canvas.width) + 1;
  // A row that is already long enough is kept, so switching between canvases allocates only when a
  // wider one comes.
  if ((flags & IPLSINK_ERROR_DIFFUSION) == 0) {
    self.errorRow.reset();
  } else if (self.errorRow.size() < errorWords) {
    ZOL_TRY(self.errorRow.allocateZeroed(errorWords));
  }
  // An area wholly off the canvas is no error: view stays empty, and the blocks have nothing in
  // common with it.
  if (const UTIL_RECT view = intersection(area, self.canvasRect()); !isEmpty(view)) self.view = view;
  self.hasCanvas = true;
  chooseWriter(self);
  return ZOLERR_OK;
}

ZOLERROR IPLSinkMemory_SetParams(IPLFilter* filter, const void* params) {
  if (params == nullptr) return IPLSinkBitmap_SetParams(filter, nullptr);
  const auto& memory = *static_cast<const IPLSINKMEMORY_PARAMS*>(params);
  IPLSINKBITMAP_PARAMS bitmap{.area = memory.area, .flags = flagsFor(memory.colorMode)};
  // A failure returns before anything is stored, so the sink keeps the canvas it had.
  ZOL_TRY(viewOfMemory(memory, bitmap.canvas));
  return IPLSinkBitmap_SetParams(filter, &bitmap);
}

// Takes a point of the canvas to one of the area, the opposite direction of toCanvas.
void IPLSinkMemory_OnTransformCoordinate(IPLFilter* filter, const UTIL_POINT* in, UTIL_POINT* out) {
  const UTIL_RECT& area = filterAs<MemorySink>(filter).params.area;
  *out = {toCoordinate(int64_t{in->x} - area.x), toCoordinate(int64_t{in->y} - area.y)};
}

ZOLERROR IPLSinkMemory_OnSetViewport(IPLFilter* filter) {
  const IPLSINKBITMAP_PARAMS& params = filterAs<MemorySink>(filter).params;
  if (params.canvas.width != 0) filter->viewport = {0, 0, params.area.width, params.area.height};
  return ZOLERR_OK;
}

ZOLERROR IPLSinkMemory_OnPreRender(IPLFilter* filter, IPL_PINRECORD*, IPL_PINRECORD*) {
  MemorySink& self = filterAs<MemorySink>(filter);
  if (!self.hasCanvas) return ZOLERR_WRONG_STATE;
  // Chosen again because the working mode may have changed since SetParams.
  chooseWriter(self);
  if (self.writer == nullptr) return ZOLERR_BAD_COLORMODE;
  // Errors left over from an earlier render must not spread into the first row of this one.
  std::ranges::fill(self.errorRow, 0);
  self.panCache.beginRender(self.params.canvas, self.view, self.renderOptions);
  // This comes after the calls that include rectangles, so once a box is invalidated, rectangles
  // added later do not bring it back for this render.
  if (self.ignoresBox) self.hasBox = false;
  return ZOLERR_OK;
}

// Asking only for what lies on the canvas is what keeps every write inside it.
ZOLERROR IPLSinkMemory_OnRenderRequest(IPLFilter* filter, IPL_PINRECORD* in) {
  const MemorySink& self = filterAs<MemorySink>(filter);
  if (!self.hasCanvas) return ZOLERR_WRONG_STATE;
  // The cuts by view, pan cache and box all come before alignedTo, since a cut made after it could
  // split a cell again.
  UTIL_RECT wanted = self.panCache.uncovered(intersection(self.toCanvas(in->rect), self.view), self.view);
  if (self.hasBox && !isEmpty(wanted)) wanted = intersection(wanted, self.toCanvas(self.box));
  // Nothing wanted is handled apart because alignedTo would make something of it: a width of 0 at
  // x = 3 with cells 2 wide would grow to 2 columns.
  in->rect =
      isEmpty(wanted) ? UTIL_RECT{} : self.fromCanvas(alignedTo(chromaCell(self.params.canvas.colorMode), wanted));
  return ZOLERR_OK;
}

ZOLERROR IPLSinkMemory_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD*, IPL_PINRECORD* in) {
  const MemorySink& self = filterAs<MemorySink>(filter);
  if (self.writer == nullptr) return ZOLERR_BAD_COLORMODE;
  self.writer(bitmapOfBlock(*in, self.workingMode), self.toCanvas(in->rect), self.params.canvas, self.errorRow.data());
  return ZOLERR_OK;
}

ZOLERROR IPLSinkMemory_OnPostRender(IPLFilter* filter) {
  MemorySink& self = filterAs<MemorySink>(filter);
  self.panCache.endRender((self.slots.GetInternalFlags(filter) & IPLFILTER_RENDER_COMPLETE) != 0);
  // The box serves one render, and rectangles for the next have to be included anew.
  self.hasBox = self.ignoresBox = false;
  return ZOLERR_OK;
}

ZOLERROR IPLSinkMemory_SetPanDelta(IPLFilter* filter, int32_t dx, int32_t dy) {
  return withSink(filter, [&](MemorySink& self) { self.panCache.pan({dx, dy}, self.view); });
}

ZOLERROR IPLSinkMemory_SetPanCacheStatus(IPLFilter* filter, int enable) {
  return withSink(filter, [&](MemorySink& self) { self.panCache.setEnabled(enable != 0); });
}

ZOLERROR IPLSinkMemory_GetPanCacheStatus(const IPLFilter* filter, int* usable) {
  if (usable == nullptr) return ZOLERR_BAD_ARGUMENT;
  // The const is cast away only to share withSink; the action takes a const sink and changes
  // nothing in it.
  return withSink(const_cast<IPLFilter*>(filter), [&](const MemorySink& self) { *usable = self.panCache.usable(); });
}

ZOLERROR IPLSinkMemory_InvalidatePanCache(IPLFilter* filter) {
  return withSink(filter, [](MemorySink& self) { self.panCache.invalidate(); });
}

ZOLERROR IPLSinkMemory_enablePanCacheInPostRender(IPLFilter* filter) {
  return withSink(filter, [](MemorySink& self) { self.panCache.keepStripsAfterRenders(); });
}

ZOLERROR IPLSinkMemory_includeInRenderBoundingBox(IPLFilter* filter, int32_t x, int32_t y, int32_t width,
                                                  int32_t height) {
  const UTIL_RECT rect = intersection({x, y, width, height}, {0, 0, kMaxCoordinate, kMaxCoordinate});
  return withSink(filter, [&](MemorySink& self) {
    // The first call after a render starts a fresh box. Even an empty rectangle sets hasBox, so it
    // limits the drawing instead of being ignored.
    if (!std::exchange(self.hasBox, true)) self.box = {};
    if (!isEmpty(rect)) self.box = boundingBox(self.box, rect);
  });
}

ZOLERROR IPLSinkMemory_invalidateRenderBoundingBox(IPLFilter* filter) {
  return withSink(filter, [](MemorySink& self) { self.ignoresBox = true; });
}
