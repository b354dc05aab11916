/** @file
 *  The filter object: every source, filter and sink of a graph is an IPLFilter.
 *
 *  A class is a construct function. It allocates a zero-filled object that begins with an IPLFilter, calls
 *  IPLFilter_Construct, puts its own functions into some slots and leaves the rest to
 *  IPLFilter_PostMemberFunctionSetup. A filter ends with `filter->slots.Destruct(filter)`. */
#pragma once

#include "fotoquel/foundation/bitmap.h"
#include "fotoquel/foundation/fixed_math.h"

FOTOQUEL_BEGIN_DECLS

typedef struct IPLFilter IPLFilter;

typedef enum IPLFILTER_KIND { IPLFILTER_SOURCE = 1, IPLFILTER_FILTER = 2, IPLFILTER_SINK = 3 } IPLFILTER_KIND;

enum {
  IPLFILTER_MAX_INPUTS = 2,
  IPLFILTER_META_TEXTS = 4,
  IPL_NO_PIN = -1,
  IPL_NO_SLOT = -1,
  IPL_MAX_DECIMATION = 255
};

/** Public flags. */
enum {
  IPLFILTER_ANALYZE_ON_CHANGE = 0x1, /**< Asks a session to analyse again after every change of parameters. */
  IPLFILTER_ANALYZE_ON_EVENT = 0x8,  /**< Asks a session to analyse again when it is told of a change. */
  IPLFILTER_CHANGED = 0x10           /**< Parameters or connections changed since the last render. */
};

/** Internal flags, which the engine sets. */
enum {
  IPLFILTER_PREANALYZED = 0x2,
  IPLFILTER_PREPARED = 0x8,
  IPLFILTER_PRERENDERED = 0x10,    /**< OnPreRender was called, and OnPostRender is due. */
  IPLFILTER_RENDER_COMPLETE = 0x20 /**< Tells OnPostRender that every block was rendered. */
};

/** Engine bits. */
enum { IPL_POWER_OF_TWO_DECIMATION = 0x1 };

/** Masks of working colour modes, which are the OR of their codes. */
enum {
  IPL_MODES_PACKED = UTIL_COLORMODE_ARGB8888 | UTIL_COLORMODE_AYUV4444,
  IPL_MODES_ALL = IPL_MODES_PACKED | UTIL_COLORMODE_YUV422P,
  IPL_MODES_ANY = 0xffff
};

/** Render options: how a reduction is rounded to the whole factor by which the source decimates. */
enum {
  IPL_RENDER_FAST = 1,   /**< To the nearest factor. */
  IPL_RENDER_NORMAL = 2, /**< Likewise, with a threshold of its own between powers of two. */
  IPL_RENDER_BEST = 3    /**< Down, so that the input is never coarser than the output. */
};

/** What a filter asks of one input, and the block that it gets. */
typedef struct IPL_PINRECORD {
  UTIL_RECT rect;          /**< In the output space of the filter on this pin, at `scale`. */
  UTIL_RECT unclippedRect; /**< The request, while `rect` is clipped to that filter's viewport. */
  int32_t clipped;
  uint8_t* data; /**< The block in a packed working mode: 4 bytes a pixel, in tight rows. */
  int32_t memorySlot;
  ZOLFIXED scale;
  ZOLFIXED inverseScale;
  int32_t backgroundOnly;
  QXBITMAP_SLOT planes[UTIL_MAX_PLANES]; /**< Y, U and V of the block in UTIL_COLORMODE_YUV422P. */
} IPL_PINRECORD;

/* The types of the member functions. `in` points at the records of all input pins. An error stops the render. */

typedef IPLFilter* IPL_CONSTRUCT(void); /**< NULL when memory is exhausted. */
typedef void IPL_DESTRUCT(IPLFilter* filter);
typedef uintptr_t IPL_GETDATA(IPLFilter* filter, uintptr_t a, uintptr_t b);

/** Copies the class's parameter struct; NULL installs its defaults. Refused parameters stay stored. */
typedef ZOLERROR IPL_SETPARAMS(IPLFilter* filter, const void* params);

/** Gives the filter's own copy. */
typedef ZOLERROR IPL_GETPARAMS(IPLFilter* filter, void** params);
typedef uint32_t IPL_GETWORD(IPLFilter* filter);
typedef void IPL_SETBITS(IPLFilter* filter, uint32_t bits);
typedef void IPL_SETAUXDATA(IPLFilter* filter, uintptr_t data);
typedef uintptr_t IPL_GETAUXDATA(IPLFilter* filter);

/** IPLFILTER_META_TEXTS texts, the display name first; absent ones are NULL. */
typedef const char* const* IPL_GETMETAINFO(IPLFilter* filter);

/** Maps a point of the filter's output to its input. */
typedef void IPL_ONCOORDINATE(IPLFilter* filter, const UTIL_POINT* in, UTIL_POINT* out);
typedef ZOLERROR IPL_ONEVENT(IPLFilter* filter);
typedef ZOLERROR IPL_ONINPUT(IPLFilter* filter, IPL_PINRECORD* in);
typedef ZOLERROR IPL_ONBLOCK(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in);
typedef void IPL_SETCOLOR(IPLFilter* filter, const uint8_t argb[4]);

typedef struct IPLFILTER_SLOTS {
  IPL_DESTRUCT* Destruct;
  IPL_GETDATA* GetData;
  IPL_SETPARAMS* SetParams;
  IPL_GETPARAMS* GetParams;
  IPL_GETWORD* GetTypeID;
  IPL_SETAUXDATA* SetAuxData;
  IPL_GETAUXDATA* GetAuxData;
  IPL_GETMETAINFO* GetMetaInfo;
  IPL_SETBITS* SetFlag;
  IPL_SETBITS* UnsetFlag;
  IPL_GETWORD* GetFlags;
  IPL_SETBITS* SetInternalFlag;
  IPL_SETBITS* UnsetInternalFlag;
  IPL_GETWORD* GetInternalFlags;
  IPL_ONCOORDINATE* OnTransformCoordinate; /**< May be empty. */
  IPL_ONEVENT* OnSetViewport;              /**< Sources first; `viewport` holds the input's. May be empty. */
  IPL_ONEVENT* OnModifyViewport;           /**< Sink first, once all viewports are set. */
  IPL_ONEVENT* OnPrepare;
  IPL_ONBLOCK* OnPreAnalyze;
  IPL_ONINPUT* OnAnalyze; /**< Sees the whole input, at `analyzeScale`, before the render. May be empty. */
  IPL_ONEVENT* OnPostAnalyze;
  IPL_ONBLOCK* OnPreRender;
  IPL_ONINPUT* OnRenderRequest; /**< Moves or resizes the inputs' rectangles, which begin as the output's. */

  /** Fills `out`, or points it at an input's block of the same size. A sink gets no `out`. */
  IPL_ONBLOCK* OnRenderResponse;
  IPL_ONEVENT* OnPostRender; /**< Follows every OnPreRender, also after an error or an abort. */
  IPL_SETCOLOR* SetBackgroundColor;
  IPL_ONEVENT* GetSourceRenderResult;
} IPLFILTER_SLOTS;

struct IPLFilter {
  const char* metaInfo[IPLFILTER_META_TEXTS];
  IPLFILTER_SLOTS slots;
  void* paramBlock;
  uint32_t typeId;
  uintptr_t auxData; /**< The owner's. A filter stream keeps the filter's handle here. */
  int32_t downstreamPin;
  int32_t sizeOpen; /**< The viewport's size may be taken over from the downstream filter. */
  uint32_t flags;
  uint32_t internalFlags;
  int32_t blockOutside; /**< The current block misses the viewport, and is all background. */
  IPL_PINRECORD inputRecords[IPLFILTER_MAX_INPUTS];
  IPL_PINRECORD* outputRecord; /**< Lies in the downstream filter, or in the engine. */
  IPLFilter* inputs[IPLFILTER_MAX_INPUTS];
  IPLFilter* downstream;
  int32_t skipRenderCalls; /**< Set while the filter analyses. */
  uint8_t background[4];   /**< A, R, G, B. Only a source's counts. */
  uint32_t workingBackground;
  ZOLERROR sourceRenderResult;
  int32_t renderOptions;
  UTIL_COLORMODE workingMode;
  UTIL_RECT viewport; /**< The output area at full size. */
  UTIL_RECT scaledViewport;
  ZOLFIXED analyzeScale;
  uint32_t modeMask;
  int32_t scaling;            /**< Changes the size by a free factor, so the engine decimates its input. */
  int32_t wantsEdgeExtension; /**< Input beyond the picture mirrors it, where it would be background. */
  int32_t edgeAlpha;          /**< Those mirrored pixels are transparent. */
  int32_t sizePassesThrough;  /**< The output is as large as the input. */
  uint32_t engineBits;
  uint8_t maxDecimation;
  int32_t inputCount;
  IPLFILTER_KIND kind;
};

/** Gives the fields of a zero-filled object their defaults. The slots stay as they are. */
FOTOQUEL_API ZOLERROR IPLFilter_Construct(IPLFilter* filter);

/** Fills each empty slot with its default, but for the three that may be empty. */
FOTOQUEL_API void IPLFilter_PostMemberFunctionSetup(IPLFilter* filter);

/* The defaults. Accessors use the fields above, blocks and points pass unchanged, and the rest do nothing. */
FOTOQUEL_API IPL_DESTRUCT IPLFilter_Destruct;
FOTOQUEL_API IPL_GETDATA IPLFilter_GetData;
FOTOQUEL_API IPL_SETPARAMS IPLFilter_SetParams;
FOTOQUEL_API IPL_GETPARAMS IPLFilter_GetParams;
FOTOQUEL_API IPL_GETWORD IPLFilter_GetTypeID;
FOTOQUEL_API IPL_SETAUXDATA IPLFilter_SetAuxData;
FOTOQUEL_API IPL_GETAUXDATA IPLFilter_GetAuxData;
FOTOQUEL_API IPL_GETMETAINFO IPLFilter_GetMetaInfo;
FOTOQUEL_API IPL_SETBITS IPLFilter_SetFlag;
FOTOQUEL_API IPL_SETBITS IPLFilter_UnsetFlag;
FOTOQUEL_API IPL_GETWORD IPLFilter_GetFlags;
FOTOQUEL_API IPL_SETBITS IPLFilter_SetInternalFlag;
FOTOQUEL_API IPL_SETBITS IPLFilter_UnsetInternalFlag;
FOTOQUEL_API IPL_GETWORD IPLFilter_GetInternalFlags;
FOTOQUEL_API IPL_ONCOORDINATE IPLFilter_OnTransformCoordinate;
FOTOQUEL_API IPL_ONEVENT IPLFilter_OnSetViewport; /**< Leaves the size open. */
FOTOQUEL_API IPL_ONEVENT IPLFilter_OnModifyViewport;
FOTOQUEL_API IPL_ONEVENT IPLFilter_OnPrepare;
FOTOQUEL_API IPL_ONBLOCK IPLFilter_OnPreAnalyze;
FOTOQUEL_API IPL_ONINPUT IPLFilter_OnAnalyze; /**< A filter that has this one does not analyse. */
FOTOQUEL_API IPL_ONEVENT IPLFilter_OnPostAnalyze;
FOTOQUEL_API IPL_ONBLOCK IPLFilter_OnPreRender;
FOTOQUEL_API IPL_ONINPUT IPLFilter_OnRenderRequest;
FOTOQUEL_API IPL_ONBLOCK IPLFilter_OnRenderResponse;
FOTOQUEL_API IPL_ONEVENT IPLFilter_OnPostRender;
FOTOQUEL_API IPL_SETCOLOR IPLFilter_SetBackgroundColor;
FOTOQUEL_API IPL_ONEVENT IPLFilter_GetSourceRenderResult;

FOTOQUEL_END_DECLS
