/** @file
 *  Effects and undo.
 *
 *  Begin an effect, set its parameters as often as you like, rendering in between, and end it; it is then one undo
 *  step. Only one can be open: a second begin gives ZOLERR_WRONG_STATE, and so does a set without its begin. An end
 *  without its begin does nothing, and a begin that fails leaves nothing open. Effects apply in the order begun. */
#pragma once

#include "fotoquel/session/session.h"

FOTOQUEL_BEGIN_DECLS

/** From -1 (black) to 1 (white); colours fade towards both ends. Screens preview this effect without decoding anew. */
FOTOQUEL_API ZOLERROR orba_beginBrightness(ORBA_SESSION* session);
FOTOQUEL_API ZOLERROR orba_setBrightness(ORBA_SESSION* session, float brightness);
FOTOQUEL_API ZOLERROR orba_endBrightness(ORBA_SESSION* session);

enum {
  ORBA_EXPOSURE_GAMMA = 1, /**< A gamma curve; the default. */
  ORBA_EXPOSURE_GAIN = 2   /**< An S-curve that adds contrast as it brightens. */
};

/** From -1 to 1.5; 0 changes nothing. A tone curve of luma, which leaves chroma as it is, on every target. */
FOTOQUEL_API ZOLERROR orba_beginExposure(ORBA_SESSION* session);
FOTOQUEL_API ZOLERROR orba_setExposure(ORBA_SESSION* session, float exposure);
FOTOQUEL_API ZOLERROR orba_setExposureMode(ORBA_SESSION* session, int32_t mode);
FOTOQUEL_API ZOLERROR orba_endExposure(ORBA_SESSION* session);

enum { ORBA_LOCALBOOST_MAX_LEVEL = 14 };

/** Brightens dark regions more than bright ones. It acts at full strength until it is set. */
FOTOQUEL_API ZOLERROR orba_beginLocalBoost(ORBA_SESSION* session);

/** Takes either a level, of which 0 changes nothing, or all four values; the other pointers are NULL.
 *  `gamma` runs from 0.1 to below 5, both gains from 0.5 to below 1, and `strength` from 0 to 256. */
FOTOQUEL_API ZOLERROR orba_setLocalBoost(ORBA_SESSION* session, const float* gamma, const float* darkGain,
                                         const float* brightGain, const float* strength, const uint32_t* level);
FOTOQUEL_API ZOLERROR orba_endLocalBoost(ORBA_SESSION* session);

/** Bits; both together make a half turn. */
enum { ORBA_FLIP_VERTICAL = 0x1, ORBA_FLIP_HORIZONTAL = 0x2 };

FOTOQUEL_API ZOLERROR orba_beginFlip(ORBA_SESSION* session);
FOTOQUEL_API ZOLERROR orba_setFlip(ORBA_SESSION* session, uint32_t flip);
FOTOQUEL_API ZOLERROR orba_endFlip(ORBA_SESSION* session);

/** Mind that 0 is a quarter turn. */
typedef uint32_t ORBA_ROTATION;
enum { ORBA_ROTATE_COUNTERCLOCKWISE = 0, ORBA_ROTATE_CLOCKWISE = 1, ORBA_ROTATE_HALF = 2, ORBA_ROTATE_NONE = 3 };

FOTOQUEL_API ZOLERROR orba_beginRotate(ORBA_SESSION* session);
FOTOQUEL_API ZOLERROR orba_setRotate(ORBA_SESSION* session, ORBA_ROTATION rotation);
FOTOQUEL_API ZOLERROR orba_endRotate(ORBA_SESSION* session);

/** Crops, in one undo step, to sides of 8 to ORBA_MAX_OUTPUT_SIDE. What lies outside the picture becomes background. */
FOTOQUEL_API ZOLERROR orba_doCrop(ORBA_SESSION* session, UTIL_RECT rect);

/** Likewise, to sides from 10 and with transparent black outside the inscribed ellipse. A negative x or y counts as 0.
 */
FOTOQUEL_API ZOLERROR orba_doEllipticCrop(ORBA_SESSION* session, UTIL_RECT rect);

/** `*canUndo` is 0 while an effect is open or a render runs. */
FOTOQUEL_API ZOLERROR orba_canUndo(ORBA_SESSION* session, int* canUndo);

/** Takes the newest effect out for good: there is no redo.
 *  @return ZOLERR_WRONG_STATE while an effect is open or a render runs. */
FOTOQUEL_API ZOLERROR orba_undo(ORBA_SESSION* session);

/** Undoes for as long as orba_canUndo allows. */
FOTOQUEL_API ZOLERROR orba_undoAll(ORBA_SESSION* session);

FOTOQUEL_END_DECLS
