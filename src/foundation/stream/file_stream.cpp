// The buffered stream over a file.
#include "fotoquel/foundation/stream_kinds.h"
#include "foundation/stream/cursor.h"
#include "foundation/stream/stream_state.h"

using namespace fotoquel;

namespace {

// Buffers reads and writes of a file through a single window, which holds either bytes read ahead
// or bytes waiting to be written. Each switch from writing to reading, and each write at a
// displaced position, first writes out what is waiting. The file handle has its own position,
// apart from the stream's, so the code seeks before it reads and whenever a write starts somewhere
// new. Positions stay within INT32_MAX because the file functions take signed 32-bit offsets.
constexpr uint32_t kMaxPosition = INT32_MAX;

enum class Direction { kNone, kReading, kWriting };

// The buffer is a window on the file: bytes read ahead or, while writing, bytes that the file does not have yet.
struct FileStream : StreamCursor {
  // The handle in use. It is the caller's, and is not closed here, unless ownedFile holds it too.
  OSLFILE* file = nullptr;
  OwnedFile ownedFile;
  // Taken at creation and raised by writes, so that reads know where to stop.
  uint32_t fileSize = 0;
  Direction direction = Direction::kNone;
  OwnedArray<uint8_t> buffer;
  // A file position, as is windowEnd; the buffer's first byte belongs to windowStart.
  uint32_t windowStart = 0;
  uint32_t windowEnd = 0;

  uint32_t capacity() const { return static_cast<uint32_t>(buffer.size()); }
  uint32_t buffered() const { return windowEnd - windowStart; }
  // The end counts as inside, so that reading on from there appends to the window.
  bool windowHoldsPosition() const { return position >= windowStart && position <= windowEnd; }
  void emptyWindow() { windowStart = windowEnd = position; }

  // Needs a start within the window. For a window from 1000 to 1500, a start of 1200 moves the
  // last 300 bytes to the front; the ranges may overlap, hence memmove.
  void dropWindowBefore(uint32_t start) {
    std::memmove(buffer.data(), buffer.data() + (start - windowStart), windowEnd - start);
    windowStart = start;
  }

  ZOLERROR seekFile(uint32_t target) const {
    return oslfile_seek(file, static_cast<int32_t>(target), OSLFILE_SEEK_START);
  }

  // A writer that stops early, as an aborted render does, keeps every byte that it wrote.
  ~FileStream();
};

FileStream& self(void* impl) { return *static_cast<FileStream*>(impl); }

ZOLERROR writeOut(FileStream& stream) {
  if (stream.direction != Direction::kWriting) return ZOLERR_OK;
  // The handle stands at windowStart, where the last seek or write left it. After a partial write,
  // say 300 of 500 bytes, the other 200 move to the front and the window starts 300 later, so that
  // a retry continues from there.
  stream.dropWindowBefore(stream.windowStart + oslfile_write(stream.file, stream.buffer.data(), stream.buffered()));
  return stream.buffered() == 0 ? ZOLERR_OK : ZOLERR_FILE_WRITE;
}

FileStream::~FileStream() {
  // This body runs before the members are destroyed, so an owned file is still open. A failure
  // cannot be reported from here; a caller who needs to know must flush first.
  if (direction == Direction::kWriting && !ZOL_FAILED(writeOut(*this))) oslfile_flush(file);
}

ZOLERROR turnToReading(FileStream& stream) {
  // Waiting bytes go out before the window can be emptied or reused, and a failure leaves the
  // stream in the writing direction with those bytes kept.
  ZOL_TRY(writeOut(stream));
  stream.direction = Direction::kReading;
  if (!stream.windowHoldsPosition()) stream.emptyWindow();
  return ZOLERR_OK;
}

// The buffer grows for a large request, but never beyond what the file holds.
ZOLERROR readAhead(FileStream& stream) {
  if (stream.windowEnd >= stream.fileSize) return ZOLERR_OK;
  const uint32_t wanted = std::min(stream.requested, stream.distanceTo(stream.fileSize));
  if (wanted > stream.capacity()) ZOL_TRY(stream.buffer.resize(wanted));
  stream.dropWindowBefore(stream.position);

  // The handle may stand elsewhere, as filestream_fillBuffer moves it without touching the window.
  ZOL_TRY(stream.seekFile(stream.windowEnd));
  // Reads as much as fits, not just what is wanted, so that small requests that follow need no
  // file access.
  const uint32_t room = stream.capacity() - stream.buffered();
  stream.windowEnd += oslfile_read(stream.file, stream.buffer.data() + stream.buffered(), room);
  // A short read is accepted if it brought something and met the end of the file; the lock then
  // reports the end of the stream.
  const bool failed = stream.buffered() < wanted && (stream.buffered() == 0 || !oslfile_eof(stream.file));
  return failed ? ZOLERR_FILE_READ : ZOLERR_OK;
}

ZOLERROR filestream_readLock(void* impl, const uint8_t** data, uint32_t* length) {
  FileStream& stream = self(impl);
  ZOL_TRY(turnToReading(stream));
  // The data pointer is taken only after this, because reading ahead shifts the window and may
  // replace the buffer.
  if (stream.requested > stream.distanceTo(stream.windowEnd)) ZOL_TRY(readAhead(stream));
  *data = stream.buffer.data() + (stream.position - stream.windowStart);
  return stream.lockUpTo(stream.windowEnd, length) ? ZOLERR_OK : ZOLERR_END_OF_STREAM;
}

ZOLERROR filestream_writeLock(void* impl, uint32_t size, uint8_t** window, uint32_t* length) {
  FileStream& stream = self(impl);
  if (size > stream.distanceTo(kMaxPosition)) return ZOLERR_NO_SPACE;
  // The first write on a new stream is not displaced: the empty window lies at the handle's own
  // position, so no seek is needed.
  const bool displaced = stream.direction == Direction::kReading || stream.position != stream.windowEnd;
  if (displaced || stream.buffered() == stream.capacity()) ZOL_TRY(writeOut(stream));
  if (displaced) {
    ZOL_TRY(stream.seekFile(stream.position));
    stream.emptyWindow();
  }
  stream.direction = Direction::kWriting;
  *window = stream.buffer.data() + stream.buffered();
  *length = std::min(size, stream.capacity() - stream.buffered());
  return ZOLERR_OK;
}

void filestream_writeRespond(void* impl, uint32_t written) {
  FileStream& stream = self(impl);
  // Both advance together, which is how the next write lock sees that it continues this window.
  stream.position = stream.windowEnd += written;
  // A seek past the end followed by an empty write does not lengthen the file.
  if (written > 0) stream.fileSize = std::max(stream.fileSize, stream.position);
}

ZOLERROR filestream_writeRelease(void* impl) {
  FileStream& stream = self(impl);
  // A full buffer goes out now, so that an error is reported with the write that filled it.
  return stream.buffered() == stream.capacity() ? writeOut(stream) : ZOLERR_OK;
}

ZOLERROR filestream_writeFlush(void* impl) {
  FileStream& stream = self(impl);
  if (stream.direction != Direction::kWriting) return ZOLERR_OK;
  ZOL_TRY(writeOut(stream));
  return oslfile_flush(stream.file);
}

ZOLERROR filestream_getRemainingChunkSize(void* impl, uint32_t* count) {
  const FileStream& stream = self(impl);
  // While writing, the room left counts: a window starting at 8192 with a capacity of 4096 and a
  // position of 9000 leaves 3288.
  const uint32_t end =
      stream.direction == Direction::kWriting ? stream.windowStart + stream.capacity() : stream.windowEnd;
  *count = stream.windowHoldsPosition() && stream.position < end ? stream.distanceTo(end) : stream.capacity();
  return ZOLERR_OK;
}

uint32_t filestream_fillBuffer(void* impl, UTIL_BUFFER* target) {
  FileStream& stream = self(impl);
  // Waiting bytes must reach the file first, as the fill reads from it directly. Neither the
  // stream's position nor its window moves.
  if (ZOL_FAILED(turnToReading(stream)) || ZOL_FAILED(stream.seekFile(stream.position))) return 0;
  const uint32_t count = prepareToFill(*target, stream.distanceTo(stream.fileSize));
  return oslfile_read(stream.file, target->data, count);
}

ZOLERROR filestream_clone(void* impl, QXSTREAM** clone);

constexpr QXSTREAM_OPS kFileOps = {
    .readRequest = CursorSlots<FileStream>::readRequest,
    .readLock = filestream_readLock,
    .readRelease = CursorSlots<FileStream>::readRelease,
    .skip = CursorSlots<FileStream>::skip,
    .seek = CursorSlots<FileStream>::seek,
    .tell = CursorSlots<FileStream>::tell,
    .writeLock = filestream_writeLock,
    .writeRespond = filestream_writeRespond,
    .writeRelease = filestream_writeRelease,
    .writeFlush = filestream_writeFlush,
    .destroy = destroyErased<FileStream>,
    .getRemainingChunkSize = filestream_getRemainingChunkSize,
    .clone = filestream_clone,
    .fillBuffer = filestream_fillBuffer,
};

ZOLERROR createOwningStream(OwnedFile file, uint32_t bufferSize, QXSTREAM** stream) {
  ZOL_TRY(qxstream_createFileStream(file.get(), bufferSize, stream));
  // The file is handed over only once the stream exists; before that, a failure closes it with the
  // parameter.
  self((*stream)->impl).ownedFile = std::move(file);
  return ZOLERR_OK;
}

ZOLERROR filestream_clone(void* impl, QXSTREAM** clone) {
  *clone = nullptr;
  OwnedFile file;
  ZOL_TRY(oslfile_clone(self(impl).file, file.receive()));
  // The clone's buffer takes the present capacity, which a large read may have raised.
  return createOwningStream(std::move(file), self(impl).capacity(), clone);
}

}  // namespace

ZOLERROR qxstream_createFileStream(OSLFILE* file, uint32_t bufferSize, QXSTREAM** stream) {
  if (file == nullptr || stream == nullptr || bufferSize == 0) return ZOLERR_BAD_ARGUMENT;
  *stream = nullptr;
  Owned<FileStream> kind = allocate<FileStream>(StreamCursor{}, file);
  if (!kind) return ZOLERR_NO_MEMORY;
  ZOL_TRY(kind->buffer.allocate(bufferSize));

  int32_t position = 0;
  ZOL_TRY(oslfile_pos(file, &position));
  const int32_t size = oslfile_size(file);
  kind->position = saturate<uint32_t>(position);
  // With an unknown size the limit is the highest position, and the reads themselves find the end.
  kind->fileSize = size >= 0 ? static_cast<uint32_t>(size) : kMaxPosition;
  kind->emptyWindow();
  ZOL_TRY(createStream(kFileOps, std::move(kind), stream));
  (*stream)->file = identityOf(file);
  return ZOLERR_OK;
}

ZOLERROR qxstream_createFileStreamEx(const char* path, int32_t flags, uint32_t bufferSize, QXSTREAM** stream) {
  if (path == nullptr || stream == nullptr || bufferSize == 0) return ZOLERR_BAD_ARGUMENT;
  *stream = nullptr;
  OwnedFile file;
  ZOL_TRY(oslfile_open(path, flags, file.receive()));
  return createOwningStream(std::move(file), bufferSize, stream);
}
