/** @file
 *  Links between filters. An output feeds one input pin, so a graph is a tree that converges on its sink. */
#pragma once

#include "fotoquel/graph/filter.h"

FOTOQUEL_BEGIN_DECLS

/** Overwrites any link on either side without undoing it. Does nothing for a pin other than 0 and 1. */
FOTOQUEL_API void ipl_connectPins(IPLFilter* upstream, IPLFilter* downstream, int32_t pin);

/** Clears the link of `upstream`, even when it does not lead to `downstream`. */
FOTOQUEL_API void ipl_disconnectPins(IPLFilter* upstream, IPLFilter* downstream);

/** Unlinks a filter from its neighbours. */
FOTOQUEL_API void ipl_disconnectFilter(IPLFilter* filter);

/** Takes apart the whole graph that the filter is in. */
FOTOQUEL_API void ipl_disconnectAllFilters(IPLFilter* filter);

FOTOQUEL_API IPLFilter* ipl_getFilterOnPin(const IPLFilter* filter, int32_t pin);

/** IPL_NO_PIN when there is none. */
FOTOQUEL_API int32_t ipl_getFirstFreePin(const IPLFilter* filter);
FOTOQUEL_API int32_t ipl_getNumInputPins(const IPLFilter* filter);

/** The pin of its downstream filter that the filter feeds, or IPL_NO_PIN. */
FOTOQUEL_API int32_t ipl_getConnectionPin(const IPLFilter* filter);
FOTOQUEL_API IPLFILTER_KIND ipl_getFilterType(const IPLFilter* filter);

FOTOQUEL_API int ipl_isConnected(const IPLFilter* upstream, const IPLFilter* downstream);
FOTOQUEL_API int ipl_areConnected(const IPLFilter* upstream, const IPLFilter* downstream);
FOTOQUEL_API int ipl_isConnectedOnPin(const IPLFilter* upstream, const IPLFilter* downstream, int32_t pin);

/** 1 when some path upstream ends in a filter without input pins. */
FOTOQUEL_API int ipl_isConnectedToSource(const IPLFilter* filter);

/* Both give 1 when every pin upstream is fed, by a filter that agrees on the link. */
FOTOQUEL_API int ipl_checkGraph(const IPLFilter* filter);
FOTOQUEL_API int ipl_checkFilterInputs(const IPLFilter* filter);

FOTOQUEL_END_DECLS
