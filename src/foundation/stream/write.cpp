// The lock, respond and release protocol of writing, and copying from stream to stream.
#include "foundation/stream/stream_io.h"
#include "foundation/stream/stream_state.h"

using namespace fotoquel;

namespace {

ZOLERROR checkWritable(const QXSTREAM& stream) {
  ZOL_TRY(stream.sticky);
  return stream.ops.writeLock != nullptr ? ZOLERR_OK : ZOLERR_NOT_ALLOWED;
}

// Moves as much of the carry as fits into the kind's open window.
void respondFromCarry(QXSTREAM& stream) {
  // The caller may have written more or less than the kind's window holds. With a window of 40, a
  // response of 100 moves 40 and leaves 60 for drainCarry; a response of 30 leaves nothing.
  const uint32_t count = std::min(stream.carry.unreadCount(), stream.write.kindLength);
  std::copy_n(stream.carry.unread(), count, stream.write.kindWindow);
  stream.carry.readPosition += count;
  stream.ops.writeRespond(stream.impl, count);
}

ZOLERROR releaseKind(QXSTREAM& stream) {
  stream.write.kindLength = 0;
  if (std::exchange(stream.write.kindWindow, nullptr) == nullptr) return ZOLERR_OK;
  return stream.ops.writeRelease(stream.impl);
}

// Each turn uses whatever window the kind grants, so 60 leftover bytes pass through windows of 40
// and 20 in two turns. An empty window has to end the loop, which would otherwise repeat without
// progress.
ZOLERROR drainCarry(QXSTREAM& stream) {
  StreamWriting& write = stream.write;
  while (stream.carry.unreadCount() > 0) {
    ZOL_TRY(stream.ops.writeLock(stream.impl, stream.carry.unreadCount(), &write.kindWindow, &write.kindLength));
    if (write.kindLength == 0) return ZOLERR_NO_SPACE;
    respondFromCarry(stream);
    ZOL_TRY(releaseKind(stream));
  }
  return ZOLERR_OK;
}

// The largest piece that both streams handle without copying.
ZOLERROR naturalPiece(QXSTREAM& source, QXSTREAM& destination, uint32_t& piece) {
  constexpr uint32_t kDefaultPiece = 16384;
  // The kind answers for the place where it stands, which a pending seek has not changed yet.
  ZOL_TRY(qxstream_applyPendingSeek(source));
  uint32_t readable = 0;
  uint32_t writable = 0;
  source.ops.getRemainingChunkSize(source.impl, &readable);
  destination.ops.getRemainingChunkSize(destination.impl, &writable);
  // A source that reports 0 counts as 16384, so with 4096 writable the piece is 4096. A
  // destination that reports 0 fails the copy.
  piece = std::min(readable != 0 ? readable : kDefaultPiece, writable);
  return piece != 0 ? ZOLERR_OK : ZOLERR_FAILED;
}

}  // namespace

ZOLERROR qxstream_writeLock(QXSTREAM* stream, uint32_t size, uint8_t** window, uint32_t* length) {
  *window = nullptr;
  *length = 0;
  ZOL_TRY(checkWritable(*stream));
  if (size == 0) return ZOLERR_BAD_ARGUMENT;
  if (stream->isReading()) return ZOLERR_WRONG_STATE;
  if (stream->write.locked) return ZOLERR_ALREADY_LOCKED;
  ZOL_TRY(qxstream_applyPendingSeek(*stream));

  StreamWriting write{.locked = true};
  const ZOLERROR result = stream->ops.writeLock(stream->impl, size, &write.kindWindow, &write.kindLength);
  if (!delivers(result) || write.kindLength == 0) return result;

  // If 100 bytes are asked for and the kind offers 40, the caller gets the carry with room for 100
  // and the result ZOLERR_OK. With ZOLERR_END_OF_STREAM the 40 are handed out as they are, along
  // with that result.
  write.carried = write.kindLength < size && result != ZOLERR_END_OF_STREAM;
  stream->carry.clear();
  if (write.carried) {
    stream->sticky = stream->carry.reserve(size);
    ZOL_TRY(stream->sticky);
  }
  *window = write.carried ? stream->carry.bytes.data() : write.kindWindow;
  *length = write.lockLength = write.carried ? size : write.kindLength;
  stream->write = write;
  return write.carried ? ZOLERR_OK : result;
}

void qxstream_writeRespond(QXSTREAM* stream, uint32_t written) {
  StreamWriting& write = stream->write;
  if (!write.locked) return;
  // A response has no result of its own, so a count beyond the lock is kept as the sticky error,
  // which the release then returns.
  if (written > write.lockLength) stream->sticky = ZOLERR_BAD_ARGUMENT;
  if (ZOL_FAILED(stream->sticky)) return;
  if (write.carried) {
    stream->carry.fill = written;
    respondFromCarry(*stream);
  } else {
    stream->ops.writeRespond(stream->impl, written);
  }
  write.locked = false;
  write.responded = true;
}

ZOLERROR qxstream_writeRelease(QXSTREAM* stream) {
  ZOL_TRY(stream->sticky);
  // The first window must be closed before drainCarry opens the next. Errors in storing the rest
  // of the carry therefore show up in this result, not at the response.
  ZOL_TRY(releaseKind(*stream));
  if (stream->write.responded && stream->write.carried) ZOL_TRY(drainCarry(*stream));
  stream->write.responded = false;
  return ZOLERR_OK;
}

ZOLERROR qxstream_writeFlush(QXSTREAM* stream) {
  ZOL_TRY(checkWritable(*stream));
  return stream->ops.writeFlush(stream->impl);
}

ZOLERROR qxstream_copy(QXSTREAM* source, QXSTREAM* destination, uint32_t total, uint32_t chunk) {
  if (source == nullptr || destination == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(source->sticky);
  ZOL_TRY(destination->sticky);
  if (destination->ops.writeLock == nullptr) return ZOLERR_BAD_ARGUMENT;

  uint32_t missing = total != 0 ? total : UINT32_MAX;
  ZOLERROR read = ZOLERR_OK;
  while (read == ZOLERR_OK && missing > 0) {
    uint32_t piece = chunk;
    if (piece == 0) ZOL_TRY(naturalPiece(*source, *destination, piece));
    ReadLock lock(source);
    read = lock.acquire(std::min(piece, missing));
    // Writing comes before consuming: if it fails, the lock's destructor releases without using
    // any bytes, and the source still stands before this piece.
    ZOL_TRY(writeBytes(destination, lock.bytes()));
    missing -= lock.size();
    lock.consume();
  }
  // What a starved source has delivered waits in its carry, whatever size the next attempt asks for.
  if (read == ZOLERR_NEED_MORE_DATA) qxstream_abort(source);
  ZOL_TRY(qxstream_writeFlush(destination));
  // A total of 0 asks for everything up to the end, so reaching the end is success. With a given
  // total it tells the caller that the source was too short.
  return read == ZOLERR_END_OF_STREAM && total == 0 ? ZOLERR_OK : read;
}
