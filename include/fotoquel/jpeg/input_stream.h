/** @file
 *  The bit reader of entropy-coded data.
 *
 *  Bits come most significant first. Bit offsets count the bytes as they are stored, stuffed ones included. A reader
 *  never leaves its data: beyond the end it reads zeros, which inputStreamCheckOverflow detects. With unstuffing on, a
 *  0xFF followed by anything but 0x00 is a marker, and the data ends there as if the stream did; only a seek takes the
 *  reader past one, as a decoder does past the restart marker that it expects. */
#pragma once

#include "fotoquel/foundation/stream.h"

FOTOQUEL_BEGIN_DECLS

enum {
  INPUTSTREAM_LOOK_AHEAD = 1024, /**< What a window keeps behind its end, so that a block begun in it ends in it. */
  INPUTSTREAM_WINDOW = 8192      /**< The limit that the decoders pass to inputStreamUpdateFromStream. */
};

/** A plain value: a copy remembers a place in the current data. */
typedef struct INPUTSTREAM {
  const uint8_t* data;
  uint32_t size;        /**< The bytes at `data`. */
  uint32_t codedSize;   /**< Those before the first marker met since the last seek, or `size`. */
  uint32_t end;         /**< From this position on it is time for the next window. */
  uint32_t base;        /**< The stream bytes consumed before `data`. */
  uint32_t endOfStream; /**< No data follows, and `end` is `size`. */
  uint32_t locked;      /**< `data` is a stream's read lock. */
  uint32_t unstuff;     /**< The byte after each 0xFF is dropped. */

  uint64_t accumulator; /**< The unread bits, from the top. */
  uint32_t bitCount;
  uint32_t position;      /**< Of the next byte to load. */
  uint32_t stuffedBytes;  /**< Bit n: the byte loaded n bytes before `stuffedBefore` took two bytes of the data. */
  uint32_t stuffedBefore; /**< The position at which `stuffedBytes` was last brought up to date. */
} INPUTSTREAM;

/** Clears the reader. It does not release a lock. */
FOTOQUEL_API void inputStreamInit(INPUTSTREAM* reader, int unstuff);

/** Reads the caller's bytes from their start, unstuffing as set by inputStreamInit. */
FOTOQUEL_API void inputStreamSetBuffer(INPUTSTREAM* reader, const uint8_t* data, uint32_t length);

/** Locks the stream's open request and goes on in it. The end of the stream is no failure. */
FOTOQUEL_API ZOLERROR inputStreamReadLock(INPUTSTREAM* reader, QXSTREAM* stream);

/** Releases the whole bytes read so far and locks a window of `limit` bytes and the look-ahead; with a `limit` of 0,
 *  of what the stream can serve without copying. With a limit, it may be repeated after ZOLERR_NEED_MORE_DATA. */
FOTOQUEL_API ZOLERROR inputStreamUpdateFromStream(INPUTSTREAM* reader, QXSTREAM* stream, uint32_t limit);

/** Moves to a bit offset in the current data. */
FOTOQUEL_API void inputStreamSeek(INPUTSTREAM* reader, uint32_t bitOffset);

/** The next `count` bits, at most 32, which stay unread. */
FOTOQUEL_API uint32_t inputStreamGetBits(INPUTSTREAM* reader, uint32_t count);

/** 1 when bits beyond the current data, or beyond a marker in it, have been read. */
FOTOQUEL_API int inputStreamCheckOverflow(const INPUTSTREAM* reader);

/** The offset of the next unread bit from where the reader began. It wraps at 512 MiB. */
FOTOQUEL_API uint32_t inputStreamGetBitOffset(const INPUTSTREAM* reader);

FOTOQUEL_END_DECLS
