// A stream's life and position.
#include "fotoquel/foundation/stream.h"

#include "foundation/stream/stream_state.h"

using namespace fotoquel;

namespace {

// Creates, clones and destroys streams and keeps their position, above the slots that each kind
// supplies. A seek is only recorded, and reaches the kind when a later operation applies it. Until
// then the recorded target is the position, and otherwise the carry, while it serves, takes
// precedence over the kind. Callers see positions relative to an origin, and the outer origins
// wait on a stack. Functions that return nothing leave their failures in the sticky result for
// later calls to report.
constexpr uint32_t kOriginsPerChunk = 8;

// Needs at least one slot, since a fold over + has no value for an empty pack.
template <class... Slots>
int countPresent(Slots... slots) {
  return (... + (slots != nullptr ? 1 : 0));
}

// Reading and writing slots come as complete groups, so callers need to test only one of a group.
// The slots for destroy, seek, clone and fillBuffer may be null, and are tested before use.
bool isConsistent(const QXSTREAM_OPS& ops) {
  const int reads = countPresent(ops.readRequest, ops.readLock, ops.readRelease);
  const int writes = countPresent(ops.writeLock, ops.writeRespond, ops.writeRelease, ops.writeFlush);
  return (reads == 0 || reads == 3) && (writes == 0 || writes == 4) && reads + writes > 0 &&
         countPresent(ops.skip, ops.tell, ops.getRemainingChunkSize) == 3;
}

// Answers without the origin subtracted. While the carry serves, the kind has already run ahead:
// with a base of 1000 and 24 bytes read the position is 1024, wherever the kind stands.
ZOLERROR absolutePosition(QXSTREAM& stream, uint32_t& position) {
  if (stream.seekPending) {
    position = stream.seekTarget;
  } else if (stream.carry.serving) {
    position = stream.carry.basePosition + stream.carry.readPosition;
  } else {
    return stream.ops.tell(stream.impl, &position);
  }
  return ZOLERR_OK;
}

// A target beyond 32 bits stays beyond the end of any data.
void seekAbsolute(QXSTREAM& stream, uint64_t target) {
  stream.seekTarget = saturate<uint32_t>(target);
  stream.seekPending = true;
}

void skipWithoutSeeking(QXSTREAM& stream, uint32_t count) {
  Carry& carry = stream.carry;
  if (carry.serving) {
    if (count <= carry.unreadCount()) {
      carry.readPosition += count;
      return;
    }
    // The kind stands just after the carry's last byte, so it skips only the remainder: 20 when 50
    // are skipped with 30 unread.
    count -= carry.unreadCount();
    carry.clear();
  }
  stream.ops.skip(stream.impl, count);
}

}  // namespace

ZOLERROR fotoquel::qxstream_applyPendingSeek(QXSTREAM& stream) {
  // The flag is cleared whatever follows, so a failed seek is not tried again.
  if (!std::exchange(stream.seekPending, false)) return ZOLERR_OK;
  if (stream.ops.seek == nullptr) return ZOLERR_NOT_ALLOWED;
  ZOL_TRY(stream.ops.seek(stream.impl, stream.seekTarget));
  // Only after the kind has moved are the carried bytes out of date.
  stream.carry.clear();
  return ZOLERR_OK;
}

FileIdentity fotoquel::identityOf(const QXSTREAM* stream) { return stream != nullptr ? stream->file : FileIdentity{}; }

ZOLERROR qxstream_create(const QXSTREAM_OPS* ops, void* impl, QXSTREAM** stream) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  *stream = nullptr;
  if (ops == nullptr || !isConsistent(*ops)) return ZOLERR_BAD_ARGUMENT;
  Owned<QXSTREAM> made = allocate<QXSTREAM>(impl, *ops);
  if (!made) return ZOLERR_NO_MEMORY;
  ZOL_TRY(qxarray_create(kOriginsPerChunk, sizeof made->origin, kOriginsPerChunk, made->outerOrigins.receive()));
  *stream = made.release();
  return ZOLERR_OK;
}

void qxstream_destroy(QXSTREAM* stream) {
  if (stream == nullptr) return;
  // The kind goes first and may still do work, as a file stream writes out its waiting bytes.
  if (stream->ops.destroy != nullptr) stream->ops.destroy(stream->impl);
  destroy(stream);
}

ZOLERROR qxstream_clone(QXSTREAM* stream, QXSTREAM** clone) {
  if (stream == nullptr || clone == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (stream->ops.clone == nullptr) return ZOLERR_NOT_SUPPORTED;
  ZOL_TRY(stream->ops.clone(stream->impl, clone));
  (*clone)->file = stream->file;
  return ZOLERR_OK;
}

void* qxstream_getContext(const QXSTREAM* stream) { return stream->impl; }

ZOLERROR qxstream_auxData(const QXSTREAM* stream, uintptr_t* value) {
  if (stream == nullptr || value == nullptr) return ZOLERR_BAD_ARGUMENT;
  *value = stream->auxData;
  return ZOLERR_OK;
}

ZOLERROR qxstream_setAuxData(QXSTREAM* stream, uintptr_t value) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  stream->auxData = value;
  return ZOLERR_OK;
}

void qxstream_abort(QXSTREAM* stream) {
  // Closed before the release, which would otherwise ask the kind for this request again.
  // Releasing 0 bytes gives back all that was locked.
  stream->read.request = {};
  qxstream_readRelease(stream, 0);
  stream->write.kindWindow = nullptr;
  stream->write.kindLength = 0;
  stream->sticky = ZOLERR_OK;
}

ZOLERROR qxstream_getRemainingChunkSize(QXSTREAM* stream, uint32_t* count) {
  if (stream == nullptr || count == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (!stream->isIdle()) return ZOLERR_WRONG_STATE;
  *count = 0;
  if (stream->carry.serving) {
    *count = stream->carry.unreadCount();
  } else {
    stream->ops.getRemainingChunkSize(stream->impl, count);
  }
  return ZOLERR_OK;
}

int qxstream_canSeek(const QXSTREAM* stream) { return stream->ops.seek != nullptr; }

void qxstream_seek(QXSTREAM* stream, uint32_t position) {
  if (ZOL_FAILED(stream->sticky)) return;
  seekAbsolute(*stream, uint64_t{stream->origin} + position);
  // The target is recorded even when the seek is refused, and pushOrigin takes it as the position
  // in that case.
  if (stream->read.request.open || !qxstream_canSeek(stream)) stream->sticky = ZOLERR_NOT_ALLOWED;
}

void qxstream_skip(QXSTREAM* stream, uint32_t count) {
  if (ZOL_FAILED(stream->sticky)) return;
  if (stream->read.request.open) {
    stream->sticky = ZOLERR_NOT_ALLOWED;
  } else if (qxstream_canSeek(stream)) {
    uint32_t position = 0;
    stream->sticky = absolutePosition(*stream, position);
    // Skips add up without reaching the kind: from 100, skips of 20 and 30 leave a single seek to
    // 150.
    if (!ZOL_FAILED(stream->sticky)) seekAbsolute(*stream, uint64_t{position} + count);
  } else {
    skipWithoutSeeking(*stream, count);
  }
}

ZOLERROR qxstream_tell(QXSTREAM* stream, uint32_t* position) {
  ZOL_TRY(stream->sticky);
  ZOL_TRY(absolutePosition(*stream, *position));
  *position -= stream->origin;
  return ZOLERR_OK;
}

ZOLERROR qxstream_pushOrigin(QXSTREAM* stream) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (!stream->isIdle()) return ZOLERR_WRONG_STATE;
  // Saved before the checks below, so if one of them fails the entry stays, the origin is
  // unchanged, and a pop restores the same value.
  ZOL_TRY(qxarray_append(stream->outerOrigins.get(), sizeof stream->origin, &stream->origin));
  if (!stream->seekPending) ZOL_TRY(stream->sticky);
  uint32_t position = 0;
  ZOL_TRY(absolutePosition(*stream, position));
  stream->origin = position;
  return ZOLERR_OK;
}

ZOLERROR qxstream_popOrigin(QXSTREAM* stream) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (!stream->isIdle() || qxarray_getNumObjects(stream->outerOrigins.get()) == 0) return ZOLERR_WRONG_STATE;
  // Only the origin changes; the absolute position stays, so tell now answers relative to the
  // outer origin.
  qxarray_pop(stream->outerOrigins.get(), &stream->origin);
  return ZOLERR_OK;
}
