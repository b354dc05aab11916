/*
 * Wraps filters in handles, which add what streams need: a host, state bits, the streams that feed
 * the filter and whether the handle owns it. Creation ties handle and filter together, and
 * destruction first takes the handle out of its host and away from its feeders. Enabling or
 * disabling changes the layout of a stream and is recorded as an edit, while most other calls go
 * straight to the filter's slots.
 */
#include <cstring>

#include "fotoquel/graph/pins.h"
#include "graph/streams/streams.h"

using namespace fotoquel;

ZOLERROR mha_createFilterFromIplfilter(IPLFilter* filter, MHA_FILTER** handle) {
  if (filter == nullptr || handle == nullptr) return ZOLERR_BAD_ARGUMENT;
  *handle = allocate<MHA_FILTER>(filter, false).release();
  if (*handle == nullptr) return ZOLERR_NO_MEMORY;
  // Gives the filter a way back to its handle, stored as a plain value.
  filter->slots.SetAuxData(filter, asValue(*handle));
  return ZOLERR_OK;
}

// Constructs a filter and wraps it. The handle becomes the owner only after wrapping has
// succeeded; until then this function must destruct the filter itself.
ZOLERROR mha_createFilterDirect(MHA_CONTEXT*, IPL_CONSTRUCT* construct, int32_t, MHA_FILTER** handle) {
  if (construct == nullptr || handle == nullptr) return ZOLERR_BAD_ARGUMENT;
  *handle = nullptr;
  IPLFilter* filter = construct();
  if (filter == nullptr) return ZOLERR_NO_MEMORY;
  const ZOLERROR result = mha_createFilterFromIplfilter(filter, handle);
  if (ZOL_FAILED(result)) {
    filter->slots.Destruct(filter);
  } else {
    (*handle)->ownsFilter = true;
  }
  return result;
}

void mha_destroyFilter(MHA_FILTER* handle) {
  if (handle == nullptr) return;
  // A handle in a stream is removed from it first, and then the context's stacks are purged,
  // before the handle's memory goes away.
  if (MHA_STREAM* host = handle->host) {
    removeFromHost(*handle);
    mha_purgeURStacks(host->context);
  }
  while (handle->firstFeeder != nullptr) detachStream(*handle->firstFeeder);
  // A filter that was only wrapped stays alive and remains its creator's to destruct. An owned one
  // is disconnected before it is destructed.
  if (handle->ownsFilter) {
    ipl_disconnectFilter(handle->filter);
    handle->filter->slots.Destruct(handle->filter);
  }
  destroy(handle);
}

IPLFilter* mha_getIPLFilter(const MHA_FILTER* handle) { return handle->filter; }
MHA_STREAM* mha_getHostStream(const MHA_FILTER* handle) { return handle->host; }
int mha_isMemberOfStream(const MHA_STREAM* stream, const MHA_FILTER* handle) { return handle->host == stream; }

void mhaSetFilterState(MHA_FILTER* handle, uint32_t bits) { handle->state |= bits; }
void mhaUnsetFilterState(MHA_FILTER* handle, uint32_t bits) { handle->state &= ~bits; }
uint32_t mhaFilterHasState(const MHA_FILTER* handle, uint32_t bits) { return handle->state & bits; }
int mhaFilterIsConnectionPoint(const MHA_FILTER* handle) { return handle->firstFeeder != nullptr; }
// Enabled means that the disabled bit is clear, so a state of 0 counts as enabled.
int mha_isEnabled(const MHA_FILTER* handle) { return mhaFilterHasState(handle, MHA_FILTER_DISABLED) == 0; }

ZOLERROR mha_enableFilter(MHA_FILTER* handle, int enable) {
  if (handle == nullptr) return ZOLERR_BAD_ARGUMENT;
  MHA_STREAM* host = handle->host;
  if (host != nullptr) {
    // Checked before anything changes, so a refused call leaves both the links and the state as
    // they were.
    ZOL_TRY(checkIdle(host));
    unlinkTree(*host);
  }
  // Must be read before the bit changes, because the recorded edit carries the previous state.
  const int wasEnabled = mha_isEnabled(handle);
  (enable ? mhaUnsetFilterState : mhaSetFilterState)(handle, MHA_FILTER_DISABLED);
  return host != nullptr ? recordEdit(*host, MHAUR_FILTER_ENABLED, handle, wasEnabled) : ZOLERR_OK;
}

ZOLERROR mha_setParams(MHA_FILTER* handle, const void* params) {
  if (handle == nullptr) return ZOLERR_BAD_ARGUMENT;
  // A failure is returned as it is, and any other code becomes ZOLERR_OK.
  ZOL_TRY(handle->filter->slots.SetParams(handle->filter, params));
  return ZOLERR_OK;
}

ZOLERROR mha_getParams(MHA_FILTER* handle, void** params) {
  return handle != nullptr ? handle->filter->slots.GetParams(handle->filter, params) : ZOLERR_BAD_ARGUMENT;
}

ZOLERROR mha_getSourceRenderResult(const MHA_FILTER* handle) {
  return handle != nullptr ? handle->filter->slots.GetSourceRenderResult(handle->filter) : ZOLERR_BAD_ARGUMENT;
}

uint32_t mha_getTypeID(const MHA_FILTER* handle) { return handle->filter->slots.GetTypeID(handle->filter); }
IPLFILTER_KIND mha_getFilterType(const MHA_FILTER* handle) { return handle->filter->kind; }
void mha_getViewport(const MHA_FILTER* handle, UTIL_RECT* viewport) { *viewport = handle->filter->viewport; }

uintptr_t mha_getFilterData(MHA_FILTER* handle, uintptr_t a, uintptr_t b) {
  return handle->filter->slots.GetData(handle->filter, a, b);
}

void mha_setBackgroundColor(MHA_FILTER* handle, const uint8_t argb[4]) {
  handle->filter->slots.SetBackgroundColor(handle->filter, argb);
}

void mha_getFilterMetaInfo(const MHA_FILTER* handle, int32_t index, char* buffer, uint32_t capacity) {
  // Indices count from 1, while the filter's table starts at 0. Outside the range the buffer is
  // left untouched.
  if (index < 1 || index > IPLFILTER_META_TEXTS) return;
  const char* text = handle->filter->slots.GetMetaInfo(handle->filter)[index - 1];
  // Copies the characters of the text alone, cut at `capacity`: "Rotate90" with a capacity of 4
  // gives the four characters "Rota". A missing text leaves the buffer as it was.
  if (text != nullptr) std::copy_n(text, std::min<size_t>(std::strlen(text), capacity), buffer);
}
