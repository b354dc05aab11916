/** @file
 *  The filter classes that move pixels. */
#pragma once

#include "fotoquel/graph/filter.h"

FOTOQUEL_BEGIN_DECLS

/* IPLFBridge does nothing, in any working mode: a fixed point for streams to connect to. */

#define IPLFBRIDGE_TYPEID 0x25b31b00u

FOTOQUEL_API IPL_CONSTRUCT IPLFBridge_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFBridge_Destruct;

/* IPLFAdjust scales the picture to the size of the downstream filter, and zooms and pans it. */

#define IPLFADJUST_TYPEID 0xb4c19c53u

/** How a reduction samples. Enlargements are always bilinear. */
enum { IPLFADJUST_SAMPLE_FOUR_POINTS = 2, IPLFADJUST_SAMPLE_BILINEAR = 3 };

/** A pan of this much, either way, brings an edge of the picture into view. */
enum { IPLFADJUST_MAX_PAN = 100000 };

typedef struct IPLFADJUST_PARAMS {
  int32_t fit;    /**< 1, the default, keeps the aspect; 0 stretches, and allows neither centring nor zoom. */
  int32_t center; /**< Pans need it. */
  int32_t zoom;   /**< In percent of the size that fits; 0 for none. */
  UTIL_POINT pan;
  int32_t sampling; /**< IPLFADJUST_SAMPLE_FOUR_POINTS by default. */
} IPLFADJUST_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLFAdjust_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFAdjust_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLFAdjust_SetParams;
FOTOQUEL_API IPL_ONCOORDINATE IPLFAdjust_OnTransformCoordinate;
FOTOQUEL_API IPL_ONEVENT IPLFAdjust_OnModifyViewport;
FOTOQUEL_API IPL_ONBLOCK IPLFAdjust_OnPreRender;
FOTOQUEL_API IPL_ONINPUT IPLFAdjust_OnRenderRequest;
FOTOQUEL_API IPL_ONBLOCK IPLFAdjust_OnRenderResponse;
FOTOQUEL_API IPL_ONEVENT IPLFAdjust_OnPostRender;

/** By how many pixels the picture of the last render would move with a new `pan`, which is rounded to suit them.
 *  With `even` both distances are even. */
FOTOQUEL_API ZOLERROR IPLFAdjust_GetPanDelta(const IPLFilter* filter, UTIL_POINT* pan, UTIL_POINT* delta, int even);

/** A view of plane 0, 1 or 2 (Y, U or V) of a UTIL_COLORMODE_YUV422P block, as a bitmap of one plane in
 *  UTIL_COLORMODE_Y8, U8 or V8. U and V are (width + 1) / 2 wide. @return ZOLERR_BAD_ARGUMENT for another plane. */
FOTOQUEL_API ZOLERROR iplfAdjustGetPlaneImage(const IPL_PINRECORD* record, int32_t plane, QXBITMAP* image);

/* IPLFCrop cuts out a rectangle; what lies beyond the input is background. The default, an empty one, keeps the size.
 */

#define IPLFCROP_TYPEID 0x544957eeu

typedef UTIL_RECT IPLFCROP_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLFCrop_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFCrop_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLFCrop_SetParams;
FOTOQUEL_API IPL_ONCOORDINATE IPLFCrop_OnTransformCoordinate;
FOTOQUEL_API IPL_ONEVENT IPLFCrop_OnSetViewport;
FOTOQUEL_API IPL_ONINPUT IPLFCrop_OnRenderRequest;

/* IPLFCircularCrop does the same, with transparent black outside the inscribed ellipse. Shorter sides than the least
 * keep the size. */

#define IPLFCIRCULARCROP_TYPEID 0x5449d3eeu

enum { IPLFCIRCULARCROP_MIN_SIDE = 10 };

FOTOQUEL_API IPL_CONSTRUCT IPLFCircularCrop_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFCircularCrop_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLFCircularCrop_SetParams; /**< Takes an IPLFCROP_PARAMS. */
FOTOQUEL_API IPL_ONCOORDINATE IPLFCircularCrop_OnTransformCoordinate;
FOTOQUEL_API IPL_ONEVENT IPLFCircularCrop_OnSetViewport;
FOTOQUEL_API IPL_ONBLOCK IPLFCircularCrop_OnPreRender;
FOTOQUEL_API IPL_ONINPUT IPLFCircularCrop_OnRenderRequest;
FOTOQUEL_API IPL_ONBLOCK IPLFCircularCrop_OnRenderResponse;

/* IPLFFlip mirrors. Other bits than these two fail the render with ZOLERR_BAD_ARGUMENT. */

#define IPLFFLIP_TYPEID 0x2269bab2u

typedef uint8_t IPLFFLIP_PARAMS;

enum { IPLFFLIP_VERTICAL = 0x1, IPLFFLIP_HORIZONTAL = 0x2 };

FOTOQUEL_API IPL_CONSTRUCT IPLFFlip_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFFlip_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLFFlip_SetParams;
FOTOQUEL_API IPL_ONCOORDINATE IPLFFlip_OnTransformCoordinate;
FOTOQUEL_API IPL_ONINPUT IPLFFlip_OnRenderRequest;
FOTOQUEL_API IPL_ONBLOCK IPLFFlip_OnRenderResponse;

/* IPLFRotate90 turns; by default not at all. Other values than these fail the render with ZOLERR_BAD_ARGUMENT. */

#define IPLFROTATE90_TYPEID 0xaea75cacu

typedef uint8_t IPLFROTATE90_PARAMS;

enum { IPLFROTATE90_COUNTERCLOCKWISE = 0, IPLFROTATE90_CLOCKWISE = 1, IPLFROTATE90_HALF = 2, IPLFROTATE90_NONE = 3 };

FOTOQUEL_API IPL_CONSTRUCT IPLFRotate90_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFRotate90_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLFRotate90_SetParams;
FOTOQUEL_API IPL_ONCOORDINATE IPLFRotate90_OnTransformCoordinate;
FOTOQUEL_API IPL_ONEVENT IPLFRotate90_OnSetViewport;
FOTOQUEL_API IPL_ONINPUT IPLFRotate90_OnRenderRequest;
FOTOQUEL_API IPL_ONBLOCK IPLFRotate90_OnRenderResponse;

FOTOQUEL_END_DECLS
