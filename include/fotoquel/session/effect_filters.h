/** @file
 *  The filter classes behind the tonal effects. All keep alpha. */
#pragma once

#include "fotoquel/graph/filter.h"

FOTOQUEL_BEGIN_DECLS

/* Moves luma towards black or white, and chroma towards grey. Works in AYUV4444. */

#define IPLFBRIGHTNESS_TYPEID 0x8f909183u

/** The level in percent, clamped to -100..100. */
typedef int32_t IPLFBRIGHTNESS_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLFBrightness_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFBrightness_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLFBrightness_SetParams;
FOTOQUEL_API IPL_ONBLOCK IPLFBrightness_OnPreRender;
FOTOQUEL_API IPL_ONBLOCK IPLFBrightness_OnRenderResponse;

/* Maps R, G and B, or only Y, through a tone curve. */

#define IPLFEXPOSURE_TYPEID 0x666bea57u

enum { IPLFEXPOSURE_GAMMA = 0, IPLFEXPOSURE_GAIN = 1 };

typedef struct IPLFEXPOSURE_PARAMS {
  float gain;    /**< For IPLFEXPOSURE_GAIN; clamped to -166..249, and 0 by default. */
  float gamma;   /**< For IPLFEXPOSURE_GAMMA; clamped to 0.001..11, and 1 by default. */
  uint32_t mode; /**< Which of the two applies. */
} IPLFEXPOSURE_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLFExposure_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFExposure_Destruct;
FOTOQUEL_API IPL_SETPARAMS IPLFExposure_SetParams;
FOTOQUEL_API IPL_ONBLOCK IPLFExposure_OnPreRender;
FOTOQUEL_API IPL_ONBLOCK IPLFExposure_OnRenderResponse;

/* Analyses the picture, then mixes two luma curves by the brightness around each pixel. Works in AYUV4444. */

#define IPLFLOCALINTENSITYBOOST_TYPEID 0xface0002u

enum { IPLFLOCALINTENSITYBOOST_FULL_STRENGTH = 256 };

typedef struct IPLFLOCALINTENSITYBOOST_PARAMS {
  ZOLFIXED gamma;      /**< Of the curve for dark regions; 1.9 by default. */
  ZOLFIXED darkGain;   /**< 0.625 by default. */
  ZOLFIXED brightGain; /**< 0.5 by default. */
  uint32_t strength;   /**< Full by default; 0 changes nothing. */
} IPLFLOCALINTENSITYBOOST_PARAMS;

FOTOQUEL_API IPL_CONSTRUCT IPLFLocalIntensityBoost_Construct;
FOTOQUEL_API IPL_DESTRUCT IPLFLocalIntensityBoost_Destruct;
FOTOQUEL_API IPL_GETDATA IPLFLocalIntensityBoost_GetData; /**< The address of a 32-bit word that holds 1. */
FOTOQUEL_API IPL_SETPARAMS IPLFLocalIntensityBoost_SetParams;
FOTOQUEL_API IPL_ONEVENT IPLFLocalIntensityBoost_OnSetViewport;
FOTOQUEL_API IPL_ONINPUT IPLFLocalIntensityBoost_OnAnalyze;
FOTOQUEL_API IPL_ONEVENT IPLFLocalIntensityBoost_OnPostAnalyze;
FOTOQUEL_API IPL_ONBLOCK IPLFLocalIntensityBoost_OnPreRender;
FOTOQUEL_API IPL_ONBLOCK IPLFLocalIntensityBoost_OnRenderResponse;

FOTOQUEL_END_DECLS
