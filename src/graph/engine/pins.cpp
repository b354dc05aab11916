/*
 * Links filters into a graph and answers questions about the links. Each link is stored twice, in
 * the inputs of the downstream filter and in the downstream, downstreamPin and outputRecord fields
 * of the upstream one, and both sides have to change together. A filter therefore feeds at most
 * one other. Changes to links mark the filters they touch, while the recursive queries walk
 * upstream from the filter they are given.
 */
#include "fotoquel/graph/pins.h"

#include <algorithm>

#include "graph/graph_parts.h"

using namespace fotoquel;

namespace {

// The bound is the size of the arrays, not the filter's inputCount.
bool isPin(int32_t pin) { return pin >= 0 && pin < IPLFILTER_MAX_INPUTS; }

void markChanged(IPLFilter* filter) { filter->slots.SetFlag(filter, IPLFILTER_CHANGED); }

void clearOutputLink(IPLFilter* filter) {
  filter->outputRecord = nullptr;
  filter->downstreamPin = IPL_NO_PIN;
  filter->downstream = nullptr;
}

}  // namespace

void ipl_connectPins(IPLFilter* upstream, IPLFilter* downstream, int32_t pin) {
  if (!isPin(pin)) return;
  markChanged(upstream);
  markChanged(downstream);
  upstream->downstream = downstream;
  upstream->downstreamPin = pin;
  // The upstream filter's output record is the downstream filter's input record itself, so nothing
  // has to be copied between them.
  upstream->outputRecord = &downstream->inputRecords[pin];
  downstream->inputs[pin] = upstream;
}

void ipl_disconnectPins(IPLFilter* upstream, IPLFilter* downstream) {
  markChanged(upstream);
  markChanged(downstream);
  IPLFilter** input = std::ranges::find(downstream->inputs, upstream);
  if (input != std::end(downstream->inputs)) *input = nullptr;
  // Runs even when upstream was not found among the inputs.
  clearOutputLink(upstream);
}

void ipl_disconnectFilter(IPLFilter* filter) {
  if (filter->downstream != nullptr) ipl_disconnectPins(filter, filter->downstream);
  for (IPLFilter* input : filter->inputs) {
    if (input != nullptr && input->downstream == filter) ipl_disconnectPins(input, filter);
  }
}

void ipl_disconnectAllFilters(IPLFilter* filter) {
  markChanged(filter);
  if (IPLFilter* downstream = filter->downstream) {
    // Cutting the link before the recursion keeps the downstream filter from coming back here: it
    // finds this input without a downstream and merely clears the pin.
    clearOutputLink(filter);
    ipl_disconnectAllFilters(downstream);
  }
  for (IPLFilter*& input : filter->inputs) {
    if (input != nullptr && input->downstream != nullptr) {
      clearOutputLink(input);
      ipl_disconnectAllFilters(input);
    }
    input = nullptr;
  }
}

IPLFilter* ipl_getFilterOnPin(const IPLFilter* filter, int32_t pin) {
  return isPin(pin) ? filter->inputs[pin] : nullptr;
}

int32_t ipl_getFirstFreePin(const IPLFilter* filter) {
  const auto inputs = inputsOf(*filter);
  const auto free = std::ranges::find(inputs, nullptr);
  return free != inputs.end() ? static_cast<int32_t>(free - inputs.begin()) : IPL_NO_PIN;
}

int32_t ipl_getNumInputPins(const IPLFilter* filter) { return filter->inputCount; }
int32_t ipl_getConnectionPin(const IPLFilter* filter) { return filter->downstreamPin; }
IPLFILTER_KIND ipl_getFilterType(const IPLFilter* filter) { return filter->kind; }

int ipl_isConnected(const IPLFilter* upstream, const IPLFilter* downstream) {
  return upstream->downstream == downstream;
}
int ipl_areConnected(const IPLFilter* upstream, const IPLFilter* downstream) {
  return ipl_isConnected(upstream, downstream);
}

// An empty or invalid pin yields null, so a null upstream matches it.
int ipl_isConnectedOnPin(const IPLFilter* upstream, const IPLFilter* downstream, int32_t pin) {
  return ipl_getFilterOnPin(downstream, pin) == upstream;
}

// One complete path is enough here, whereas ipl_checkFilterInputs requires all inputs to be sound.
int ipl_isConnectedToSource(const IPLFilter* filter) {
  const auto reachesSource = [](const IPLFilter* input) { return input != nullptr && ipl_isConnectedToSource(input); };
  return filter->inputCount == 0 || std::ranges::any_of(inputsOf(*filter), reachesSource);
}

int ipl_checkGraph(const IPLFilter* filter) { return ipl_checkFilterInputs(filter); }

int ipl_checkFilterInputs(const IPLFilter* filter) {
  const auto isSound = [filter](const IPLFilter* input) {
    return input != nullptr && input->downstream == filter && ipl_checkFilterInputs(input);
  };
  return filter->kind == IPLFILTER_SOURCE || std::ranges::all_of(inputsOf(*filter), isSound);
}
