/** @file
 *  Decoding a JPEG from top to bottom, at 1/1, 1/2, 1/4 or 1/8 of its size, in bands for a scan processor.
 *
 *  Create a baseline or a progressive context and wrap it with zolseqdec_jpegCreate; prepare a progressive one; call
 *  the object's `decode` until its status is not ZOLSEQDEC_MORE; destroy both. The stream must be able to seek, and
 *  outlive the context. Bands always hold Y, Cb and Cr, also those of RGB and CMYK pictures. */
#pragma once

#include "fotoquel/jpeg/header.h"
#include "fotoquel/jpeg/input_stream.h"
#include "fotoquel/pixel/scan_processor.h"

FOTOQUEL_BEGIN_DECLS

typedef struct ZOLSEQDEC ZOLSEQDEC;
typedef struct ZOLJPEG_BASEDECODER ZOLJPEG_BASEDECODER;
typedef struct SEQDEC_JPEG_BASELINE SEQDEC_JPEG_BASELINE;
typedef struct SEQDEC_JPEG_PROGRESSIVE SEQDEC_JPEG_PROGRESSIVE;

typedef int32_t ZOLSEQDEC_STATUS;

enum {
  ZOLSEQDEC_STOPPED = 1, /**< The result says why. */
  ZOLSEQDEC_COMPLETE = 2,
  ZOLSEQDEC_MORE = 3
};

enum { ZOLSEQDEC_STATE_CREATED = 1 };

/** One step of decoding.
 *  @return ZOLERR_ENDED_EARLY when the data is cut short or corrupt, after the owner has completed the picture. */
typedef ZOLERROR ZOLSEQDEC_DECODE(ZOLSEQDEC* decoder, ZOLSEQDEC_STATUS* status);
typedef void ZOLSEQDEC_DESTROY(void* implementation);

typedef struct ZOLSEQDEC_IMAGEINFO {
  uint32_t width;
  uint32_t height;
  uint32_t reserved;
} ZOLSEQDEC_IMAGEINFO;

struct ZOLSEQDEC {
  void* implementation;
  ZOLSEQDEC_DESTROY* destroy; /**< NULL when the implementation stays the caller's. */
  ZOLSEQDEC_DECODE* decode;
  ZOLSCANPROC* owner;
  uint32_t bandBudget; /**< A progressive step delivers bands, at the price of the scale each, until this is spent. */
  uint32_t state;
  ZOLSEQDEC_IMAGEINFO info;
};

FOTOQUEL_API ZOLERROR zolseqdec_create(void* implementation, ZOLSEQDEC_DESTROY* destroy, ZOLSEQDEC_DECODE* decode,
                                       ZOLSCANPROC* owner, uint32_t bandBudget, ZOLSEQDEC** decoder);
FOTOQUEL_API void zolseqdec_destroy(ZOLSEQDEC* decoder);
FOTOQUEL_API ZOLERROR zolseqdec_getImageInfo(const ZOLSEQDEC* decoder, ZOLSEQDEC_IMAGEINFO* info);

/** Wraps the context, of the kind that `header` calls for, and sets it to the scale that the owner's `start` chooses.
 *  The context stays the caller's. `reserved` is not read.
 *  @return the owner's code; ZOLERR_UNSUPPORTED_FORMAT for a vertical sampling factor of 4 at full size. */
FOTOQUEL_API ZOLERROR zolseqdec_jpegCreate(ZOLSCANPROC* owner, void* context, const ZOLJPEG_HEADER* header,
                                           uint32_t bandBudget, uint32_t reserved, ZOLSEQDEC** decoder);

/** The same for some MCU rows, which begin `bitOffset` bits into the scan, at its start or behind a restart marker.
 *  The last band is delivered whole, so decode the slices of one picture from the top.
 *  @return ZOLERR_NOT_SUPPORTED for a progressive header. */
FOTOQUEL_API ZOLERROR zolseqdec_jpegCreate_slice(ZOLSCANPROC* owner, SEQDEC_JPEG_BASELINE* context,
                                                 const ZOLJPEG_HEADER* header, uint32_t bitOffset, uint32_t firstMcuRow,
                                                 uint32_t mcuRowCount, ZOLSEQDEC** decoder);

/** Wraps a copied or reinitialised context, which keeps the scale that it has whatever the owner chooses. */
FOTOQUEL_API ZOLERROR zolseqdec_create_fromReinited(ZOLSCANPROC* owner, SEQDEC_JPEG_BASELINE* context,
                                                    ZOLSEQDEC** decoder);

FOTOQUEL_API ZOLERROR zolseqdec_getJpegHeader(const ZOLSEQDEC* decoder, ZOLJPEG_HEADER** header);

/* Baseline pictures. */

/** Without a `header`, parses one from the stream's position. A given one must outlive the context.
 *  @return the parser's code; ZOLERR_NOT_SUPPORTED for a progressive picture; ZOLERR_UNSUPPORTED_FORMAT for more than
 *          16 blocks in an MCU. */
FOTOQUEL_API ZOLERROR seqdec_jpeg_baseline_create(QXSTREAM* stream, ZOLJPEG_HEADER* header,
                                                  SEQDEC_JPEG_BASELINE** context);
FOTOQUEL_API void seqdec_jpeg_baseline_destroy(SEQDEC_JPEG_BASELINE* context);

/** Makes the band for a scale of 1, 2, 4 or 8, and applies the settings. */
FOTOQUEL_API ZOLERROR seqdec_jpeg_baseline_set_scale(SEQDEC_JPEG_BASELINE* context, uint32_t scale);

/** Decodes the whole picture in one step. To decode it again, wrap the context again. */
FOTOQUEL_API ZOLSEQDEC_DECODE seqdec_jpeg_baseline_decode;

FOTOQUEL_API ZOLJPEG_BASEDECODER* seqdec_jpeg_baseline_getBase(SEQDEC_JPEG_BASELINE* context);
FOTOQUEL_API void seqdec_jpeg_baseline_getHeader(const SEQDEC_JPEG_BASELINE* context, ZOLJPEG_HEADER** header);

/** Decodes the blocks of one MCU into the band. Gives 1, or 0 when the data has run out. */
typedef int ZOLSEQDEC_MCUFUNCTION(SEQDEC_JPEG_BASELINE* context, const QXBITMAP* band, uint32_t blockCount);

enum { ZOLSEQDEC_SCALE_COUNT = 4 };

/* By log2 of the scale. The second table needs tags, with which it jumps over the blocks at 1/4 and 1/8. */
FOTOQUEL_API extern ZOLSEQDEC_MCUFUNCTION* const JPEG_mcuFunctions[ZOLSEQDEC_SCALE_COUNT];
FOTOQUEL_API extern ZOLSEQDEC_MCUFUNCTION* const IndexedJPEG_mcuFunctions[ZOLSEQDEC_SCALE_COUNT];

/** Takes effect when the scale is set. Tags are the coded lengths of the blocks, as korvex_index.h describes them. */
typedef struct ZOLSEQDEC_JPEGSETTINGS {
  uint32_t indexThreshold; /**< Kept for the caller's voskel_compressKorvexIndex. */
  uint32_t recordTags;     /**< Cleared for a picture whose index could not be compressed. */
  UTIL_BUFFER tags;        /**< The caller's, from the first block decoded on. With them nothing is recorded. */
  UTIL_BUFFER recorded;    /**< Set by the decoder: the tags recorded so far, its own until the scale is set again. */
  ZOLSEQDEC_MCUFUNCTION* const* mcuFunctions; /**< The table, or an entry, may be NULL for the default. */
} ZOLSEQDEC_JPEGSETTINGS;

/** @return ZOLERR_BAD_ARGUMENT for a progressive decoder. */
FOTOQUEL_API ZOLERROR zolseqdec_getJpegSettings(const ZOLSEQDEC* decoder, ZOLSEQDEC_JPEGSETTINGS** settings);

/** Lets decoding start at an MCU row that begins `bitOffset` bits into the scan. Set the scale first. */
FOTOQUEL_API ZOLERROR seqdec_jpeg_baseline_seek(SEQDEC_JPEG_BASELINE* context, uint32_t mcuRow, uint32_t bitOffset);

/** A context without a scale that reads another stream with the header and tables of `context`, which must outlive it.
 */
FOTOQUEL_API ZOLERROR seqdec_jpeg_baseline_dup(const SEQDEC_JPEG_BASELINE* context, QXSTREAM* stream,
                                               SEQDEC_JPEG_BASELINE** copy);
FOTOQUEL_API void seqdec_jpeg_baseline_destroy_dup(SEQDEC_JPEG_BASELINE* copy);

/** Turns to the picture at the stream's position, keeping scale and tables; the picture need not bring any.
 *  After a failure the context decodes nothing until a later call succeeds.
 *  @return ZOLERR_UNSUPPORTED_FORMAT when it is progressive or sampled differently, or the parser's code. */
FOTOQUEL_API ZOLERROR seqdec_jpeg_baseline_reinit(SEQDEC_JPEG_BASELINE* context, QXSTREAM* stream);

/* Moving a reader through the scan without producing samples. The context's DC predictors follow. */

/** Passes over MCUs that have no restart marker between them.
 *  @return ZOLERR_CORRUPT_DATA when the data ends first. */
FOTOQUEL_API ZOLERROR zoljpeg_search(INPUTSTREAM* reader, QXSTREAM* stream, SEQDEC_JPEG_BASELINE* context,
                                     uint32_t mcuCount);

/** Moves behind the next `count` restart markers.
 *  @return ZOLERR_NOT_ALLOWED when the data ends first. */
FOTOQUEL_API ZOLERROR searchRestartMarkers(INPUTSTREAM* reader, QXSTREAM* stream, SEQDEC_JPEG_BASELINE* context,
                                           int32_t count);

/** Ends where decoding `count` MCUs from `currentMcu` on would, restart markers included. */
FOTOQUEL_API ZOLERROR seqdec_jpeg_baseline_skipMCUs(uint32_t currentMcu, uint32_t count, SEQDEC_JPEG_BASELINE* context,
                                                    INPUTSTREAM* reader, QXSTREAM* stream);

/* Progressive pictures. Their coded data is held in memory, and the coefficients of one MCU row. */

/** Parses a header of the context's own, from where the parse of `header` began. */
FOTOQUEL_API ZOLERROR seqdec_jpeg_progressive_create(QXSTREAM* stream, const ZOLJPEG_HEADER* header,
                                                     SEQDEC_JPEG_PROGRESSIVE** context);
FOTOQUEL_API void seqdec_jpeg_progressive_destroy(SEQDEC_JPEG_PROGRESSIVE* context);

/** Reads all scans; repeat it after ZOLERR_NEED_MORE_DATA. A file that is cut short or damaged after its first scan
 *  header prepares with what it has. `checksum` may be NULL, and is left as it is. */
FOTOQUEL_API ZOLERROR seqdec_jpeg_progressive_prepare(SEQDEC_JPEG_PROGRESSIVE* context, uint32_t* checksum);

/** Decodes the bands of one budget. The owner's `end` is called after the last; a further call starts over. A file
 *  that is cut short is drawn from the scans that it has, and ends with ZOLERR_ENDED_EARLY. */
FOTOQUEL_API ZOLSEQDEC_DECODE seqdec_jpeg_progressive_decode;

FOTOQUEL_API ZOLERROR seqdec_jpeg_progressive_getHeader(const ZOLSEQDEC* decoder, ZOLJPEG_HEADER** header);

FOTOQUEL_END_DECLS
