// The stream that a producer feeds piece by piece.
#include "fotoquel/foundation/stream_kinds.h"
#include "foundation/stream/cursor.h"
#include "foundation/stream/stream_state.h"

using namespace fotoquel;

namespace {

// Reads a stream whose data arrives in chunks, holding one chunk at a time. The producer adds a
// chunk, the reader consumes it through locks, and only then is the next one accepted. The chunk's
// bytes are not copied, so they must stay valid until they are consumed. A lock that runs short
// asks for more data until the producer marks the end.
struct ChunkStream : StreamCursor {
  UTIL_BUFFER chunk{};
  uint32_t end = 0;  // Where the current chunk ends in the stream. A skip can take the position past it.
  bool ended = false;
};

ChunkStream& self(void* impl) { return *static_cast<ChunkStream*>(impl); }

ZOLERROR chunkstream_readLock(void* impl, const uint8_t** data, uint32_t* length) {
  // The unread part lies at the chunk's tail: with 100 bytes ending at 300 and a position of 250,
  // reading starts at offset 50. This is worked out before lockUpTo moves the position.
  ChunkStream& stream = self(impl);
  *data = stream.chunk.data + (stream.chunk.size - stream.distanceTo(stream.end));
  if (stream.lockUpTo(stream.end, length)) return ZOLERR_OK;
  return stream.ended ? ZOLERR_END_OF_STREAM : ZOLERR_NEED_MORE_DATA;
}

ZOLERROR chunkstream_getRemainingChunkSize(void* impl, uint32_t* count) {
  const ChunkStream& stream = self(impl);
  *count = stream.position < stream.end ? stream.distanceTo(stream.end) : stream.chunk.size;
  return ZOLERR_OK;
}

constexpr QXSTREAM_OPS kChunkOps = {
    .readRequest = CursorSlots<ChunkStream>::readRequest,
    .readLock = chunkstream_readLock,
    .readRelease = CursorSlots<ChunkStream>::readRelease,
    .skip = CursorSlots<ChunkStream>::skip,
    .tell = CursorSlots<ChunkStream>::tell,
    .destroy = destroyErased<ChunkStream>,
    .getRemainingChunkSize = chunkstream_getRemainingChunkSize,
};

// The record behind impl has no type, so the lock function identifies it before any cast.
bool isChunkStream(const QXSTREAM* stream) { return stream != nullptr && stream->ops.readLock == chunkstream_readLock; }

}  // namespace

ZOLERROR qxstream_createChunkStream(QXSTREAM** stream) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  return createStream(kChunkOps, allocate<ChunkStream>(), stream);
}

ZOLERROR qxstream_addChunk(QXSTREAM* stream, const UTIL_BUFFER* chunk) {
  if (!isChunkStream(stream) || chunk == nullptr) return ZOLERR_BAD_ARGUMENT;
  ChunkStream& kind = self(stream->impl);
  // Locked bytes are not consumed yet: their release may move back into the current chunk.
  if (kind.position - kind.lockLength < kind.end || chunk->size > UINT32_MAX - kind.end) return ZOLERR_NO_SPACE;
  kind.chunk = *chunk;
  // A skip past the end carries over: at position 150 with an end of 100, a chunk of 80 makes the
  // end 180, and reading starts at its offset 50.
  kind.end += chunk->size;
  return ZOLERR_OK;
}

void qxstream_endData(QXSTREAM* stream) {
  if (isChunkStream(stream)) self(stream->impl).ended = true;
}
