/** @file
 *  Screens: pixel buffers that show a session's picture, zoomed, panned and turned.
 *
 *  At zoom 1 a picture is fitted to the screen, or centred at its own size when that is smaller. Settings take effect
 *  with the next orba_renderScreen, which draws only what changed: nothing, the strips that a pan uncovered, or all.
 *  During a render of the session, calls that change or measure a screen give ZOLERR_WRONG_STATE.
 *
 *  Three spaces of coordinates meet here: the "current" picture after all effects, the "screen" buffer, and the
 *  "canvas", which is that part of the screen which the picture covers. */
#pragma once

#include "fotoquel/foundation/iterator.h"
#include "fotoquel/session/effects.h"

FOTOQUEL_BEGIN_DECLS

typedef struct ORBA_SCREEN ORBA_SCREEN;

enum { ORBA_MAX_ZOOM = 200, ORBA_MAX_SHARPNESS = 4 };

/** A screen with tight rows, in any mode that a session renders to. `buffer` stays the caller's; NULL allocates one. */
FOTOQUEL_API ZOLERROR orba_createScreen(ORBA_SESSION* session, int32_t width, int32_t height, UTIL_COLORMODE mode,
                                        UTIL_BUFFER* buffer, ORBA_SCREEN** screen);

/** A screen with padded rows, in ARGB8888, BGRA8888, RGBA8888, RGB888, BGR888, RGB565 or BGR565. The last row needs no
 * padding. */
FOTOQUEL_API ZOLERROR orba_createScreenEx(ORBA_SESSION* session, int32_t width, int32_t height, uint32_t scanline,
                                          UTIL_COLORMODE mode, UTIL_BUFFER* buffer, ORBA_SCREEN** screen);

/** Aborts a render into it. */
FOTOQUEL_API void orba_destroyScreen(ORBA_SCREEN* screen);

/** Brings the pixels up to date: at once, or as the caller steps the iterator (see render.h).
 *  @return ZOLERR_NOT_ALLOWED when the screen's buffer holds what the session reads. */
FOTOQUEL_API ZOLERROR orba_renderScreen(ORBA_SCREEN* screen, ZOLITERATOR** iterator);

/** Draws into another buffer from now on, which is at least as large and stays the caller's. */
FOTOQUEL_API ZOLERROR orba_setScreenBuffer(ORBA_SCREEN* screen, UTIL_BUFFER* buffer);

/** The screen's pixels, as an image that stays the screen's. */
FOTOQUEL_API ZOLERROR orba_getScreenImage(ORBA_SCREEN* screen, ZOLIMAGE** image);
FOTOQUEL_API ZOLERROR orba_getScreenSession(const ORBA_SCREEN* screen, ORBA_SESSION** session);

/** The screen that the session served last; NULL after any other render. */
FOTOQUEL_API ZOLERROR orba_getCurrentScreen(const ORBA_SESSION* session, ORBA_SCREEN** screen);

/** The size as the picture sees it: a quarter turn swaps the sides. */
FOTOQUEL_API ZOLERROR orba_getScreenSize(const ORBA_SCREEN* screen, UTIL_SIZE* size);

/* How the picture is shown. None of these changes what the session renders elsewhere. */

FOTOQUEL_API ZOLERROR orba_setScreenRotation(ORBA_SCREEN* screen, ORBA_ROTATION rotation);
FOTOQUEL_API ORBA_ROTATION orba_getScreenRotation(const ORBA_SCREEN* screen);

/** From 0 (off, as at first) to ORBA_MAX_SHARPNESS. */
FOTOQUEL_API ZOLERROR orba_setScreenSharpness(ORBA_SCREEN* screen, int32_t level);

/** Each from -1, which removes the channel, to 1, which doubles it. */
FOTOQUEL_API ZOLERROR orba_setScreenRgbAdjust(ORBA_SCREEN* screen, float red, float green, float blue);

/** Error diffusion, for RGB565 and BGR565 screens. */
FOTOQUEL_API ZOLERROR orba_applyScreenDithering(ORBA_SCREEN* screen, int enable);

/* Zoom and pan. The setters give ZOLERR_WRONG_STATE while an effect module blocks them. */

/** From 1; more than ORBA_MAX_ZOOM counts as that. */
FOTOQUEL_API ZOLERROR orba_setZoom(ORBA_SCREEN* screen, float zoom);
FOTOQUEL_API ZOLERROR orba_getZoom(const ORBA_SCREEN* screen, float* zoom);

/** From -1 (the picture's left or top edge is in view) to 1. A pan may be rounded to whole pixels of the screen. */
FOTOQUEL_API ZOLERROR orba_setPan(ORBA_SCREEN* screen, float x, float y);
FOTOQUEL_API ZOLERROR orba_getPan(const ORBA_SCREEN* screen, float* x, float* y);

/** Zooms and pans to show a rectangle of the current picture; `rect` receives the one that is shown. */
FOTOQUEL_API ZOLERROR orba_setZoomRect(ORBA_SCREEN* screen, UTIL_RECT* rect);

/** Zooms with a point of the current picture at the centre; `point` receives the nearest one that can be. */
FOTOQUEL_API ZOLERROR orba_setZoomPoint(ORBA_SCREEN* screen, float zoom, UTIL_POINT* point);

/** Either output may be NULL. */
FOTOQUEL_API ZOLERROR orba_getZoomPoint(ORBA_SCREEN* screen, float* zoom, UTIL_POINT* point);

/* Coordinates. Points are converted in place. */

/** Where the canvas lies on the screen. */
FOTOQUEL_API ZOLERROR orba_getScreenCanvasArea(ORBA_SCREEN* screen, UTIL_RECT* area);
FOTOQUEL_API ZOLERROR orba_coordCanvasToCurrent(ORBA_SCREEN* screen, UTIL_POINT* point);
FOTOQUEL_API ZOLERROR orba_coordScreenToCurrent(ORBA_SCREEN* screen, UTIL_POINT* point);
FOTOQUEL_API ZOLERROR orba_coordCurrentToCanvas(ORBA_SCREEN* screen, UTIL_POINT* point);

/** @return ZOLERR_EMPTY_AREA when the whole screen shows a single row or column. */
FOTOQUEL_API ZOLERROR orba_coordCurrentToScreen(ORBA_SCREEN* screen, UTIL_POINT* point);

FOTOQUEL_END_DECLS
