/*
 * Puts Huffman bits into a window locked on a QXSTREAM: bits gather in the writer's accumulator
 * and leave as whole bytes, with a zero stuffed after each marker prefix where asked. The putting
 * functions return nothing; a byte that finds no room is noted through markLost(), and makeRoom()
 * or closing reports it later. Callers therefore reserve room first, put their bits, flush the
 * last partial byte and then close. Pending bits live outside the window, so they survive a change
 * of lock.
 */
#include "jpeg/encoder/bit_writer.h"

#include <algorithm>
#include <cstring>

#include "foundation/cpp_helpers/try.h"
#include "jpeg/entropy/bit_reader.h"
#include "jpeg/header/markers.h"

namespace fotoquel {
namespace {

// A piece goes in whole or not at all. After a release, position and length are both 0, so nothing
// but an empty piece fits.
void append(OUTPUT_BITSTREAM& writer, std::span<const uint8_t> bytes) {
  if (bytes.size() > writer.length - writer.position) return markLost(writer, ZOLERR_NO_SPACE);
  std::ranges::copy(bytes, writer.data + writer.position);
  writer.position += static_cast<uint32_t>(bytes.size());
}

void appendByte(OUTPUT_BITSTREAM& writer, uint8_t byte) { append(writer, {&byte, 1}); }

// The stream must hear how many bytes were used before the lock goes back. The window is forgotten
// even if the release fails, so a second call cannot release it twice. An earlier loss comes out
// here too.
ZOLERROR releaseWindow(OUTPUT_BITSTREAM& writer) {
  if (writer.data != nullptr) {
    qxstream_writeRespond(writer.stream, writer.position);
    const ZOLERROR released = qxstream_writeRelease(writer.stream);
    if (ZOL_FAILED(released)) markLost(writer, released);
  }
  writer.data = nullptr;
  writer.position = writer.length = 0;
  return writer.result;
}

/// Asks for `wanted` bytes and takes the window if it has `needed`, even when the stream calls that a failure.
ZOLERROR lockWindow(OUTPUT_BITSTREAM& writer, uint32_t wanted, uint32_t needed) {
  uint8_t* window = nullptr;
  uint32_t length = 0;
  const ZOLERROR locked = qxstream_writeLock(writer.stream, wanted, &window, &length);
  if (length != 0) {
    writer.data = window;
    writer.length = length;
    if (length >= needed) return ZOLERR_OK;
    ZOL_TRY(releaseWindow(writer));
  }
  return ZOL_FAILED(locked) ? locked : ZOLERR_END_OF_STREAM;
}

ZOLERROR start(OUTPUT_BITSTREAM* writer, QXSTREAM* stream, uint32_t lockSize) {
  if (writer == nullptr || stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  *writer = {.stream = stream, .lockSize = lockSize, .result = ZOLERR_OK};
  return ZOLERR_OK;
}

}  // namespace

void markLost(OUTPUT_BITSTREAM& writer, ZOLERROR reason) {
  if (!ZOL_FAILED(writer.result)) writer.result = reason;
}

ZOLERROR makeRoom(OUTPUT_BITSTREAM& writer, uint32_t size) {
  // Even with enough room, the stored result is returned, so a caller that checks this call learns
  // of bytes lost before it.
  if (writer.length - writer.position >= size) return writer.result;
  ZOL_TRY(releaseWindow(writer));
  const ZOLERROR locked = lockWindow(writer, std::max(writer.lockSize, size), size);
  // The generous request may be more than the stream can give. With a lock size of 4096 and a need
  // of 500, a refusal for lack of space leads to a second request for just 500.
  return locked == ZOLERR_NO_SPACE ? lockWindow(writer, size, size) : locked;
}

// Fewer than 8 bits are pending between calls. With 101 pending, adding the 7 bits 1100110 gives
// 1011100110: the byte 10111001 goes out and 10 stays. Bits already written may linger above the
// pending ones; the cast to a byte cuts them off.
void putBits(OUTPUT_BITSTREAM& writer, BitString string, Stuffing stuffing) {
  const uint64_t bits = uint64_t{writer.accumulator} << string.length | string.bits;
  uint32_t pending = writer.pendingBits + string.length;
  for (; pending >= 8; pending -= 8) {
    const auto byte = static_cast<uint8_t>(bits >> (pending - 8));
    appendByte(writer, byte);
    if (byte == kMarkerPrefix && stuffing == Stuffing::kOn) appendByte(writer, 0);
  }
  writer.accumulator = static_cast<uint32_t>(bits);
  writer.pendingBits = pending;
}

void BitPacker::appendStuffed(OUTPUT_BITSTREAM& writer, std::span<const uint8_t> bytes) {
  while (const void* found = std::memchr(bytes.data(), kMarkerPrefix, bytes.size())) {
    const size_t count = static_cast<const uint8_t*>(found) - bytes.data() + 1;
    append(writer, bytes.first(count));
    appendByte(writer, 0);
    bytes = bytes.subspan(count);
  }
  append(writer, bytes);
}

}  // namespace fotoquel

using namespace fotoquel;

ZOLERROR init_output_bitstream(OUTPUT_BITSTREAM* writer, QXSTREAM* stream) {
  ZOL_TRY(start(writer, stream, OUTPUT_BITSTREAM_LOCK_SIZE));
  return makeRoom(*writer, 1);
}

ZOLERROR init_output_bitstream2(OUTPUT_BITSTREAM* writer, QXSTREAM* stream, uint32_t size) {
  ZOL_TRY(start(writer, stream, size));
  return lockWindow(*writer, size, size);
}

ZOLERROR output_check_buffer(OUTPUT_BITSTREAM* writer) {
  if (std::max(writer->lockSize, writer->length) < OUTPUT_BITSTREAM_ROOM) return ZOLERR_END_OF_STREAM;
  return makeRoom(*writer, OUTPUT_BITSTREAM_ROOM);
}

void output_flush_byte(OUTPUT_BITSTREAM* writer, uint8_t byte) {
  appendByte(*writer, byte);
  if (byte == kMarkerPrefix) appendByte(*writer, 0);
}

// Pads with zeros below the pending bits: 101 becomes 10100000. At least one padding bit is zero,
// so the byte cannot be 0xFF and takes no stuffing.
void output_flush(OUTPUT_BITSTREAM* writer) {
  if (writer->pendingBits == 0) return;
  appendByte(*writer, static_cast<uint8_t>(writer->accumulator << (8 - writer->pendingBits)));
}

ZOLERROR close_output_bitstream(OUTPUT_BITSTREAM* writer) { return releaseWindow(*writer); }

// Counts from the start of the current window, so it falls back when a new lock is taken.
uint32_t output_get_bitoffset(const OUTPUT_BITSTREAM* writer) { return writer->position * 8 + writer->pendingBits; }

void output_copyBits(OUTPUT_BITSTREAM* writer, INPUTSTREAM* reader, uint32_t count) {
  BitReader bits(*reader);
  const uint32_t start = bits.offset();
  for (uint32_t copied = 0; copied < count; copied = bits.offset() - start) {
    // Stopping at the reader's byte boundaries lets each stuffed byte be counted as it is passed.
    const uint32_t length = std::min(kByteBits - bits.offset() % kByteBits, count - copied);
    putBits(*writer, {bits.read(length), length}, Stuffing::kOn);
  }
}
