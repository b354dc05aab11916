/** @file
 *  Merging two or more exposures of one scene, with the weights that an exchangeable table gives.
 *
 *      qximagemerge_create(&merge, &hdr2interface_3im_linear);
 *      qximagemerge_addImage(merge, dark);              // or qximagemerge_addSession; at most ten, all of one size
 *      qximagemerge_addImage(merge, middle);
 *      qximagemerge_addImage(merge, bright);
 *      qximagemerge_getRenderSize(merge, &size);
 *      qximagemerge_generatePreview(merge, preview);    // any of the three renders, in any order, repeatedly
 *      qximagemerge_renderToImage(merge, full);
 *      qximagemerge_destroy(merge);
 *
 *  Every source is registered against the first one once, at the first render or size query, by a whole-pixel
 *  translation; the picture is the area that all of them cover (the valid area), cropped to the aspect wanted. Two
 *  sources are blended through one mask; three and more are fused in a weighted Laplacian pyramid. */
#pragma once

#include "fotoquel/foundation/geometry.h"
#include "fotoquel/foundation/image.h"
#include "fotoquel/foundation/stream.h"
#include "fotoquel/session/session.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXIMAGEMERGE QXIMAGEMERGE;

/** A YUV420P view {mode, width, height, Y, U and V planes} of an exposure or of the result, over memory that it does
 *  not own: the Y rows are the picture's, the chroma rows half as long. */
typedef QXBITMAP QXIMAGEMERGE_VIEW;

/** The weighting of a merge. Every bitmap that a slot writes is GRAY8 of the view's size and is written row by row at
 *  its own scanline; `index` is the source's place in the order of adding.
 *
 *  A table with a context serves exactly three sources: createContext gets the views of sources 0, 1 and 2, and a
 *  merge of any other number with such a table gives ZOLERR_NOT_SUPPORTED. */
typedef struct QXIMAGEMERGE_WELLNESSIF {
  /** Mandatory: the weight, 0 to 255, of every pixel of source `index`. */
  ZOLERROR (*wellness)(void* context, const QXIMAGEMERGE_VIEW* view, uint32_t index, QXBITMAP* weight);
  /** Optional, for three and more sources: 255 where source `index` alone is to be used in fine detail, else 0. */
  ZOLERROR (*ghostMask)(void* context, const QXIMAGEMERGE_VIEW* view, uint32_t index, QXBITMAP* mask);
  /** Optional, for two sources: the share of source 1, 0 to 255, over the size of `view0`. */
  ZOLERROR (*pairMask)(const QXIMAGEMERGE_VIEW* view0, const QXIMAGEMERGE_VIEW* view1, QXBITMAP* mask);
  /** Optional: builds `*context` over the views of all sources, once a merge, before any weight is asked. */
  ZOLERROR (*createContext)(void** context, const QXIMAGEMERGE_VIEW* views);
  /** Present whenever createContext is; called after every merge that got as far as the context, with NULL when
   *  none was made. */
  void (*destroyContext)(void* context);
} QXIMAGEMERGE_WELLNESSIF;

/* The tables of exposure fusion. */

/** Two exposures: the weights 129 - |Y - 128| of each one's own luma, as a pair mask. */
FOTOQUEL_API extern const QXIMAGEMERGE_WELLNESSIF hdr2interface_linear;

/** Three exposures weighed by their own luma, with a ghost mask: the default of the HDR fusion. */
FOTOQUEL_API extern const QXIMAGEMERGE_WELLNESSIF hdr2interface_3im_linear;

/** Three exposures, all weighed by the luma of the middle one, with a ghost mask. */
FOTOQUEL_API extern const QXIMAGEMERGE_WELLNESSIF hdr2interface_3im_unlinear;

/** Three exposures, each pixel taken from one of them alone. */
FOTOQUEL_API extern const QXIMAGEMERGE_WELLNESSIF hdr2ghostinterface;

/* The operations behind those tables. They read the Y plane of the views. */

/** 129 - |Y - 128|: 1 for black, 129 for 128, 2 for white. `context` and `index` are not used. */
FOTOQUEL_API ZOLERROR hdr2_linearWellness(void* context, const QXIMAGEMERGE_VIEW* view, uint32_t index,
                                          QXBITMAP* weight);

/** 255 * w1 / (w0 + w1), truncated, of the linear weights of the two views, over the size of `view0`. */
FOTOQUEL_API ZOLERROR hdr2_linearPairMask(const QXIMAGEMERGE_VIEW* view0, const QXIMAGEMERGE_VIEW* view1,
                                          QXBITMAP* mask);

/** 255 where the context chose source `index` (0 to 2) for the pixel, else 0. The view is not used. */
FOTOQUEL_API ZOLERROR hdr2_ghostSelectionMask(void* context, const QXIMAGEMERGE_VIEW* view, uint32_t index,
                                              QXBITMAP* mask);

/** The weight of source `index` (0 to 2) at the middle exposure's luma. The view is not used. */
FOTOQUEL_API ZOLERROR hdr2_unlinearWellness(void* context, const QXIMAGEMERGE_VIEW* view, uint32_t index,
                                            QXBITMAP* weight);

/** Orders three exposures by their median luma and chooses, per pixel, the one to use where they disagree. The views
 *  must outlive the context.
 *  @return ZOLERR_BAD_ARGUMENT as well when all three medians are equal; `*context` is then NULL. */
FOTOQUEL_API ZOLERROR hdr2_createContext(void** context, const QXIMAGEMERGE_VIEW* views);

/** NULL is ignored. */
FOTOQUEL_API void hdr2_destroyContext(void* context);

/** The first level of `b` whose cumulative count reaches the count of `a` below `level`; `a` and `b` have equal
 *  totals. */
FOTOQUEL_API int32_t hdr2_matchHistogramLevel(const uint32_t a[256], const uint32_t b[256], int32_t level);

/* The merge object. */

/** @return ZOLERR_FAILED for a table without a wellness slot. */
FOTOQUEL_API ZOLERROR qximagemerge_create(QXIMAGEMERGE** out, const QXIMAGEMERGE_WELLNESSIF* table);

/** Images and sessions that were added stay the caller's. NULL is ignored. */
FOTOQUEL_API void qximagemerge_destroy(QXIMAGEMERGE* merge);

/** The options of a merge of two sources; see qxhdr2_setOptions. */
FOTOQUEL_API ZOLERROR qximagemerge_setOptions(QXIMAGEMERGE* merge, uint32_t blendMode, uint32_t matchedThreshold,
                                              uint32_t strength, uint32_t blur, uint32_t threshold);

/** The number of sources; ZOLERR_BAD_ARGUMENT (3) for NULL. */
FOTOQUEL_API uint32_t qximagemerge_getNrOfSource(const QXIMAGEMERGE* merge);

/** The table stays the caller's and must outlive the object.
 *  @return ZOLERR_FAILED for a table without a wellness slot. */
FOTOQUEL_API ZOLERROR qximagemerge_setWellnessIF(QXIMAGEMERGE* merge, const QXIMAGEMERGE_WELLNESSIF* table);

/** The number of finest levels in which the ghost mask decides; 5 at first. Unchecked. */
FOTOQUEL_API ZOLERROR qximagemerge_setExtendedOptions(QXIMAGEMERGE* merge, uint32_t textureLevels);

/** Adds a caller image in YUV420SP, YVU420SP or YUV420P with tight rows, read at every render.
 *  @return ZOLERR_STEP_COLORMODE for another mode; ZOLERR_BAD_SIZE for an odd side or one that differs from the first
 *          source's; ZOLERR_BAD_ARGUMENT for an image added before, or beyond the tenth source. */
FOTOQUEL_API ZOLERROR qximagemerge_addImage(QXIMAGEMERGE* merge, ZOLIMAGE* image);

/** Adds a copy of the session's current picture, with its sides rounded down to even. The session is left as it was.
 *  @return ZOLERR_BAD_SIZE for a size that differs from the first source's; ZOLERR_BAD_ARGUMENT for a session added
 *          before, or beyond the tenth source. */
FOTOQUEL_API ZOLERROR qximagemerge_addSession(QXIMAGEMERGE* merge, ORBA_SESSION* session);

/** The valid area, cropped to the first source's aspect.
 *  @return ZOLERR_WRONG_STATE with fewer than two sources; ZOLERR_BAD_SIZE when the sources share no area. */
FOTOQUEL_API ZOLERROR qximagemerge_getRenderSize(QXIMAGEMERGE* merge, UTIL_SIZE* size);

/** Renders the valid area, cropped to the image's aspect, scaled into `image` of any colour mode. An image of even
 *  sides in a YUV 4:2:0 mode receives the merge directly; any other is fitted from a planar merge of its size rounded
 *  down to even.
 *  @return ZOLERR_BAD_SIZE for a side of the image or of the sources under 16. */
FOTOQUEL_API ZOLERROR qximagemerge_generatePreview(QXIMAGEMERGE* merge, ZOLIMAGE* image);

/** Renders the top-left of the render size's area 1:1 into `image`, whose sides are even, from 16 up to the render
 *  size. With three or more sources the image may be one of them: they are all read before it is written.
 *  @return ZOLERR_BAD_SIZE for another size. */
FOTOQUEL_API ZOLERROR qximagemerge_renderToImage(QXIMAGEMERGE* merge, ZOLIMAGE* image);

/** Encodes the merge at render size as JPEG into `stream`. */
FOTOQUEL_API ZOLERROR qximagemerge_renderToStream(QXIMAGEMERGE* merge, QXSTREAM* stream);

FOTOQUEL_END_DECLS
