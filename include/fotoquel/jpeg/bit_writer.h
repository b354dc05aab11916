/** @file
 *  Writing entropy-coded data: most significant bit first, with a zero byte stuffed after every 0xFF. */
#pragma once

#include "fotoquel/jpeg/input_stream.h"

FOTOQUEL_BEGIN_DECLS

enum {
  OUTPUT_BITSTREAM_LOCK_SIZE = 10240,
  OUTPUT_BITSTREAM_ROOM = 2048 /**< The bytes that may be written after each output_check_buffer. */
};

/** Writes into a write lock of its stream, which it holds from its initialisation until it is closed. */
typedef struct OUTPUT_BITSTREAM {
  QXSTREAM* stream;
  uint8_t* data;        /**< The lock's window; NULL when there is no lock. */
  uint32_t accumulator; /**< The pending bits are its lowest; those above mean nothing. */
  uint32_t position;    /**< The bytes written into the window. */
  uint32_t pendingBits; /**< 0 to 7. */
  uint32_t lockSize;    /**< What each lock asks for. */
  uint32_t length;      /**< What this lock provides. */
  ZOLERROR result;      /**< Why data has been lost, if any has. Checking and closing report it from then on. */
} OUTPUT_BITSTREAM;

/** Starts with locks of OUTPUT_BITSTREAM_LOCK_SIZE, or smaller ones when the stream is nearly full. */
FOTOQUEL_API ZOLERROR init_output_bitstream(OUTPUT_BITSTREAM* writer, QXSTREAM* stream);

/** Starts with a lock of `size` bytes, no fewer. */
FOTOQUEL_API ZOLERROR init_output_bitstream2(OUTPUT_BITSTREAM* writer, QXSTREAM* stream, uint32_t size);

/** Makes sure of OUTPUT_BITSTREAM_ROOM bytes, handing a full window to the stream. May be repeated after a failure.
 *  @return the stream's code, or ZOLERR_END_OF_STREAM when its locks are smaller than that. */
FOTOQUEL_API ZOLERROR output_check_buffer(OUTPUT_BITSTREAM* writer);

/** Stores a whole byte, and a zero after 0xFF. The pending bits are not involved. */
FOTOQUEL_API void output_flush_byte(OUTPUT_BITSTREAM* writer, uint8_t byte);

/** Stores the pending bits, if any, as a last byte padded with zeros. They stay pending. */
FOTOQUEL_API void output_flush(OUTPUT_BITSTREAM* writer);

/** Hands the whole bytes to the stream and gives up the lock. */
FOTOQUEL_API ZOLERROR close_output_bitstream(OUTPUT_BITSTREAM* writer);

/** The bits written into the current window, stuffed bytes included. */
FOTOQUEL_API uint32_t output_get_bitoffset(const OUTPUT_BITSTREAM* writer);

/** Copies the reader's next `count` bits, among which its stuffed bytes count. */
FOTOQUEL_API void output_copyBits(OUTPUT_BITSTREAM* writer, INPUTSTREAM* reader, uint32_t count);

FOTOQUEL_END_DECLS
