/** @file
 *  The filter classes that produce pixels. None owns what it reads, which must outlive its renders.
 *
 *  SetParams gives ZOLERR_UNSUPPORTED_FORMAT for a side above IPL_MAX_SOURCE_SIDE. Rendering a source that has no
 *  picture gives ZOLERR_WRONG_STATE. */
#pragma once

#include "fotoquel/foundation/stream.h"
#include "fotoquel/graph/filter.h"

FOTOQUEL_BEGIN_DECLS

enum { IPL_MAX_SOURCE_SIDE = 32767 };

/* IPLSrcColor: one opaque colour. */

#define IPLSRCCOLOR_TYPEID 0xa1b71cd3u

typedef struct IPLSRCCOLOR_PARAMS {
  int32_t width;
  int32_t height;
  uint8_t color[4]; /**< A, R, G, B; alpha is ignored. */
} IPLSRCCOLOR_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLSrcColor_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLSrcColor_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLSrcColor_SetParams;
FOTOQUEL_API IPL_ONBLOCK IPLSrcColor_OnRenderResponse;

/* IPLSrcMemory and IPLSrcBitmap: pixels in memory. Sub-sampled modes need even sizes, and the first plane must be
 * aligned to 4 bytes. A mode that cannot be read fails the render with ZOLERR_FAILED. GetParams gives an
 * IPLSRCBITMAP_PARAMS in both classes. */

#define IPLSRCMEMORY_TYPEID 0xc8df284eu

typedef struct IPLSRCMEMORY_PARAMS {
  int32_t width;
  int32_t height;
  void* data;
  uint32_t stride; /**< In bytes, as the scanline of a ZOLIMAGE. */
  UTIL_COLORMODE colorMode;
} IPLSRCMEMORY_PARAMS;

typedef struct IPLSRCBITMAP_PARAMS {
  const QXBITMAP* bitmap; /**< The filter copies the record, but not the pixels. */
} IPLSRCBITMAP_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLSrcMemory_Construct;
FOTOQUEL_API IPL_CONSTRUCT IPLSrcBitmap_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLSrcMemory_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLSrcMemory_SetParams;
FOTOQUEL_API IPL_SETPARAMS IPLSrcBitmap_SetParams;
FOTOQUEL_API IPL_ONBLOCK IPLSrcMemory_OnRenderResponse;

/* IPLSrcQXRegionDec: any region decoder. The source render result is the decoder's decode result. */

#define IPLSRCQXREGIONDEC_TYPEID 0x1a291f21u

typedef struct IPLSRCQXREGIONDEC_PARAMS {
  struct QXREGIONDEC* decoder;
  int32_t blend; /**< Not 0: colours are blended over the background, and alpha is kept. */
} IPLSRCQXREGIONDEC_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLSrcQXRegionDec_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLSrcQXRegionDec_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLSrcQXRegionDec_SetParams;
FOTOQUEL_API IPL_ONBLOCK IPLSrcQXRegionDec_OnPreRender;
FOTOQUEL_API IPL_ONBLOCK IPLSrcQXRegionDec_OnRenderResponse;

/* IPLSrcVoskelDec: the random-access JPEG decoder, which the first render prepares if need be. A picture that proves
 * incomplete then still renders, with ZOLERR_ENDED_EARLY as the source render result. */

#define IPLSRCVOSKELDEC_TYPEID 0xb13adf34u

enum { IPLSRCVOSKELDEC_CACHE_ONE_MCU = 0, IPLSRCVOSKELDEC_CACHE_VIEWPORT = 1, IPLSRCVOSKELDEC_CACHE_THREE_ROWS = 2 };

typedef struct IPLSRCVOSKELDEC_PARAMS {
  struct VOSKEL_DECODER* decoder;
  struct VOSKEL_DECODER* thumbnail; /**< NULL, or a prepared decoder of the picture at 1 / 2^k, for reduced renders. */
  UTIL_BUFFER* compressedIndex;     /**< Kept for the owner; not read. */
  uint16_t cacheKilobytes;          /**< 0: as `cachePolicy` says. */
  uint32_t compressedIndexCheck;    /**< Kept for the owner; not read. */
  int32_t cachePolicy;              /**< Any value not named above leaves the cache as it is. */
  QXSTREAM* tagStream;              /**< For voskel_prepareDecoder; may be NULL. */
} IPLSRCVOSKELDEC_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLSrcVoskelDec_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLSrcVoskelDec_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLSrcVoskelDec_SetParams;
FOTOQUEL_API IPL_ONBLOCK IPLSrcVoskelDec_OnPreRender;
FOTOQUEL_API IPL_ONBLOCK IPLSrcVoskelDec_OnRenderResponse;
FOTOQUEL_API IPL_ONEVENT IPLSrcVoskelDec_OnPostRender;

FOTOQUEL_END_DECLS
