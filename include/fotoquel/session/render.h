/** @file
 *  Rendering a session's picture, with its effects, as JPEG or as pixels.
 *
 *  With a NULL `iterator` a call renders to the end. Otherwise it only begins: step the iterator (iterator.h) and
 *  destroy it, which closes the output. A step after an abort gives ZOLERR_WRONG_STATE, and one after a failed block
 *  the same error again. A source that is cut short renders with success; see orba_getSourceRenderResult. */
#pragma once

#include "fotoquel/codec/encoder.h"
#include "fotoquel/foundation/iterator.h"
#include "fotoquel/session/session.h"

FOTOQUEL_BEGIN_DECLS

/** Renders, screens and crops are at most ZOLIMAGE_MAX_SIDE pixels a side, the size of the largest picture. */
enum { ORBA_MAX_OUTPUT_SIDE = ZOLIMAGE_MAX_SIDE };

typedef uint32_t ORBA_OUTPUTOPTION;

enum {
  ORBA_OUTPUT_FIT = 0,    /**< Keeps the aspect, and centres the picture on the background colour. */
  ORBA_OUTPUT_STRETCH = 1 /**< Fills the output. */
};

/* As a JPEG of the given size; `format` must be ORBA_IMAGEFORMAT_JPEG. Into a caller's file handle, buffer, stream or
 * encoder, a failure or an abort leaves what was written so far.
 * Each gives ZOLERR_NOT_ALLOWED for the file or buffer that the session reads, and passes on the stream's errors. */

/** Replaces the file at `path` whole or not at all. The JPEG is written into a new file beside it, under a hidden
 *  name of its own, which takes the name `path` at the step that writes the end of the picture; until then a file
 *  already there stays as it was, and a render that fails, is aborted or whose iterator is destroyed before its end
 *  removes the new file. A symbolic link keeps leading to the file it names, which keeps its permissions. A path
 *  that names no regular file, such as a device, is written in place. The new file is not synced to the disk.
 *  @return ZOLERR_FILE_OPEN when the folder takes no new file or the name cannot be given to it, ZOLERR_FILE_WRITE
 *  when the file cannot be written out. */
FOTOQUEL_API ZOLERROR orba_renderToFile(ORBA_SESSION* session, const char* path, int32_t width, int32_t height,
                                        ORBA_OUTPUTOPTION option, ORBA_IMAGEFORMAT format, ZOLITERATOR** iterator);
FOTOQUEL_API ZOLERROR orba_renderToFileHandle(ORBA_SESSION* session, OSLFILE* file, int32_t width, int32_t height,
                                              ORBA_OUTPUTOPTION option, ORBA_IMAGEFORMAT format,
                                              ZOLITERATOR** iterator);

/** The buffer's data is NULL or comes from oslmem, as it is replaced to grow, up to `maximumSize` bytes (0: no limit).
 *  Its size becomes the length of the JPEG when the iterator is aborted or destroyed.
 *  @return ZOLERR_NO_SPACE unless a few kilobytes more than the JPEG fit. */
FOTOQUEL_API ZOLERROR orba_renderToBuffer(ORBA_SESSION* session, UTIL_BUFFER* buffer, uint32_t maximumSize,
                                          int32_t width, int32_t height, ORBA_OUTPUTOPTION option,
                                          ORBA_IMAGEFORMAT format, ZOLITERATOR** iterator);
FOTOQUEL_API ZOLERROR orba_render(ORBA_SESSION* session, QXSTREAM* stream, int32_t width, int32_t height,
                                  ORBA_OUTPUTOPTION option, ORBA_IMAGEFORMAT format, ZOLITERATOR** iterator);

/** Through an encoder of the caller's, to which the settings below do not apply. */
FOTOQUEL_API ZOLERROR orba_renderToEncoder(ORBA_SESSION* session, QXENCODER* encoder, int32_t width, int32_t height,
                                           ORBA_OUTPUTOPTION option, ZOLITERATOR** iterator);

/** Above 0 and up to 1; 0.9 at first. */
FOTOQUEL_API ZOLERROR orba_setJpegQuality(ORBA_SESSION* session, float quality);

/* Metadata for the JPEGs to come; the source's own is not carried over. The bytes are copied, and NULL clears them. */

/** The payload of an APP1 segment, of at most 65533 bytes, that begins with the XMP namespace. */
FOTOQUEL_API ZOLERROR orba_addXmpDataFromBuffer(ORBA_SESSION* session, const UTIL_BUFFER* xmp);

/** Complete application segments, written as they stand. */
FOTOQUEL_API ZOLERROR orba_addAppBlocksToJpegHeaderFromBuffer(ORBA_SESSION* session, const UTIL_BUFFER* segments);

/* As pixels, at the target's size. Pixels must be aligned to 4 bytes, and sub-sampled modes need even sizes. A target
 * whose memory holds what the session reads, the pixels of its raw image or bitmap or the file of its buffer, gives
 * ZOLERR_NOT_ALLOWED. */

/** An image without a buffer is given one. The dithering colour modes choose their dither. */
FOTOQUEL_API ZOLERROR orba_renderAsRawToBuffer(ORBA_SESSION* session, ZOLIMAGE* image, ORBA_OUTPUTOPTION option,
                                               ZOLITERATOR** iterator);

/** How orba_renderToBitmap dithers the 5-6-5 modes. */
enum { ORBA_OUTPUT_ERROR_DIFFUSION = 0x2, ORBA_OUTPUT_ORDERED_DITHER = 0x4 };

/** `options` is an ORBA_OUTPUTOPTION, to which a dither may be added. */
FOTOQUEL_API ZOLERROR orba_renderToBitmap(ORBA_SESSION* session, const QXBITMAP* bitmap, uint32_t options);

/** What the source met during the last render: ZOLERR_OK, or ZOLERR_ENDED_EARLY and the like for a partial picture. */
FOTOQUEL_API ZOLERROR orba_getSourceRenderResult(ORBA_SESSION* session);

FOTOQUEL_END_DECLS
