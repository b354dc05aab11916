// Streams over memory: a caller's buffer, or the mapping of a file.
#include "fotoquel/foundation/stream_kinds.h"
#include "foundation/stream/cursor.h"
#include "foundation/stream/stream_state.h"

using namespace fotoquel;

namespace {

// Presents a block of memory as a stream, either a caller's growable buffer or the read-only
// mapping of a file. Both use one record and the same read functions, and differ in their slot
// tables and in who owns the memory. Reads and writes work directly in the block, so a write that
// makes it grow replaces the block and leaves earlier pointers into it stale. The position moves
// when a read is locked, but for a write only when the writer responds.
constexpr uint32_t kMinimumGrowth = 16384;

using OwnedMapping = Owned<OSLMEMORYMAPPEDFILE, oslmemorymappedfile_unmapFile>;

struct BufferStream : StreamCursor {
  UTIL_BUFFER* buffer = nullptr;  // Its size is the capacity.
  uint32_t end = 0;               // Of the valid data.
  uint32_t maximum = 0;

  // In a mapped stream `buffer` points here. A clone has the view but does not own the mapping.
  UTIL_BUFFER view{};
  OwnedMapping mapping;

  // Doubles the buffer or adds 16384 bytes, whichever is more, within the maximum. With a maximum
  // of 50000, a size of 20000 grows by 20000, and then 40000 by only 10000. The inner min keeps
  // the subtraction from wrapping when the buffer is already larger than the maximum.
  uint32_t naturalGrowth() const {
    return std::min(maximum - std::min(maximum, buffer->size), std::max(buffer->size, kMinimumGrowth));
  }
};

BufferStream& self(void* impl) { return *static_cast<BufferStream*>(impl); }

ZOLERROR bufferstream_readLock(void* impl, const uint8_t** data, uint32_t* length) {
  BufferStream& stream = self(impl);
  // The caller holds the UTIL_BUFFER and may have made it smaller since the last call, so the
  // position and the end are both held to its present size.
  stream.position = std::min(stream.position, stream.buffer->size);
  *data = stream.buffer->data + stream.position;
  return stream.lockUpTo(std::min(stream.end, stream.buffer->size), length) ? ZOLERR_OK : ZOLERR_END_OF_STREAM;
}

ZOLERROR grow(BufferStream& stream, uint64_t needed) {
  if (needed > stream.maximum) return ZOLERR_NO_SPACE;
  UTIL_BUFFER& buffer = *stream.buffer;
  const uint32_t capacity = std::max(static_cast<uint32_t>(needed), buffer.size + stream.naturalGrowth());
  OwnedArray<uint8_t> block;
  // The new block must exist before the old one is freed, so that a failed allocation leaves the
  // buffer and its data as they were.
  ZOL_TRY(block.allocate(capacity));
  if (buffer.data != nullptr) std::copy_n(buffer.data, buffer.size, block.data());
  oslmem_free(buffer.data);
  buffer = {capacity, block.release()};
  return ZOLERR_OK;
}

ZOLERROR bufferstream_writeLock(void* impl, uint32_t size, uint8_t** window, uint32_t* length) {
  BufferStream& stream = self(impl);
  *length = 0;
  // Added in 64 bits, since a position near the 32-bit limit would otherwise wrap and pass the
  // capacity check.
  const uint64_t needed = uint64_t{stream.position} + size;
  if (needed > stream.buffer->size) ZOL_TRY(grow(stream, needed));
  *window = stream.buffer->data + stream.position;
  *length = size;
  // A seek past the end leaves a gap, which reads as zeros as it would in a file.
  if (stream.position > stream.end) std::fill(stream.buffer->data + stream.end, *window, 0);
  return ZOLERR_OK;
}

void bufferstream_writeRespond(void* impl, uint32_t written) {
  BufferStream& stream = self(impl);
  stream.position += written;
  // Overwriting in the middle must not shorten the data: 4 bytes written at 10 leave an end of 100
  // unchanged.
  stream.end = std::max(stream.end, stream.position);
}

// Written bytes are already in place, but these slots cannot stay null: qxstream_create refuses a
// table with only some of the write slots.
ZOLERROR nothingToDo(void*) { return ZOLERR_OK; }

ZOLERROR bufferstream_getRemainingChunkSize(void* impl, uint32_t* count) {
  const BufferStream& stream = self(impl);
  // At the end of the data the answer is what the next growth would add. A mapped stream has its
  // size as its maximum, so there it is 0.
  const bool appending = stream.end == 0 || stream.end == stream.position;
  *count = appending ? stream.naturalGrowth() : stream.distanceTo(stream.end);
  return ZOLERR_OK;
}

uint32_t bufferstream_fillBuffer(void* impl, UTIL_BUFFER* target) {
  const BufferStream& stream = self(impl);
  const uint32_t count = prepareToFill(*target, stream.distanceTo(std::min(stream.end, stream.buffer->size)));
  if (count > 0) std::copy_n(stream.buffer->data + stream.position, count, target->data);
  return count;
}

ZOLERROR bufferstream_clone(void* impl, QXSTREAM** clone);
ZOLERROR memfilestream_clone(void* impl, QXSTREAM** clone);

constexpr QXSTREAM_OPS kMappedOps = {
    .readRequest = CursorSlots<BufferStream>::readRequest,
    .readLock = bufferstream_readLock,
    .readRelease = CursorSlots<BufferStream>::readRelease,
    .skip = CursorSlots<BufferStream>::skip,
    .seek = CursorSlots<BufferStream>::seek,
    .tell = CursorSlots<BufferStream>::tell,
    .destroy = destroyErased<BufferStream>,
    .getRemainingChunkSize = bufferstream_getRemainingChunkSize,
    .clone = memfilestream_clone,
    .fillBuffer = bufferstream_fillBuffer,
};

constexpr QXSTREAM_OPS kBufferOps = [] {
  QXSTREAM_OPS ops = kMappedOps;
  ops.writeLock = bufferstream_writeLock;
  ops.writeRespond = bufferstream_writeRespond;
  ops.writeRelease = ops.writeFlush = nothingToDo;
  ops.clone = bufferstream_clone;
  return ops;
}();

ZOLERROR bufferstream_clone(void* impl, QXSTREAM** clone) {
  const BufferStream& stream = self(impl);
  // The clone shares the caller's UTIL_BUFFER, and so follows its growth, but it starts at
  // position 0 and keeps its own end.
  return createStream(kBufferOps, allocate<BufferStream>(StreamCursor{}, stream.buffer, stream.end, stream.maximum),
                      clone);
}

Owned<BufferStream> viewOf(UTIL_BUFFER view) {
  Owned<BufferStream> stream = allocate<BufferStream>(StreamCursor{}, nullptr, view.size, view.size, view);
  // Set only after the allocation because it points into the record itself, which must therefore
  // stay at its address.
  if (stream) stream->buffer = &stream->view;
  return stream;
}

ZOLERROR memfilestream_clone(void* impl, QXSTREAM** clone) {
  // The mapping stays with the stream that created it, which must outlive its clones.
  return createStream(kMappedOps, viewOf(self(impl).view), clone);
}

}  // namespace

ZOLERROR qxstream_createBufferStream(UTIL_BUFFER* buffer, uint32_t maximum, QXSTREAM** stream) {
  if (buffer == nullptr || stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (buffer->data == nullptr && buffer->size != 0) return ZOLERR_BAD_ARGUMENT;
  const uint32_t limit = maximum != 0 ? maximum : UINT32_MAX;
  return createStream(kBufferOps, allocate<BufferStream>(StreamCursor{}, buffer, buffer->size, limit), stream);
}

ZOLERROR qxstream_createMemFileStream(const char* path, QXSTREAM** stream) {
  if (path == nullptr || stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  *stream = nullptr;
  if (!oslmemorymappedfile_platformSupported()) return ZOLERR_NOT_SUPPORTED;
  OwnedMapping mapping;
  ZOL_TRY(oslmemorymappedfile_memoryMapFile(path, mapping.receive()));
  UTIL_BUFFER view;
  ZOL_TRY(oslmemorymappedfile_asBuffer(mapping.get(), &view));
  Owned<BufferStream> kind = viewOf(view);
  // If the record could not be allocated, the mapping stays with the local owner, which unmaps it
  // on return.
  if (kind) kind->mapping = std::move(mapping);
  ZOL_TRY(createStream(kMappedOps, std::move(kind), stream));
  (*stream)->file = identityOf(path);
  return ZOLERR_OK;
}

ZOLERROR qxstream_createMemFileOrFileStream(const char* path, uint32_t bufferSize, QXSTREAM** stream) {
  const ZOLERROR mapped = qxstream_createMemFileStream(path, stream);
  // Failures such as an unsupported platform fall back to buffered reading; running out of memory
  // is reported at once.
  if (!ZOL_FAILED(mapped) || mapped == ZOLERR_NO_MEMORY) return mapped;
  return qxstream_createFileStreamEx(path, OSLFILE_READ, bufferSize, stream);
}
