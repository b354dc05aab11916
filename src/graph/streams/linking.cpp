// From the lists of a tree of streams to the pins of a graph, and back.
#include "fotoquel/graph/pins.h"
#include "foundation/cpp_helpers/handles.h"
#include "graph/streams/streams.h"

using namespace fotoquel;

namespace {

// Climbs the host pointers; a stream without a host is the root of its tree.
MHA_STREAM& rootOf(MHA_STREAM& stream) { return stream.host != nullptr ? rootOf(*stream.host) : stream; }

// A render can have been started on any stream of the tree, not just on its root, so each one is
// asked. mha_renderAbort does nothing for a stream that is not rendering.
void abortRenders(MHA_STREAM& stream) {
  mha_renderAbort(&stream);
  for (MHA_STREAM* input : stream.inputs) abortRenders(*input);
}

void unlinkInput(IPLFilter* filter, int32_t pin) {
  if (IPLFilter* input = ipl_getFilterOnPin(filter, pin)) ipl_disconnectPins(input, filter);
}

void split(MHA_STREAM& stream) {
  // Clearing the flag makes a second call skip this stream's own filters, while its inputs are
  // still visited.
  if (std::exchange(stream.pinsJoined, false)) {
    for (MHA_FILTER* handle : stream.filters) mhaDisconnectFilter(handle, 0);
  }
  for (MHA_STREAM* input : stream.inputs) {
    split(*input);
    MHA_FILTER* end = mha_getEndFilter(input);
    MHA_FILTER* point = input->connectionPoint;
    if (end != nullptr && point != nullptr && ipl_isConnected(end->filter, point->filter))
      mhaDisconnectFilters(end, point);
  }
}

ZOLERROR chainFilters(MHA_STREAM& stream, UTIL_STACK* trimList) {
  // Set before the first pin is connected, so that split() still undoes a chain that failed
  // halfway.
  stream.pinsJoined = true;
  MHA_FILTER* previous = nullptr;
  for (MHA_FILTER* handle : stream.filters) {
    // Disabled filters are chained like the others and only noted here; mhaTrimDisabledFilters
    // bypasses them later.
    if (!mha_isEnabled(handle) && trimList != nullptr) ZOL_TRY(util_stackPush(trimList, handle->filter));
    if (previous != nullptr && !ipl_isConnectedOnPin(previous->filter, handle->filter, 0)) {
      unlinkInput(handle->filter, 0);
      mhaConnectFilters(previous, handle, 0);
    }
    previous = handle;
  }
  return ZOLERR_OK;
}

ZOLERROR join(MHA_STREAM& stream, UTIL_STACK* trimList) {
  // The stream's own chain comes before its inputs because it claims pin 0. With filters A, B and
  // an input that feeds B, A holds pin 0 of B and the input gets a later one; in the other order
  // chainFilters would throw the input off pin 0.
  if (!stream.pinsJoined) ZOL_TRY(chainFilters(stream, trimList));
  for (MHA_STREAM* input : stream.inputs) {
    ZOL_TRY(join(*input, trimList));
    MHA_FILTER* end = mha_getEndFilter(input);
    MHA_FILTER* point = input->connectionPoint;
    if (end == nullptr || point == nullptr || point->host != &stream) return ZOLERR_WRONG_STATE;
    if (ipl_isConnected(end->filter, point->filter)) continue;
    const int32_t pin = ipl_getFirstFreePin(point->filter);
    if (pin == IPL_NO_PIN) return ZOLERR_WRONG_STATE;
    mhaConnectFilters(end, point, pin);
  }
  return ZOLERR_OK;
}

/// Lets the filter's first input take its place.
void bypass(IPLFilter* filter) {
  // All three are read before the disconnects change the links. In A, B, C with B bypassed, A ends
  // up on the pin of C that B had.
  IPLFilter* input = filter->inputs[0];
  IPLFilter* downstream = filter->downstream;
  const int32_t pin = filter->downstreamPin;
  unlinkInput(filter, 0);
  if (downstream == nullptr) return;
  ipl_disconnectPins(filter, downstream);
  if (input != nullptr) ipl_connectPins(input, downstream, pin);
}

}  // namespace

ZOLERROR fotoquel::linkTree(MHA_STREAM& stream) {
  if (stream.pinsJoined) return ZOLERR_OK;
  MHA_STREAM& root = rootOf(stream);
  if (root.filters.empty()) return ZOLERR_WRONG_STATE;
  OwnedStack trimList;
  ZOL_TRY(util_stackConstruct(0, trimList.receive()));
  const ZOLERROR result = join(root, trimList.get());
  if (ZOL_FAILED(result)) {
    // Leaves no stream of the tree with its flag set, so the next call starts afresh.
    split(root);
  } else {
    mhaTrimDisabledFilters(root.filters.back()->filter, trimList.get());
  }
  return result;
}

void fotoquel::unlinkTree(MHA_STREAM& stream) {
  MHA_STREAM& root = rootOf(stream);
  abortRenders(root);
  split(root);
}

// Works from the given stream downwards, not from its root, and leaves the trimming to the caller.
ZOLERROR mhaConnectStreamFilters(MHA_STREAM* stream, int joinPins, UTIL_STACK* trimList) {
  ZOL_TRY(checkIdle(stream));
  if (joinPins) return join(*stream, trimList);
  split(*stream);
  return ZOLERR_OK;
}

void mhaTrimDisabledFilters(IPLFilter* filter, UTIL_STACK* trimList) {
  if (filter == nullptr || util_stackIsEmpty(trimList)) return;
  // The first input's side is trimmed before the filter itself, so that bypass() finds an enabled
  // filter on pin 0. In A, B, C, D with B and C disabled, B goes first, C then has A as input, and
  // D finally gets A.
  mhaTrimDisabledFilters(filter->inputs[0], trimList);
  if (!ZOL_FAILED(util_stackRemove(trimList, filter))) bypass(filter);
  mhaTrimDisabledFilters(filter->inputs[1], trimList);
}

void mhaConnectFilters(MHA_FILTER* upstream, MHA_FILTER* downstream, int32_t pin) {
  ipl_connectPins(upstream->filter, downstream->filter, pin);
}

void mhaDisconnectFilters(MHA_FILTER* upstream, MHA_FILTER* downstream) {
  ipl_disconnectPins(upstream->filter, downstream->filter);
}

// A negative pin clears all inputs, another value just that one. The output is unlinked in either
// case.
void mhaDisconnectFilter(MHA_FILTER* handle, int32_t pin) {
  IPLFilter* filter = handle->filter;
  for (int32_t i = 0; i < IPLFILTER_MAX_INPUTS; ++i) {
    if (pin < 0 || pin == i) unlinkInput(filter, i);
  }
  if (filter->downstream != nullptr) ipl_disconnectPins(filter, filter->downstream);
}
