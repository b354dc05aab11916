/** @file
 *  Editing sessions: a picture, the effects applied to it, and their undo steps.
 *
 *      orba_getImageTypeFromHdrFile(path, &format);                              // formats.h
 *      orba_newSessionWithFile(path, format, &session);
 *      orba_beginBrightness(session);                                            // effects.h
 *      orba_setBrightness(session, 0.2f);
 *      orba_endBrightness(session);
 *      orba_getCurrentImageSize(session, &size);
 *      orba_renderToFile(session, out, size.width, size.height, ORBA_OUTPUT_FIT, // render.h
 *                        ORBA_IMAGEFORMAT_JPEG, NULL);
 *      orba_destroySession(session);
 *
 *  Nothing is computed until a render asks for pixels. While a render's iterator has steps left, every call that
 *  would change or measure the picture gives ZOLERR_WRONG_STATE. Whatever the caller hands in as a source stays the
 *  caller's, and must outlive the session or the next change of source. */
#pragma once

#include "fotoquel/codec/decoder.h"
#include "fotoquel/foundation/bitmap.h"
#include "fotoquel/foundation/file.h"

FOTOQUEL_BEGIN_DECLS

typedef struct ORBA_SESSION ORBA_SESSION;

/** A colour whose bytes in memory are A, R, G, B. */
typedef uint32_t ORBA_COLOR;
#define ORBA_ARGB(a, r, g, b) ((ORBA_COLOR)(a) | (ORBA_COLOR)(r) << 8 | (ORBA_COLOR)(g) << 16 | (ORBA_COLOR)(b) << 24)

/* Opening an encoded picture. Only its header is read.
 * Each gives ZOLERR_BAD_SIZE for a picture of more than ZOLIMAGE_MAX_SIDE pixels a side (image.h),
 * ZOLERR_UNSUPPORTED_FORMAT for a format without a decoder, and the decoder's code when the data is not of that
 * format. */

/** Reads the file through a buffered stream as the session renders, so the file stays open until the session is
 *  destroyed. A file that another program cuts meanwhile makes the next render end early, with success and
 *  ZOLERR_ENDED_EARLY from orba_getSourceRenderResult, never a crash; one that it rewrites may show the new bytes.
 *  @return ZOLERR_FILE_OPEN */
FOTOQUEL_API ZOLERROR orba_newSessionWithFile(const char* path, ORBA_IMAGEFORMAT format, ORBA_SESSION** session);

/** Reads from the file's position on. */
FOTOQUEL_API ZOLERROR orba_newSessionWithFileHandle(OSLFILE* file, ORBA_IMAGEFORMAT format, ORBA_SESSION** session);
FOTOQUEL_API ZOLERROR orba_newSessionWithBuffer(UTIL_BUFFER* buffer, ORBA_IMAGEFORMAT format, ORBA_SESSION** session);
FOTOQUEL_API ZOLERROR orba_createSession(QXSTREAM* stream, ORBA_IMAGEFORMAT format, ORBA_SESSION** session);
FOTOQUEL_API ZOLERROR orba_createSessionFromDecoder(QXDECODER* decoder, ORBA_SESSION** session);

/* Opening pixels. They are read at each render, not copied, and must be aligned to 4 bytes; sub-sampled modes need
 * even sizes. Palette modes and most modes with more than 8 bits a channel are refused. */

FOTOQUEL_API ZOLERROR orba_newSessionWithRaw(const ZOLIMAGE* image, ORBA_SESSION** session);
FOTOQUEL_API ZOLERROR orba_newSessionWithBitmap(const QXBITMAP* bitmap, ORBA_SESSION** session);

/** An opaque picture of one colour, of 1 to ZOLIMAGE_MAX_SIDE pixels a side; bitmaps too must keep to that. */
FOTOQUEL_API ZOLERROR orba_newSessionWithColor(ORBA_COLOR color, int32_t width, int32_t height, ORBA_SESSION** session);

/** Aborts a render under way. The session's iterators and screens can then only be destroyed. */
FOTOQUEL_API void orba_destroySession(ORBA_SESSION* session);

/* Replacing the picture, with the same arguments and codes. Effects stay; after a failure so does the old picture. */

FOTOQUEL_API ZOLERROR orba_setSourceImageFile(ORBA_SESSION* session, const char* path, ORBA_IMAGEFORMAT format);
FOTOQUEL_API ZOLERROR orba_setSourceImageBuffer(ORBA_SESSION* session, UTIL_BUFFER* buffer, ORBA_IMAGEFORMAT format);
FOTOQUEL_API ZOLERROR orba_setSourceImage(ORBA_SESSION* session, QXSTREAM* stream, ORBA_IMAGEFORMAT format);
FOTOQUEL_API ZOLERROR orba_setSourceDecoder(ORBA_SESSION* session, QXDECODER* decoder);
FOTOQUEL_API ZOLERROR orba_setSourceImageRaw(ORBA_SESSION* session, const ZOLIMAGE* image);
FOTOQUEL_API ZOLERROR orba_setSourceImageBitmap(ORBA_SESSION* session, const QXBITMAP* bitmap);
FOTOQUEL_API ZOLERROR orba_setSourceColor(ORBA_SESSION* session, ORBA_COLOR color, int32_t width, int32_t height);

/** Speeds up the first render of a JPEG with a stream of its Korvex tags.
 *  @return ZOLERR_BAD_SIZE when the source is no JPEG. */
FOTOQUEL_API ZOLERROR orba_setSourceImageIndex(ORBA_SESSION* session, QXSTREAM* tags);

/** Shows another frame of an animation; `delay` receives its time in hundredths of a second. */
FOTOQUEL_API ZOLERROR orba_setGifFrame(ORBA_SESSION* session, uint32_t frame, uint32_t* delay);

/* The size before all effects, and after them. */
FOTOQUEL_API ZOLERROR orba_getSourceImageSize(ORBA_SESSION* session, UTIL_SIZE* size);
FOTOQUEL_API ZOLERROR orba_getCurrentImageSize(ORBA_SESSION* session, UTIL_SIZE* size);

/** What fills the margins of a fitted picture, and whatever a crop takes from outside it. Transparent black at first.
 */
FOTOQUEL_API ZOLERROR orba_setBackgroundColor(ORBA_SESSION* session, ORBA_COLOR color);

/** Whether the translucent pixels of a decoded picture are blended over the background, as they are at first. */
FOTOQUEL_API ZOLERROR orba_blendBackgroundColor(ORBA_SESSION* session, int enable);

enum {
  ORBA_EVENT_SOURCE_CHANGED = 1, /**< The caller changed the pixels of a raw source. */
  ORBA_EVENT_EFFECT_CHANGED = 2  /**< The newest effect changed behind the session's back. */
};

/** Makes the next render start afresh. */
FOTOQUEL_API ZOLERROR orba_signalSessionEvent(ORBA_SESSION* session, int32_t event);

FOTOQUEL_END_DECLS
