/** @file
 *  Filter streams: ordered lists of filters, connected into a tree, from which graphs are built.
 *
 *  An edit unlinks the pins of its tree. They are linked again, without the disabled filters, when the graph is next
 *  used; ZOLERR_WRONG_STATE then means that it has a gap. Edits are recorded for undo (see undo.h).
 *
 *  While a stream renders, edits and queries of geometry in its whole context give ZOLERR_WRONG_STATE. The destroy
 *  functions and mha_removeAllFilters always work: they abort a render that they would break. */
#pragma once

#include "fotoquel/foundation/file.h"
#include "fotoquel/foundation/stack.h"
#include "fotoquel/graph/engine.h"

FOTOQUEL_BEGIN_DECLS

typedef struct MHA_CONTEXT MHA_CONTEXT; /**< The engine and the undo records that streams share. */
typedef struct MHA_FILTER MHA_FILTER;   /**< A filter's handle; it is in at most one stream. */
typedef struct MHA_STREAM MHA_STREAM;

/** Without an insert point, the first two mean the start. So does any value that is not listed. */
enum { MHA_INSERT_BEFORE = 1, MHA_INSERT_AFTER = 2, MHA_INSERT_AT_START = 3, MHA_INSERT_AT_END = 4 };

/** State bits of a handle. */
enum { MHA_FILTER_DISABLED = 0x1 };

enum { MHA_DEFAULT_BLOCK_SHIFT_X = 7, MHA_DEFAULT_BLOCK_SHIFT_Y = 4 };

FOTOQUEL_API ZOLERROR mha_init(MHA_CONTEXT** context);

/** Purges the undo records. Streams and filters stay the caller's; destroy them first. */
FOTOQUEL_API void mha_destroy(MHA_CONTEXT* context);

/* Handles. */

/** A handle that owns a new filter. `context` and `flag` are not consulted. */
FOTOQUEL_API ZOLERROR mha_createFilterDirect(MHA_CONTEXT* context, IPL_CONSTRUCT* construct, int32_t flag,
                                             MHA_FILTER** handle);

/** A handle for a filter that stays the caller's. */
FOTOQUEL_API ZOLERROR mha_createFilterFromIplfilter(IPLFilter* filter, MHA_FILTER** handle);

/** When the handle is still in a stream, this removes it and purges all undo records. */
FOTOQUEL_API void mha_destroyFilter(MHA_FILTER* handle);

FOTOQUEL_API IPLFilter* mha_getIPLFilter(const MHA_FILTER* handle);
FOTOQUEL_API MHA_STREAM* mha_getHostStream(const MHA_FILTER* handle);
FOTOQUEL_API int mha_isMemberOfStream(const MHA_STREAM* stream, const MHA_FILTER* handle);

/** A disabled filter is left out of the graph, along with whatever feeds its second pin. */
FOTOQUEL_API ZOLERROR mha_enableFilter(MHA_FILTER* handle, int enable);
FOTOQUEL_API int mha_isEnabled(const MHA_FILTER* handle);

FOTOQUEL_API void mhaSetFilterState(MHA_FILTER* handle, uint32_t bits);
FOTOQUEL_API void mhaUnsetFilterState(MHA_FILTER* handle, uint32_t bits);
FOTOQUEL_API uint32_t mhaFilterHasState(const MHA_FILTER* handle, uint32_t bits);
FOTOQUEL_API int mhaFilterIsConnectionPoint(const MHA_FILTER* handle);

/* These reach the handle's filter. */
FOTOQUEL_API ZOLERROR mha_setParams(MHA_FILTER* handle, const void* params);
FOTOQUEL_API ZOLERROR mha_getParams(MHA_FILTER* handle, void** params);
FOTOQUEL_API uint32_t mha_getTypeID(const MHA_FILTER* handle);
FOTOQUEL_API IPLFILTER_KIND mha_getFilterType(const MHA_FILTER* handle);
FOTOQUEL_API uintptr_t mha_getFilterData(MHA_FILTER* handle, uintptr_t a, uintptr_t b);
FOTOQUEL_API void mha_setBackgroundColor(MHA_FILTER* handle, const uint8_t argb[4]);
FOTOQUEL_API ZOLERROR mha_getSourceRenderResult(const MHA_FILTER* handle);
FOTOQUEL_API void mha_getViewport(const MHA_FILTER* handle, UTIL_RECT* viewport);

/** Copies as much as fits of text `index` (1, the name, to 4), without a terminating zero. */
FOTOQUEL_API void mha_getFilterMetaInfo(const MHA_FILTER* handle, int32_t index, char* buffer, uint32_t capacity);

/* Streams. They run from the start filter, on the source's side, to the end filter. */

FOTOQUEL_API ZOLERROR mha_createStream(MHA_CONTEXT* context, MHA_STREAM** stream);

/** Its filters and the streams connected to it live on, detached. */
FOTOQUEL_API void mha_destroyStream(MHA_STREAM* stream);
FOTOQUEL_API MHA_CONTEXT* mha_getStreamEnvironment(const MHA_STREAM* stream);

FOTOQUEL_API MHA_FILTER* mha_getInsertPoint(const MHA_STREAM* stream);
FOTOQUEL_API ZOLERROR mha_setInsertPoint(MHA_STREAM* stream, MHA_FILTER* handle);

/* NULL when there is none. */
FOTOQUEL_API MHA_FILTER* mha_getStartFilter(const MHA_STREAM* stream);
FOTOQUEL_API MHA_FILTER* mha_getEndFilter(const MHA_STREAM* stream);
FOTOQUEL_API MHA_FILTER* mha_getPreviousFilter(const MHA_FILTER* handle);
FOTOQUEL_API MHA_FILTER* mha_getNextFilter(const MHA_FILTER* handle);

FOTOQUEL_API int32_t mha_getFilterCount(const MHA_STREAM* stream);
FOTOQUEL_API int mha_streamIsEmpty(const MHA_STREAM* stream);

/** `mode` is an MHA_INSERT value. ZOLERR_WRONG_STATE when the handle is in a stream already. */
FOTOQUEL_API ZOLERROR mha_insertFilter(MHA_STREAM* stream, MHA_FILTER* handle, int32_t mode);

/** When the insert point goes, the end filter takes its role. After ZOLERR_NO_MEMORY the handle is out all the same.
 *  @return ZOLERR_NOT_FOUND */
FOTOQUEL_API ZOLERROR mha_removeFilter(MHA_STREAM* stream, MHA_FILTER* handle);
FOTOQUEL_API ZOLERROR mha_removeAllFilters(MHA_STREAM* stream);

/** Purges the undo records if the removals were recorded. */
FOTOQUEL_API ZOLERROR mha_destroyAllFilters(MHA_STREAM* stream);
FOTOQUEL_API ZOLERROR mha_replaceFilter(MHA_FILTER* old, MHA_FILTER* replacement);

/** In an empty stream, this inserts the handle. */
FOTOQUEL_API ZOLERROR mha_replaceEndFilter(MHA_STREAM* stream, MHA_FILTER* handle);

/* Connections. */

/** Makes the end filter of `stream`, which must not be connected yet, feed a filter of `host`. */
FOTOQUEL_API ZOLERROR mha_connectStream(MHA_STREAM* host, MHA_FILTER* connectionPoint, MHA_STREAM* stream);

/** Connects `upstream` to the start filter of `downstream`. */
FOTOQUEL_API ZOLERROR mha_appendStream(MHA_STREAM* upstream, MHA_STREAM* downstream);
FOTOQUEL_API ZOLERROR mha_disconnectStream(MHA_STREAM* stream);
FOTOQUEL_API int mha_streamIsConnected(const MHA_STREAM* stream);

/** The streams connected into this one, oldest first. */
FOTOQUEL_API MHA_STREAM* mha_getInputStream(const MHA_STREAM* stream, int32_t index);
FOTOQUEL_API int32_t mha_getStreamConnectionCount(const MHA_STREAM* stream);

/* The connection point alone, without the host's list of inputs and without undo. */
FOTOQUEL_API MHA_FILTER* mhaGetConnectionPoint(const MHA_STREAM* stream);
FOTOQUEL_API void mhaSetConnectionPoint(MHA_STREAM* stream, MHA_FILTER* handle);
FOTOQUEL_API void mhaRemoveConnectionPoint(MHA_STREAM* stream);

/** Notes the first enabled handle from the connection point on. */
FOTOQUEL_API void mhaRelayConnectionPoint(MHA_STREAM* stream);

/** The handle so noted, else the connection point if it is enabled, else NULL. */
FOTOQUEL_API MHA_FILTER* mhaGetValidConnectionPoint(const MHA_STREAM* stream);

/** The handle that the lists put before a pin, whether or not it is enabled. */
FOTOQUEL_API MHA_FILTER* mhaGetInputFilter(const MHA_FILTER* handle, int32_t pin);

/* Rendering, from the stream's end filter. engine.h tells more. */

FOTOQUEL_API void mha_setRenderOptions(MHA_STREAM* stream, int32_t blockShiftX, int32_t blockShiftY, int32_t options);

/** Brings the viewports up to date. */
FOTOQUEL_API ZOLERROR mha_updateScales(MHA_STREAM* stream);
FOTOQUEL_API ZOLERROR mha_getRenderBlockCount(MHA_STREAM* stream, uint32_t* count);

/** A render of the same stream that is under way starts over. */
FOTOQUEL_API ZOLERROR mha_renderBegin(MHA_STREAM* stream);

/** Any result but IPL_RENDER_MORE ends the render. */
FOTOQUEL_API ZOLERROR mha_renderBlock(MHA_STREAM* stream);
FOTOQUEL_API ZOLERROR mha_render(MHA_STREAM* stream);

/** Succeeds, too, when the stream does not render. */
FOTOQUEL_API ZOLERROR mha_renderAbort(MHA_STREAM* stream);

/** Maps a point from the output of `from` back to the input of `to`, which lies upstream of it. */
FOTOQUEL_API ZOLERROR mha_transformCoordinate(MHA_CONTEXT* context, MHA_FILTER* from, MHA_FILTER* to,
                                              const UTIL_POINT* point, UTIL_POINT* out);

/* Pins. The functions above link and unlink them as needed. */

FOTOQUEL_API void mhaConnectFilters(MHA_FILTER* upstream, MHA_FILTER* downstream, int32_t pin);
FOTOQUEL_API void mhaDisconnectFilters(MHA_FILTER* upstream, MHA_FILTER* downstream);

/** Unlinks the filter's output and one input, or both when `pin` is negative. */
FOTOQUEL_API void mhaDisconnectFilter(MHA_FILTER* handle, int32_t pin);

/** Links or unlinks a stream and those that feed it. Linking pushes each disabled IPLFilter on `trimList`. */
FOTOQUEL_API ZOLERROR mhaConnectStreamFilters(MHA_STREAM* stream, int joinPins, UTIL_STACK* trimList);

/** Takes the listed filters out of the graph that ends in `filter`, and off the list. */
FOTOQUEL_API void mhaTrimDisabledFilters(IPLFilter* filter, UTIL_STACK* trimList);

/** Writes the graph that ends in `filter`, as it is linked now, to a file in the dot language. Failures are silent. */
FOTOQUEL_API void mhaGenerateDotGraph(const IPLFilter* filter, const char* path);

/** The two passes of mhaGenerateDotGraph over the graph that ends in `filter`, filter first, then the graphs on its
 *  input pins in order. Both name the filters by `*node`, which counts from 0 and grows by one a filter: nodes 0 to
 *  25 are a to z, then come aa, ab and so on. mhaScanFilter writes a node line for each filter, mhaScanConnection an
 *  edge line for each linked pin. */
FOTOQUEL_API void mhaScanFilter(const IPLFilter* filter, OSLFILE* file, int32_t* node);
FOTOQUEL_API void mhaScanConnection(const IPLFilter* filter, OSLFILE* file, int32_t* node);

FOTOQUEL_END_DECLS
