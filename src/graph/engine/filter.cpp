/*
 * Turns a class description into a ready filter and supplies standard behaviour for what the class
 * leaves out. Setup writes general defaults, copies the class's slots, fills the gaps among them
 * and then lays the class's own values over the defaults. A trial SetParams call with null decides
 * whether the filter is kept. Most standard functions read or write a field of their filter, or
 * simply succeed.
 */
#include <cstring>

#include "graph/filter_class.h"

using namespace fotoquel;

namespace {

// Function is deduced from both arguments, so a standard function whose signature differs from its
// slot does not compile.
template <class Function>
void fillIfEmpty(Function*& slot, Function* standard) {
  if (slot == nullptr) slot = standard;
}

}  // namespace

// Returns null when the trial SetParams fails with anything but ZOLERR_BAD_ARGUMENT. The storage
// is not freed here, so it stays with the caller either way.
IPLFilter* fotoquel::setUpFilter(IPLFilter* filter, const FilterClass& filterClass) {
  IPLFilter_Construct(filter);
  filter->slots = filterClass.slots;
  // Must follow the copy of the slots, which would put the class's null entries back over the
  // fillers, and must precede the SetParams call below, which would otherwise go through a null
  // pointer if the class has none.
  IPLFilter_PostMemberFunctionSetup(filter);
  filter->metaInfo[0] = filterClass.name;
  filter->typeId = filterClass.typeId;
  filter->kind = filterClass.kind;
  filter->inputCount = filterClass.kind == IPLFILTER_SOURCE ? 0 : 1;
  filter->modeMask = filterClass.modeMask;
  filter->analyzeScale = filterClass.analyzeScale;
  filter->scaling = filterClass.scaling;
  filter->wantsEdgeExtension = filterClass.wantsEdgeExtension;
  filter->sizePassesThrough = filterClass.sizePassesThrough;
  filter->engineBits = filterClass.engineBits;
  filter->maxDecimation = filterClass.maxDecimation;

  // A class that has no usable defaults refuses them, and waits for real parameters.
  const ZOLERROR result = filter->slots.SetParams(filter, nullptr);
  if (!ZOL_FAILED(result) || result == ZOLERR_BAD_ARGUMENT) return filter;
  filter->slots.Destruct(filter);
  return nullptr;
}

// Fields that are not named here, such as flags, auxData and paramBlock, keep what the storage
// already held.
ZOLERROR IPLFilter_Construct(IPLFilter* filter) {
  if (filter == nullptr) return ZOLERR_BAD_ARGUMENT;
  filter->metaInfo[0] = "N/A";
  filter->downstreamPin = IPL_NO_PIN;
  for (IPL_PINRECORD& record : filter->inputRecords) {
    record.memorySlot = IPL_NO_SLOT;
    record.scale = record.inverseScale = ZOLFIXED_ONE;
  }
  filter->sourceRenderResult = ZOLERR_OK;
  filter->renderOptions = IPL_RENDER_FAST;
  filter->analyzeScale = ZOLFIXED_ONE;
  filter->modeMask = UTIL_COLORMODE_ARGB8888;
  filter->sizePassesThrough = 1;
  filter->maxDecimation = IPL_MAX_DECIMATION;
  filter->inputCount = 1;
  filter->kind = IPLFILTER_FILTER;
  return ZOLERR_OK;
}

// OnTransformCoordinate and OnAnalyze get no filler, so those slots stay null unless the class
// sets them; mapThrough tests the first for null before calling it.
void IPLFilter_PostMemberFunctionSetup(IPLFilter* filter) {
  IPLFILTER_SLOTS& slots = filter->slots;
  fillIfEmpty(slots.Destruct, IPLFilter_Destruct);
  fillIfEmpty(slots.GetData, IPLFilter_GetData);
  fillIfEmpty(slots.SetParams, IPLFilter_SetParams);
  fillIfEmpty(slots.GetParams, IPLFilter_GetParams);
  fillIfEmpty(slots.GetTypeID, IPLFilter_GetTypeID);
  fillIfEmpty(slots.SetAuxData, IPLFilter_SetAuxData);
  fillIfEmpty(slots.GetAuxData, IPLFilter_GetAuxData);
  fillIfEmpty(slots.GetMetaInfo, IPLFilter_GetMetaInfo);
  fillIfEmpty(slots.SetFlag, IPLFilter_SetFlag);
  fillIfEmpty(slots.UnsetFlag, IPLFilter_UnsetFlag);
  fillIfEmpty(slots.GetFlags, IPLFilter_GetFlags);
  fillIfEmpty(slots.SetInternalFlag, IPLFilter_SetInternalFlag);
  fillIfEmpty(slots.UnsetInternalFlag, IPLFilter_UnsetInternalFlag);
  fillIfEmpty(slots.GetInternalFlags, IPLFilter_GetInternalFlags);
  fillIfEmpty(slots.OnModifyViewport, IPLFilter_OnModifyViewport);
  fillIfEmpty(slots.OnPrepare, IPLFilter_OnPrepare);
  fillIfEmpty(slots.OnPreAnalyze, IPLFilter_OnPreAnalyze);
  fillIfEmpty(slots.OnPostAnalyze, IPLFilter_OnPostAnalyze);
  fillIfEmpty(slots.OnPreRender, IPLFilter_OnPreRender);
  fillIfEmpty(slots.OnRenderRequest, IPLFilter_OnRenderRequest);
  fillIfEmpty(slots.OnRenderResponse, IPLFilter_OnRenderResponse);
  fillIfEmpty(slots.OnPostRender, IPLFilter_OnPostRender);
  fillIfEmpty(slots.SetBackgroundColor, IPLFilter_SetBackgroundColor);
  fillIfEmpty(slots.GetSourceRenderResult, IPLFilter_GetSourceRenderResult);
}

void IPLFilter_Destruct(IPLFilter*) {}
uintptr_t IPLFilter_GetData(IPLFilter*, uintptr_t, uintptr_t) { return 0; }
// Accepts null too, so a class without its own SetParams passes the trial in setUpFilter.
ZOLERROR IPLFilter_SetParams(IPLFilter*, const void*) { return ZOLERR_OK; }

ZOLERROR IPLFilter_GetParams(IPLFilter* filter, void** params) {
  if (params == nullptr) return ZOLERR_BAD_ARGUMENT;
  *params = filter->paramBlock;
  return ZOLERR_OK;
}

uint32_t IPLFilter_GetTypeID(IPLFilter* filter) { return filter->typeId; }
void IPLFilter_SetAuxData(IPLFilter* filter, uintptr_t data) { filter->auxData = data; }
uintptr_t IPLFilter_GetAuxData(IPLFilter* filter) { return filter->auxData; }
const char* const* IPLFilter_GetMetaInfo(IPLFilter* filter) { return filter->metaInfo; }
void IPLFilter_SetFlag(IPLFilter* filter, uint32_t bits) { filter->flags |= bits; }
void IPLFilter_UnsetFlag(IPLFilter* filter, uint32_t bits) { filter->flags &= ~bits; }
uint32_t IPLFilter_GetFlags(IPLFilter* filter) { return filter->flags; }
void IPLFilter_SetInternalFlag(IPLFilter* filter, uint32_t bits) { filter->internalFlags |= bits; }
void IPLFilter_UnsetInternalFlag(IPLFilter* filter, uint32_t bits) { filter->internalFlags &= ~bits; }
uint32_t IPLFilter_GetInternalFlags(IPLFilter* filter) { return filter->internalFlags; }
ZOLERROR IPLFilter_GetSourceRenderResult(IPLFilter* filter) { return filter->sourceRenderResult; }

void IPLFilter_SetBackgroundColor(IPLFilter* filter, const uint8_t argb[4]) {
  std::memmove(filter->background, argb, sizeof filter->background);
}

// mapThrough compares a slot with this address and then skips the filter, along with its
// OnPreRender and OnPostRender.
void IPLFilter_OnTransformCoordinate(IPLFilter*, const UTIL_POINT* in, UTIL_POINT* out) { *out = *in; }

ZOLERROR IPLFilter_OnSetViewport(IPLFilter* filter) {
  // drawnArea reads this in the render pass: unless the filter is a scaling one, drawing is then
  // limited to the part over its first input, if it has one.
  filter->sizeOpen = 1;
  return ZOLERR_OK;
}

ZOLERROR IPLFilter_OnModifyViewport(IPLFilter*) { return ZOLERR_OK; }
ZOLERROR IPLFilter_OnPrepare(IPLFilter*) { return ZOLERR_OK; }
ZOLERROR IPLFilter_OnPreAnalyze(IPLFilter*, IPL_PINRECORD*, IPL_PINRECORD*) { return ZOLERR_OK; }
ZOLERROR IPLFilter_OnAnalyze(IPLFilter*, IPL_PINRECORD*) { return ZOLERR_OK; }
ZOLERROR IPLFilter_OnPostAnalyze(IPLFilter*) { return ZOLERR_OK; }
ZOLERROR IPLFilter_OnPreRender(IPLFilter*, IPL_PINRECORD*, IPL_PINRECORD*) { return ZOLERR_OK; }
ZOLERROR IPLFilter_OnRenderRequest(IPLFilter*, IPL_PINRECORD*) { return ZOLERR_OK; }
ZOLERROR IPLFilter_OnPostRender(IPLFilter*) { return ZOLERR_OK; }

// Hands the input block on by sharing its pointers instead of copying pixels. produceBlock notices
// that both records name the same block and swaps their memory slots, so that the block survives
// and the unused allocation is released.
ZOLERROR IPLFilter_OnRenderResponse(IPLFilter*, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  if (out == nullptr) return ZOLERR_OK;
  out->data = in->data;
  for (int i = 0; i < UTIL_MAX_PLANES; ++i) out->planes[i].data = in->planes[i].data;
  return ZOLERR_OK;
}
