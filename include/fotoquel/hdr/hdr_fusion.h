/** @file
 *  Fusing two or more exposures of one scene into one picture.
 *
 *      qxhdr2_create(&hdr);
 *      qxhdr2_setExtendedOptions(hdr, 5, QXHDR2_LIGHT_LINEAR);   // optional
 *      qxhdr2_addLDRImage(hdr, dark);                            // at least two, all of one size
 *      qxhdr2_addLDRImage(hdr, middle);
 *      qxhdr2_addLDRImage(hdr, bright);
 *      qxhdr2_getRenderSize(hdr, &size);
 *      qxhdr2_generatePreview(hdr, preview);                     // any of the three renders, in any order
 *      qxhdr2_renderToImage(hdr, full);
 *      qxhdr2_destroy(hdr);
 *
 *  The exposures are registered against the first one once, at the first render or size query, and the picture is
 *  the area that all of them cover. Images and sessions handed in stay the caller's and must outlive the object. */
#pragma once

#include "fotoquel/foundation/geometry.h"
#include "fotoquel/foundation/image.h"
#include "fotoquel/foundation/stream.h"
#include "fotoquel/session/session.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXHDR2 QXHDR2;

/** How the three-exposure fusion weighs a pixel: by its own luma in each exposure, or by the middle exposure's. */
typedef enum QXHDR2_LIGHTMODEL { QXHDR2_LIGHT_LINEAR = 0, QXHDR2_LIGHT_UNLINEAR = 1 } QXHDR2_LIGHTMODEL;

FOTOQUEL_API ZOLERROR qxhdr2_create(QXHDR2** out);
FOTOQUEL_API void qxhdr2_destroy(QXHDR2* hdr);

/** Steers the fusion of exactly two exposures.
 *  @param blendMode 0 weighs by the wellness table, 1 and 2 blend where both exposures pass a luma threshold, 1 band
 *         by band and 2 pixel by pixel.
 *  @param matchedThreshold 1 matches the second exposure's threshold to the first one's by their histograms.
 *  @param strength the share of the second exposure inside the threshold mask, 0 to 100 percent.
 *  @param blur 0, or a power of two up to 128: the mask's blur radius at full size.
 *  @param threshold the first exposure's luma threshold, 0 to 255. */
FOTOQUEL_API ZOLERROR qxhdr2_setOptions(QXHDR2* hdr, uint32_t blendMode, uint32_t matchedThreshold, uint32_t strength,
                                        uint32_t blur, uint32_t threshold);

/** @param textureLevels 1 to 9: the number of finest levels in which one exposure is chosen per pixel, so that what
 *         moved between the exposures comes from one of them. */
FOTOQUEL_API ZOLERROR qxhdr2_setExtendedOptions(QXHDR2* hdr, uint32_t textureLevels, uint32_t lightModel);

/** Adds a caller image in YUV 4:2:0, planar or semi-planar, of even sides and tight rows. It is read at every render.
 *  @return ZOLERR_STEP_COLORMODE for another layout, ZOLERR_BAD_SIZE for an odd side or a size that differs from the
 *          first exposure's, ZOLERR_BAD_ARGUMENT for an image added before or beyond the tenth exposure. */
FOTOQUEL_API ZOLERROR qxhdr2_addLDRImage(QXHDR2* hdr, ZOLIMAGE* image);

/** Adds a copy of the session's current picture, its sides rounded down to even. The session is left as it was. */
FOTOQUEL_API ZOLERROR qxhdr2_addLDRSession(QXHDR2* hdr, ORBA_SESSION* session);

/** The largest full render: the covered area cropped to the first exposure's aspect ratio.
 *  @return ZOLERR_WRONG_STATE with fewer than two exposures. */
FOTOQUEL_API ZOLERROR qxhdr2_getRenderSize(QXHDR2* hdr, UTIL_SIZE* size);

/** Renders the top-left of the covered area 1:1 into `image`, of even sides from 16 up to the render size. Three
 *  exposures are fused with the weights of the light model, two through the options of qxhdr2_setOptions; once a
 *  render of fewer than three has succeeded, the two-exposure weighting stays until qxhdr2_setExtendedOptions. A
 *  render that fails leaves the weighting as it was.
 *  The image may be one of three exposures.
 *  @return ZOLERR_BAD_SIZE for another size; ZOLERR_NOT_SUPPORTED for more than three exposures under the light
 *          models; ZOLERR_BAD_ARGUMENT when the three exposures have one median luma. */
FOTOQUEL_API ZOLERROR qxhdr2_renderToImage(QXHDR2* hdr, ZOLIMAGE* image);

/** Encodes the whole render as JPEG into `stream`. */
FOTOQUEL_API ZOLERROR qxhdr2_renderToStream(QXHDR2* hdr, QXSTREAM* stream);

/** Renders the covered area, cropped to the image's aspect ratio, scaled into `image` of any size and colour mode.
 *  @return ZOLERR_BAD_SIZE for a side under 16. */
FOTOQUEL_API ZOLERROR qxhdr2_generatePreview(QXHDR2* hdr, ZOLIMAGE* image);

FOTOQUEL_END_DECLS
