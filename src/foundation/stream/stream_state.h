// The front object that all kinds of stream share.
#pragma once

#include <cstring>

#include "fotoquel/foundation/stream.h"
#include "foundation/cpp_helpers/handles.h"
#include "foundation/files/file_identity.h"

namespace fotoquel {

/// Holds the bytes of a read or a write that straddles what the kind can offer in one piece. Those from the read
/// position to the fill are not yet passed on, and readPosition <= fill <= bytes.size().
///
/// While it serves reads, its unread bytes are the stream's next ones, byte i lies at basePosition + i, and the kind
/// stands at basePosition + fill, right after them.
struct Carry {
  OwnedArray<uint8_t> bytes;
  uint32_t readPosition = 0;
  uint32_t fill = 0;
  uint32_t basePosition = 0;  ///< Where byte 0 lies in the stream.
  bool serving = false;       ///< Reads come from here before they come from the kind.

  uint8_t* unread() const { return bytes.data() + readPosition; }
  uint32_t unreadCount() const { return fill - readPosition; }

  void clear() {
    readPosition = fill = 0;
    serving = false;
  }

  /// Makes room for `size` bytes from the read position on, by moving the unread ones to the front or by growing.
  ZOLERROR reserve(uint32_t size) {
    if (size <= bytes.size() - readPosition) return ZOLERR_OK;
    if (size > bytes.size()) ZOL_TRY(bytes.resize(size));
    std::memmove(bytes.data(), unread(), unreadCount());
    basePosition += readPosition;
    fill -= std::exchange(readPosition, 0);
    return ZOLERR_OK;
  }
};

/// The read side of a stream. A request may be opened while a lock is held, for the bytes after the lock.
struct StreamReading {
  /// All zero unless open.
  struct Request {
    bool open = false;
    uint32_t size = 0;
    /// The part that the carry cannot serve, which the kind has been asked for. 0 only when the carry holds the
    /// whole request (the kind is then not asked), when the request is for nothing, or when a pending seek failed.
    uint32_t askedOfKind = 0;
  };

  /// All zero unless held.
  struct Lock {
    bool held = false;
    uint32_t length = 0;
    bool kindHeld = false;          ///< The kind's own lock lies beneath, and is released with this one.
    uint32_t kindBytesInCarry = 0;  ///< Copies of the kind's held lock at the carry's end; 0 unless the carry serves.
  };

  Request request;
  Lock lock;
};

struct StreamWriting {
  bool locked = false;
  bool responded = false;
  bool carried = false;  ///< The caller's window is the carry.
  uint32_t lockLength = 0;
  uint8_t* kindWindow = nullptr;
  uint32_t kindLength = 0;
};

/// Whether a lock with this result delivers bytes, if fewer than were asked for.
constexpr bool delivers(ZOLERROR result) {
  return result == ZOLERR_OK || result == ZOLERR_END_OF_STREAM || result == ZOLERR_NEED_MORE_DATA;
}

}  // namespace fotoquel

struct QXSTREAM {
  void* impl;
  QXSTREAM_OPS ops;
  ZOLERROR sticky = ZOLERR_OK;
  fotoquel::StreamReading read;
  fotoquel::StreamWriting write;
  fotoquel::Carry carry;
  bool seekPending = false;
  uint32_t seekTarget = 0;  ///< Absolute, as is the origin.
  uint32_t origin = 0;
  fotoquel::Owned<QXARRAY, qxarray_destroy> outerOrigins;
  int32_t byteOrder = QXSTREAM_LITTLE_ENDIAN;
  uintptr_t auxData = 0;
  fotoquel::FileIdentity file;

  bool isReading() const { return read.request.open || read.lock.held; }
  bool isWriting() const { return write.locked || write.responded; }
  bool isIdle() const { return !isReading() && !isWriting(); }
};

namespace fotoquel {

/// Seeks are lazy: the kind hears of one only when data is needed. Succeeds at once when none is pending.
ZOLERROR qxstream_applyPendingSeek(QXSTREAM& stream);

/// Wraps the record of a kind in a stream, which then owns it. An empty record stands for a failed allocation.
template <class Kind>
ZOLERROR createStream(const QXSTREAM_OPS& ops, Owned<Kind> kind, QXSTREAM** stream) {
  *stream = nullptr;
  if (!kind) return ZOLERR_NO_MEMORY;
  ZOL_TRY(qxstream_create(&ops, kind.get(), stream));
  kind.release();
  return ZOLERR_OK;
}

/// Prepares the target of a fillBuffer slot for `remaining` bytes, and answers how many of them it takes.
uint32_t prepareToFill(UTIL_BUFFER& target, uint32_t remaining);

}  // namespace fotoquel
