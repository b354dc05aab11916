/** @file
 *  The render engine: draws a graph block by block, in rows from the top left.
 *
 *      ipl_renderBegin(engine, sink, 7, 4, IPL_RENDER_NORMAL);
 *      while ((result = ipl_renderBlock(engine)) == IPL_RENDER_MORE) showProgress();
 *      ipl_renderEnd(engine);
 *
 *  The graph must keep its links from begin to end. Every call that walks it gives ZOLERR_WRONG_STATE when an input
 *  pin is empty, and passes on the errors of the filters. */
#pragma once

#include "fotoquel/graph/filter.h"

FOTOQUEL_BEGIN_DECLS

typedef struct IPL_ENGINE IPL_ENGINE;

/** What a step answers while more remain. It is no error, although ZOL_FAILED takes it for one. */
enum { IPL_RENDER_MORE = 1 };

enum { IPL_MAX_BLOCK_SHIFT = 30 };

FOTOQUEL_API ZOLERROR ipl_createEngine(IPL_ENGINE** engine);
FOTOQUEL_API void ipl_destroyEngine(IPL_ENGINE* engine);

/** Starts a render, or starts it over, in blocks of 2^blockShiftX by 2^blockShiftY pixels. */
FOTOQUEL_API ZOLERROR ipl_renderBegin(IPL_ENGINE* engine, IPLFilter* root, int32_t blockShiftX, int32_t blockShiftY,
                                      int32_t options);

/** Takes one step. After the last, further calls give ZOLERR_OK; after an error or an abort, ZOLERR_FAILED.
 *  @return IPL_RENDER_MORE, ZOLERR_OK with the last block, ZOLERR_NO_COMMON_COLORMODE or ZOLERR_EMPTY_AREA. */
FOTOQUEL_API ZOLERROR ipl_renderBlock(IPL_ENGINE* engine);

/** Ends a render, be it finished, failed or half done, and frees its memory. */
FOTOQUEL_API ZOLERROR ipl_renderEnd(IPL_ENGINE* engine);

/** Begin, all steps and end. */
FOTOQUEL_API ZOLERROR ipl_render(IPL_ENGINE* engine, IPLFilter* root, int32_t blockShiftX, int32_t blockShiftY,
                                 int32_t options);

/** Stores the colour. Renders take their background from each source instead. */
FOTOQUEL_API void ipl_setBackgroundColor(IPL_ENGINE* engine, const uint8_t argb[4]);

/* The rest work out the graph's geometry anew, so they give ZOLERR_WRONG_STATE during a render. */

/** The steps that a render takes, each analysis included. */
FOTOQUEL_API ZOLERROR ipl_getBlockCount(IPL_ENGINE* engine, IPLFilter* root, UTIL_POINT blockShifts, int32_t options,
                                        uint32_t* count);

/** Adds to `*count` the share of that figure which is due to the analyses of `filter` and its inputs. */
FOTOQUEL_API ZOLERROR ipl_countAnalyzeBlocksRec(IPL_ENGINE* engine, IPLFilter* filter, uint32_t* count);

/** Sets the viewport and the scaled viewport of `filter` and of everything upstream. */
FOTOQUEL_API ZOLERROR ipl_runScalingLogic(IPL_ENGINE* engine, IPLFilter* filter);

/** Maps a point from the output of `downstream` back to the input of `upstream`, which must feed it, however
 *  indirectly, or be the same filter. */
FOTOQUEL_API ZOLERROR ipl_transformCoordinate(IPL_ENGINE* engine, IPLFilter* root, IPLFilter* downstream,
                                              IPLFilter* upstream, const UTIL_POINT* point, UTIL_POINT* out);

FOTOQUEL_END_DECLS
