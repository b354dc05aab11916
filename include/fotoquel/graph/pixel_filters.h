/** @file
 *  The filter classes that change colours. All of them keep alpha. */
#pragma once

#include "fotoquel/graph/filter.h"

FOTOQUEL_BEGIN_DECLS

/* IPLFCustomSharp sharpens with a 3 x 3 kernel: R, G and B, or only Y. */

#define IPLFCUSTOMSHARP_TYPEID 0xc67feb2du

/** The level; 0 changes nothing. */
typedef uint32_t IPLFCUSTOMSHARP_PARAMS;

enum { IPLFCUSTOMSHARP_DEFAULT_LEVEL = 2, IPLFCUSTOMSHARP_MAX_LEVEL = 4 };

FOTOQUEL_API IPL_CONSTRUCT IPLFCustomSharp_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFCustomSharp_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLFCustomSharp_SetParams;
FOTOQUEL_API IPL_ONINPUT IPLFCustomSharp_OnRenderRequest;
FOTOQUEL_API IPL_ONBLOCK IPLFCustomSharp_OnRenderResponse;

/* IPLFColorModes scales red, green and blue. */

#define IPLFCOLORMODES_TYPEID 0x373775cdu

/** Each is clamped to the range from -1, which removes the channel, to 1, which doubles it. */
typedef struct IPLFCOLORMODES_PARAMS {
  float red;
  float green;
  float blue;
} IPLFCOLORMODES_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLFColorModes_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFColorModes_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLFColorModes_SetParams;
FOTOQUEL_API IPL_ONBLOCK IPLFColorModes_OnPreRender;
FOTOQUEL_API IPL_ONBLOCK IPLFColorModes_OnRenderResponse;

/* IPLFScreenOverlay paints a mask in one colour, or a picture with one bit of alpha, over its input. */

#define IPLFSCREENOVERLAY_TYPEID 0x00e84534u

typedef struct IPLFSCREENOVERLAY_PARAMS {
  /** In UTIL_COLORMODE_COLOR1, whose bits count from the lowest, in RGB565G0, or NONE for no overlay. The record is
   *  copied; what it points at stays the caller's. The first byte of a mask colour is its weight, in 256ths. */
  ZOLIMAGE image;

  /** Added to a pixel's position to find its place in the overlay. Past the end of a row lies the next row. */
  UTIL_POINT offset;
  uint32_t reserved[2];
} IPLFSCREENOVERLAY_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLFScreenOverlay_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFScreenOverlay_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLFScreenOverlay_SetParams;
FOTOQUEL_API IPL_ONBLOCK IPLFScreenOverlay_OnRenderResponse;

FOTOQUEL_END_DECLS
