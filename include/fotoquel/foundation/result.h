/** @file
 *  Result codes. */
#pragma once

#include "fotoquel/foundation/api.h"

FOTOQUEL_BEGIN_DECLS

/** The outcome of an operation. Negative values are successes; errors are (group << 8) | index.
 *
 *  Any function that returns one may give ZOLERR_BAD_ARGUMENT for a NULL or out-of-range argument, and any that
 *  allocates may give ZOLERR_NO_MEMORY. Its comment names only the codes beyond these two. */
typedef int32_t ZOLERROR;

enum {
  ZOLERR_OK = -255,
  ZOLERR_FINISHED = -254, /**< A success: the iteration has no further step. */

  ZOLERR_BAD_ARGUMENT = 3,
  ZOLERR_NOT_SUPPORTED = 4, /**< The object or the platform does not provide the operation. */
  ZOLERR_FAILED = 5,
  ZOLERR_NO_MEMORY = 6,
  ZOLERR_NOT_FOUND = 7,
  ZOLERR_WRONG_STATE = 8,  /**< Not now: a request, a lock, an effect or a render is open, or none is. */
  ZOLERR_DOES_NOT_FIT = 9, /**< Data is too large for the segment or block that must hold it. */
  ZOLERR_EMPTY_AREA = 11,  /**< A viewport or a scale of zero width or height. */
  ZOLERR_NOT_ALLOWED = 12,
  ZOLERR_BAD_SIZE = 14, /**< A size, or a variant of a format, that cannot be handled. */
  ZOLERR_UNSUPPORTED_FORMAT = 15,
  ZOLERR_CORRUPT_DATA = 16,
  ZOLERR_BAD_COLORMODE = 17, /**< An invalid colour mode, or a conversion that does not exist. */
  ZOLERR_ENDED_EARLY = 18,   /**< The image data stops before the picture is complete. */
  ZOLERR_MISSING_SLOT = 19,  /**< An interface table lacks a mandatory operation. */

  ZOLERR_NO_COMMON_COLORMODE = 260, /**< No working colour mode suits every filter of a graph. */

  ZOLERR_HEADER_NOT_PARSED = 514,

  ZOLERR_JPEG_NO_SOI = 769,
  ZOLERR_JPEG_COMPONENT_COUNT = 770,
  ZOLERR_JPEG_SIZE_UNKNOWN = 773, /**< The walk over the segments did not find the stream's size. */
  ZOLERR_JPEG_TRUNCATED = 774,
  ZOLERR_JPEG_BAD_SEGMENT = 775,
  ZOLERR_JPEG_BAD_SCAN_HEADER = 776,
  ZOLERR_JPEG_HUFFMAN_TABLES = 777, /**< The Huffman tables cannot be completed. */

  ZOLERR_NEED_MORE_DATA = 1537, /**< Supply more data, then repeat the same call. */
  ZOLERR_CANNOT_SEEK_BACK = 1538,
  ZOLERR_END_OF_STREAM = 1539,
  ZOLERR_ALREADY_LOCKED = 1540,
  ZOLERR_LOCK_WITHOUT_REQUEST = 1541,
  ZOLERR_NO_SPACE = 1542, /**< A write does not fit, or the previous chunk is not consumed yet. */
  ZOLERR_REQUEST_SIZE_DIFFERS = 1543,

  ZOLERR_STEP_COLORMODE = 2049, /**< A processing step does not take this colour mode. */

  ZOLERR_FILE_OPEN = 2305,
  ZOLERR_FILE_READ = 2307,
  ZOLERR_FILE_WRITE = 2308,
  ZOLERR_FILE_REMOVE = 2309,
  ZOLERR_FILE_SEEK = 2310,
  ZOLERR_FILE_FLUSH = 2312
};

/** Whether `result` is an error, be it one of the above or not. */
#define ZOL_FAILED(result) ((result) >= 0)

FOTOQUEL_END_DECLS
