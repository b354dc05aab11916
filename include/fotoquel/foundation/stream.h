/** @file
 *  Byte streams, through which every codec reads and writes.
 *
 *  To read: request a number of bytes, lock them, use them in place, and release the lock saying how many were
 *  consumed; the rest is delivered again. To write: lock a window, fill it, respond with the count, release.
 *
 *  Calls without a result record their failure in the stream. That sticky error is returned by the calls that
 *  follow, until the next request or qxstream_abort. */
#pragma once

#include "fotoquel/foundation/buffer.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXSTREAM QXSTREAM;

/** What a kind of stream provides. The three read slots go together, as do the four write slots, and one group
 *  must be there. Skip, tell and getRemainingChunkSize are mandatory; the rest may be NULL. */
typedef struct QXSTREAM_OPS {
  /** Notes the size of the next read lock. */
  ZOLERROR (*readRequest)(void* impl, uint32_t size);
  /** Delivers the requested bytes and moves past them; fewer with ZOLERR_END_OF_STREAM or ZOLERR_NEED_MORE_DATA. */
  ZOLERROR (*readLock)(void* impl, const uint8_t** data, uint32_t* length);
  /** Moves back over the bytes of the last lock beyond the first `used`. */
  void (*readRelease)(void* impl, uint32_t used);
  ZOLERROR (*skip)(void* impl, uint32_t count);
  ZOLERROR (*seek)(void* impl, uint32_t position);
  ZOLERROR (*tell)(void* impl, uint32_t* position);
  /** Offers a window of up to `size` bytes at the write position. */
  ZOLERROR (*writeLock)(void* impl, uint32_t size, uint8_t** window, uint32_t* length);
  void (*writeRespond)(void* impl, uint32_t written);
  ZOLERROR (*writeRelease)(void* impl);
  ZOLERROR (*writeFlush)(void* impl);
  void (*destroy)(void* impl);
  /** How many bytes the next lock can serve without copying. */
  ZOLERROR (*getRemainingChunkSize)(void* impl, uint32_t* count);
  ZOLERROR (*clone)(void* impl, QXSTREAM** clone);
  uint32_t (*fillBuffer)(void* impl, UTIL_BUFFER* buffer);
} QXSTREAM_OPS;

enum { QXSTREAM_LITTLE_ENDIAN = 1, QXSTREAM_BIG_ENDIAN = 2 };

/** A stream of the caller's own kind. The table is copied; on failure `impl` stays the caller's. */
FOTOQUEL_API ZOLERROR qxstream_create(const QXSTREAM_OPS* ops, void* impl, QXSTREAM** stream);

/** Does not flush. */
FOTOQUEL_API void qxstream_destroy(QXSTREAM* stream);

/** An independent stream over the same data, at its start.
 *  @return ZOLERR_NOT_SUPPORTED for a kind that cannot be cloned. */
FOTOQUEL_API ZOLERROR qxstream_clone(QXSTREAM* stream, QXSTREAM** clone);

/** The `impl` given at creation. */
FOTOQUEL_API void* qxstream_getContext(const QXSTREAM* stream);

/* One word that the stream keeps for its owner. */
FOTOQUEL_API ZOLERROR qxstream_auxData(const QXSTREAM* stream, uintptr_t* value);
FOTOQUEL_API ZOLERROR qxstream_setAuxData(QXSTREAM* stream, uintptr_t value);

/** Drops the open request, the read lock (consuming nothing) and the sticky error. */
FOTOQUEL_API void qxstream_abort(QXSTREAM* stream);

/* Reading. A stream that cannot be read answers ZOLERR_NOT_ALLOWED. */

/** Repeating an open request is harmless; changing its size records ZOLERR_REQUEST_SIZE_DIFFERS. */
FOTOQUEL_API void qxstream_readRequest(QXSTREAM* stream, uint32_t size);

/** Delivers the requested bytes, valid until the release.
 *  @return ZOLERR_END_OF_STREAM with a shorter, even empty, lock that must still be released; or
 *          ZOLERR_NEED_MORE_DATA with no lock and the request still open. */
FOTOQUEL_API ZOLERROR qxstream_readLock(QXSTREAM* stream, const uint8_t** data, uint32_t* length);
FOTOQUEL_API void qxstream_readRelease(QXSTREAM* stream, uint32_t used);

/** Copies `count` bytes, or those that remain with ZOLERR_END_OF_STREAM. When none remain the stream is left locked. */
FOTOQUEL_API ZOLERROR qxstream_readBytes(QXSTREAM* stream, void* dest, uint32_t count, uint32_t* got);

/** The byte order of the integer reads; little-endian at first. */
FOTOQUEL_API void qxstream_setByteOrder(QXSTREAM* stream, int32_t order);

/* After ZOLERR_END_OF_STREAM these leave the stream locked. */
FOTOQUEL_API ZOLERROR qxstream_readInt8(QXSTREAM* stream, int8_t* value);
FOTOQUEL_API ZOLERROR qxstream_readUInt8(QXSTREAM* stream, uint8_t* value);
FOTOQUEL_API ZOLERROR qxstream_readInt16(QXSTREAM* stream, int16_t* value);
FOTOQUEL_API ZOLERROR qxstream_readUInt16(QXSTREAM* stream, uint16_t* value);
FOTOQUEL_API ZOLERROR qxstream_readInt32(QXSTREAM* stream, int32_t* value);
FOTOQUEL_API ZOLERROR qxstream_readUInt32(QXSTREAM* stream, uint32_t* value);

/** How many bytes the next lock can serve without copying. */
FOTOQUEL_API ZOLERROR qxstream_getRemainingChunkSize(QXSTREAM* stream, uint32_t* count);

/** Copies the rest of the data into `buffer` without consuming it: as much as fits or, when the buffer's size is 0,
 *  all of it into a new oslmem block.
 *  @return the byte count; beware that ZOLERR_BAD_ARGUMENT and ZOLERR_NOT_SUPPORTED come back as counts too. */
FOTOQUEL_API uint32_t qxstream_fillBuffer(QXSTREAM* stream, UTIL_BUFFER* buffer);

/* Writing. A stream that cannot be written answers ZOLERR_NOT_ALLOWED. */

/** Opens a window of at least `size` bytes.
 *  @return ZOLERR_NO_SPACE, with no window, when that many do not fit. */
FOTOQUEL_API ZOLERROR qxstream_writeLock(QXSTREAM* stream, uint32_t size, uint8_t** window, uint32_t* length);
FOTOQUEL_API void qxstream_writeRespond(QXSTREAM* stream, uint32_t written);
FOTOQUEL_API ZOLERROR qxstream_writeRelease(QXSTREAM* stream);
FOTOQUEL_API ZOLERROR qxstream_writeFlush(QXSTREAM* stream);

/** Copies `total` bytes (0: all that remain) in pieces of `chunk` bytes (0: what suits both streams), and flushes.
 *  @return ZOLERR_END_OF_STREAM when the source ends short of `total`, or either stream's error. */
FOTOQUEL_API ZOLERROR qxstream_copy(QXSTREAM* source, QXSTREAM* destination, uint32_t total, uint32_t chunk);

/* Positioning. Positions count from the current origin. Seeking or skipping while a request is open, and seeking a
 * stream that cannot, record ZOLERR_NOT_ALLOWED. */

FOTOQUEL_API int qxstream_canSeek(const QXSTREAM* stream);
FOTOQUEL_API void qxstream_seek(QXSTREAM* stream, uint32_t position);
FOTOQUEL_API void qxstream_skip(QXSTREAM* stream, uint32_t count);
FOTOQUEL_API ZOLERROR qxstream_tell(QXSTREAM* stream, uint32_t* position);

/** Makes the current position 0, until the matching qxstream_popOrigin. */
FOTOQUEL_API ZOLERROR qxstream_pushOrigin(QXSTREAM* stream);
FOTOQUEL_API ZOLERROR qxstream_popOrigin(QXSTREAM* stream);

FOTOQUEL_END_DECLS
