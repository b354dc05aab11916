/** @file
 *  The state of the HDR capture in progress, which the process holds once, from the first exposure to the release.
 *
 *  A capture is three calls of android::Fotoquel::handleHDRPicture with mode HDR_MODE_ADD_EXPOSURE, darkest first
 *  or in any fixed order, then one with HDR_MODE_POSTVIEW and one with HDR_MODE_FULL_PICTURE. An exposure whose
 *  chroma follows its luma (vuOffset = width x height) is used in place: that buffer must stay unchanged until the
 *  capture ends, but for a first postview, before which the exposure is copied; any other is copied. A postview that
 *  cannot be made (an odd side, a side under 16) costs the postview alone. The full render, any other failure, an
 *  unknown mode and a mode whose sizes have a zero side end the capture; so does a fourth exposure, or one that
 *  follows a postview, before it begins the next capture. */
#pragma once

#include "fotoquel/camera/front_end.h"

enum { HDR_EXPOSURE_COUNT = 3 };

/** The settings of every render. */
struct HDR_EXTENDED_OPTIONS {
  int32_t textureLevels; /**< 1 to 9; 5 at first. */
  int32_t lightModel;    /**< A QXHDR2_LIGHTMODEL; linear at first. */
};

extern "C" {

FOTOQUEL_API extern HDR_EXTENDED_OPTIONS hdrEXOptions;

/** The exposures in arrival order; each image's buffer may be the camera's. */
FOTOQUEL_API extern ZOLIMAGE* qvdHDRSrcImage[HDR_EXPOSURE_COUNT];
/** The pixels that each exposure image allocated itself, given back to it before it is destroyed. */
FOTOQUEL_API extern uint8_t* qvdHDRSrcImagePixelData[HDR_EXPOSURE_COUNT];
FOTOQUEL_API extern QXHDR2* pHdrObject;
FOTOQUEL_API extern ZOLIMAGE* qvdHDRPostviewImage;
FOTOQUEL_API extern ZOLIMAGE* qvdOutputImage;
/** Destroyed by the release when set; the capture itself never sets it. */
FOTOQUEL_API extern ORBA_SESSION* qvdOutputSession;
}
