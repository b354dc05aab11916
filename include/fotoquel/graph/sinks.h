/** @file
 *  The filter classes that a render ends in. */
#pragma once

#include "fotoquel/graph/filter.h"

FOTOQUEL_BEGIN_DECLS

/* IPLSinkMemory and IPLSinkBitmap: an area of a canvas in the caller's memory. The area may reach beyond the canvas,
 * which clips it. Sub-sampled modes need even sizes and are written in whole pairs of pixels, and the first plane must
 * be aligned to 4 bytes. A mode that cannot be written fails the render with ZOLERR_FAILED, and no canvas with
 * ZOLERR_WRONG_STATE. GetParams gives an IPLSINKBITMAP_PARAMS in both classes.
 */

#define IPLSINKMEMORY_TYPEID 0x995a49eau

/** How 5-6-5 canvases are dithered. The ordered dither exists for RGB565 only, where it wins. */
enum { IPLSINK_ERROR_DIFFUSION = 0x2, IPLSINK_ORDERED_DITHER = 0x4 };

typedef struct IPLSINKBITMAP_PARAMS {
  QXBITMAP canvas;
  UTIL_RECT area;
  uint32_t flags;
} IPLSINKBITMAP_PARAMS;

typedef struct IPLSINKMEMORY_PARAMS {
  int32_t width;
  int32_t height;
  uint32_t stride; /**< In bytes, as the scanline of a ZOLIMAGE. */
  void* data;
  UTIL_RECT area;
  UTIL_COLORMODE colorMode; /**< The dithering modes choose the flags. */
} IPLSINKMEMORY_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLSinkMemory_Construct;
FOTOQUEL_API IPL_CONSTRUCT IPLSinkBitmap_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLSinkMemory_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLSinkMemory_SetParams;
FOTOQUEL_API IPL_SETPARAMS IPLSinkBitmap_SetParams;
FOTOQUEL_API IPL_ONCOORDINATE IPLSinkMemory_OnTransformCoordinate;
FOTOQUEL_API IPL_ONEVENT IPLSinkMemory_OnSetViewport;
FOTOQUEL_API IPL_ONBLOCK IPLSinkMemory_OnPreRender;
FOTOQUEL_API IPL_ONINPUT IPLSinkMemory_OnRenderRequest;
FOTOQUEL_API IPL_ONBLOCK IPLSinkMemory_OnRenderResponse;
FOTOQUEL_API IPL_ONEVENT IPLSinkMemory_OnPostRender;

/** Says that the picture moved since the last render. If the pan cache is usable, the next one shifts the canvas and
 *  draws only the uncovered strips. Planar canvases and those of less than a byte a pixel are drawn whole. */
FOTOQUEL_API ZOLERROR IPLSinkMemory_SetPanDelta(IPLFilter* filter, int32_t dx, int32_t dy);
FOTOQUEL_API ZOLERROR IPLSinkMemory_SetPanCacheStatus(IPLFilter* filter, int enable);

/** `*usable` is 1 unless the cache is disabled or invalid. Only a completed render makes it valid. */
FOTOQUEL_API ZOLERROR IPLSinkMemory_GetPanCacheStatus(const IPLFilter* filter, int* usable);
FOTOQUEL_API ZOLERROR IPLSinkMemory_InvalidatePanCache(IPLFilter* filter);

/** From now on, a render that follows a completed one draws only the latest strips, unless the cache is invalidated. */
FOTOQUEL_API ZOLERROR IPLSinkMemory_enablePanCacheInPostRender(IPLFilter* filter);

/** Limits the next render to the box around all rectangles so named, which are relative to the area. */
FOTOQUEL_API ZOLERROR IPLSinkMemory_includeInRenderBoundingBox(IPLFilter* filter, int32_t x, int32_t y, int32_t width,
                                                               int32_t height);

/** Makes the next render ignore that box. */
FOTOQUEL_API ZOLERROR IPLSinkMemory_invalidateRenderBoundingBox(IPLFilter* filter);

/* IPLSinkEncoder: an encoder, which gets each block as a tile. The render's blocks must have a shape that it accepts.
 */

#define IPLSINKENCODER_TYPEID 0x5c0ab26au

typedef struct IPLSINKENCODER_PARAMS {
  int32_t width; /**< 0: the size of the input. */
  int32_t height;
  uint32_t modeMask;         /**< The working modes that the encoder takes; AYUV4444 by default. */
  struct QXENCODER* encoder; /**< Stays the caller's. */
} IPLSINKENCODER_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLSinkEncoder_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLSinkEncoder_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLSinkEncoder_SetParams;
FOTOQUEL_API IPL_ONEVENT IPLSinkEncoder_OnSetViewport;
FOTOQUEL_API IPL_ONBLOCK IPLSinkEncoder_OnPreRender;
FOTOQUEL_API IPL_ONBLOCK IPLSinkEncoder_OnRenderResponse;
FOTOQUEL_API IPL_ONEVENT IPLSinkEncoder_OnPostRender;

FOTOQUEL_END_DECLS
