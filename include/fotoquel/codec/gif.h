/** @file
 *  The GIF decoder. It lists the frames in one pass, and seeks back to decompress any of them into palette indices.
 *  Composing frames into a picture is the work of the region decoder; see qxgif_setFrame. */
#pragma once

#include "fotoquel/foundation/color_mode.h"
#include "fotoquel/foundation/resumable.h"
#include "fotoquel/foundation/stream.h"

FOTOQUEL_BEGIN_DECLS

typedef struct ZOLGIF_DECODER ZOLGIF_DECODER;

/** What becomes of a frame before the next is drawn. Files may hold the undefined values up to 7. */
enum {
  ZOLGIF_DISPOSAL_UNSPECIFIED = 0,
  ZOLGIF_DISPOSAL_KEEP = 1,
  ZOLGIF_DISPOSAL_BACKGROUND = 2,
  ZOLGIF_DISPOSAL_PREVIOUS = 3
};

enum { ZOLGIF_COLOR_MAP_BYTES = 768, ZOLGIF_NO_TRANSPARENCY = -1 };

/** Looks at the next 3 bytes without consuming them. */
FOTOQUEL_API ZOLERROR zolgif_checkIfGif(QXSTREAM* stream, int* isGif);

/** Reads the whole file, or as much as there is. Resumable. The stream stays the caller's.
 *  @return ZOLERR_UNSUPPORTED_FORMAT for another version than 87a and 89a; ZOLERR_CORRUPT_DATA for an unknown
 *          extension; ZOLERR_DOES_NOT_FIT for a file without a frame; ZOLERR_BAD_SIZE for a screen, as frames leave
 *          it, of a side above ZOLIMAGE_MAX_SIDE. */
FOTOQUEL_API ZOLERROR zolgif_createDecoder(ZOLCRT* crt, QXSTREAM* stream, ZOLGIF_DECODER** decoder);
FOTOQUEL_API void zolgif_destroyDecoder(ZOLGIF_DECODER* decoder);

FOTOQUEL_API uint32_t zolgif_getNumberOfFrames(const ZOLGIF_DECODER* decoder);

/* The logical screen. It grows, to less than 1024 pixels, to hold a frame; beyond that the frame is made to fit. */
FOTOQUEL_API int32_t zolgif_getGlobalImageWidth(const ZOLGIF_DECODER* decoder);
FOTOQUEL_API int32_t zolgif_getGlobalImageHeight(const ZOLGIF_DECODER* decoder);
FOTOQUEL_API void zolgif_getGlobalImageViewport(const ZOLGIF_DECODER* decoder, UTIL_RECT* rect);
FOTOQUEL_API uint8_t zolgif_getBackgroundColorIndex(const ZOLGIF_DECODER* decoder);

/** The bits of an index into the global colour table. */
FOTOQUEL_API uint32_t zolgif_getDecoderBpp(const ZOLGIF_DECODER* decoder);

/* Delays are in hundredths of a second. A frame without one leaves `delay` as it was, and adds 0 to the total. */
FOTOQUEL_API ZOLERROR zolgif_getImageDelayTime(const ZOLGIF_DECODER* decoder, uint32_t frame, uint32_t* delay);
FOTOQUEL_API ZOLERROR zolgif_getTotalDelayTime(const ZOLGIF_DECODER* decoder, uint32_t* total);

/* From here on, `frame` must be below the number of frames. */

FOTOQUEL_API void zolgif_getFrameViewport(const ZOLGIF_DECODER* decoder, uint32_t frame, UTIL_RECT* rect);
FOTOQUEL_API int32_t zolgif_getFrameWidth(const ZOLGIF_DECODER* decoder, uint32_t frame);
FOTOQUEL_API int32_t zolgif_getFrameHeight(const ZOLGIF_DECODER* decoder, uint32_t frame);

/** 1 when the frame is interlaced. */
FOTOQUEL_API int zolgif_getImageType(const ZOLGIF_DECODER* decoder, uint32_t frame);

/** ZOLGIF_COLOR_MAP_BYTES of R, G, B triplets: the frame's own table, or else the global one. */
FOTOQUEL_API const uint8_t* zolgif_getColorMap(const ZOLGIF_DECODER* decoder, uint32_t frame);
FOTOQUEL_API UTIL_COLORMODE zolgif_getColorMode(const ZOLGIF_DECODER* decoder, uint32_t frame);

/** COLOR256, or ARGB8888 for all frames when indices cannot hold the composed picture. */
FOTOQUEL_API UTIL_COLORMODE zolgif_getInternalColorMode(const ZOLGIF_DECODER* decoder, uint32_t frame);

/** ZOLGIF_DISPOSAL_UNSPECIFIED only for a frame without graphic control. */
FOTOQUEL_API uint32_t zolgif_getDisposalMethod(const ZOLGIF_DECODER* decoder, uint32_t frame);

/** An index, or ZOLGIF_NO_TRANSPARENCY. */
FOTOQUEL_API int32_t zolgif_getTransparencyIndex(const ZOLGIF_DECODER* decoder, uint32_t frame);

/** Goes to the frame's data. Resumable.
 *  @return ZOLERR_CANNOT_SEEK_BACK; ZOLERR_DOES_NOT_FIT for a code size of 12 or more. */
FOTOQUEL_API ZOLERROR zolgif_startLzwDecoding(ZOLCRT* crt, ZOLGIF_DECODER* decoder, uint32_t frame);

/** Decompresses that frame into `remaining` pixels of the internal colour mode, an index in the first byte of each,
 *  and lowers `remaining` by the pixels decoded. The others become 0. A string that reaches past the last pixel fills
 *  the frame with its start. Resumable.
 *  @return ZOLERR_DOES_NOT_FIT for a bad code; ZOLERR_CORRUPT_DATA for a code after the last pixel;
 *          ZOLERR_END_OF_STREAM. */
FOTOQUEL_API ZOLERROR zolgif_lzwDecode(ZOLCRT* crt, ZOLGIF_DECODER* decoder, uint8_t* dest, uint32_t* remaining);

/** Puts the rows of a decoded, interlaced frame in their order. */
FOTOQUEL_API ZOLERROR zolgif_deinterlaceImage(const ZOLGIF_DECODER* decoder, uint32_t frame, uint8_t* pixels);

/* The parts that a decoder makes and destroys by itself. */

typedef struct ZOLGIF_HEADER ZOLGIF_HEADER;
typedef struct ZOLGIF_IMAGE ZOLGIF_IMAGE;
typedef struct ZOLGIF_LZW ZOLGIF_LZW;

FOTOQUEL_API void zolgif_destroyHeader(ZOLGIF_HEADER* header);
FOTOQUEL_API void zolgif_destroyImage(ZOLGIF_IMAGE* frame);

/** A string table of `capacity` entries. */
FOTOQUEL_API ZOLERROR zolgif_createLzw(uint32_t capacity, ZOLGIF_LZW** lzw);
FOTOQUEL_API void zolgif_destroyLzw(ZOLGIF_LZW* lzw);

/** Forgets all strings but the single pixels.
 *  @return ZOLERR_CORRUPT_DATA when even those do not fit. */
FOTOQUEL_API ZOLERROR zolgif_resetLzwTables(ZOLGIF_LZW* lzw);

FOTOQUEL_END_DECLS
