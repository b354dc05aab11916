// The request, lock and release protocol of reading.
#include "foundation/stream/stream_state.h"
#include "foundation/support/bytes.h"

using namespace fotoquel;

namespace {

// Asks the kind for that part of the request which the carry does not hold. Locked bytes count as consumed.
void askKind(QXSTREAM& stream) {
  StreamReading& read = stream.read;
  const uint32_t unread = stream.carry.serving ? stream.carry.unreadCount() : 0;
  const uint32_t carried = unread - std::min(unread, read.lockLength);
  read.askedOfKind = read.requestSize - std::min(read.requestSize, carried);
  if (read.askedOfKind > 0 || !stream.carry.serving) {
    stream.sticky = stream.ops.readRequest(stream.impl, read.askedOfKind);
  }
}

ZOLERROR appendToCarry(QXSTREAM& stream, const uint8_t* data, uint32_t length) {
  Carry& carry = stream.carry;
  if (!carry.serving) {
    carry.clear();
    ZOL_TRY(stream.ops.tell(stream.impl, &carry.basePosition));
    carry.basePosition -= length;
    carry.serving = true;
  }
  // The carry grows with the bytes that arrive, so that a length field in a hostile file cannot make it huge.
  const uint32_t needed = carry.unreadCount() + length;
  const bool grows = needed > carry.bytes.size();
  ZOL_TRY(carry.reserve(grows ? std::min(saturate<uint32_t>(uint64_t{needed} * 2), stream.read.requestSize) : needed));
  std::copy_n(data, length, carry.bytes.data() + carry.fill);
  carry.fill += length;
  return ZOLERR_OK;
}

// Locks the kind. What it delivers is passed on in place when it is the whole answer, else gathered in the carry.
ZOLERROR lockKind(QXSTREAM& stream, const uint8_t*& data, uint32_t& length) {
  StreamReading& read = stream.read;
  const ZOLERROR result = stream.ops.readLock(stream.impl, &data, &length);
  if (!delivers(result)) return result;
  if (!stream.carry.serving && result != ZOLERR_NEED_MORE_DATA) {
    read.kindLocked = true;
    return result;
  }

  const uint32_t taken = std::min(length, read.askedOfKind);
  if (const ZOLERROR appended = appendToCarry(stream, data, taken); ZOL_FAILED(appended)) {
    stream.ops.readRelease(stream.impl, 0);
    return appended;
  }
  const bool complete = taken == read.askedOfKind;
  if (!complete && result != ZOLERR_END_OF_STREAM) {
    stream.ops.readRelease(stream.impl, taken);
    askKind(stream);
    return ZOLERR_NEED_MORE_DATA;
  }
  read.kindLocked = true;
  read.kindBytesInCarry = taken;
  data = stream.carry.unread();
  length = stream.carry.unreadCount();
  return complete ? ZOLERR_OK : ZOLERR_END_OF_STREAM;
}

// Consumes bytes of the carry, and answers how many of them belong to the kind's lock. The rest of that lock leaves
// the carry again, so that reading returns to the kind's own memory as soon as it can.
uint32_t consumeCarry(QXSTREAM& stream, uint32_t used) {
  Carry& carry = stream.carry;
  carry.readPosition += std::min(used, carry.unreadCount());
  carry.fill -= stream.read.kindBytesInCarry;
  if (carry.readPosition < carry.fill) return 0;
  const uint32_t usedOfKind = carry.readPosition - carry.fill;
  carry.clear();
  return usedOfKind;
}

template <class Integer>
ZOLERROR readInteger(QXSTREAM* stream, Integer* value) {
  ZOL_TRY(stream->sticky);
  qxstream_readRequest(stream, sizeof(Integer));
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  ZOL_TRY(qxstream_readLock(stream, &data, &length));
  *value = stream->byteOrder == QXSTREAM_LITTLE_ENDIAN ? loadLittle<Integer>(data) : loadBig<Integer>(data);
  qxstream_readRelease(stream, length);
  return ZOLERR_OK;
}

}  // namespace

void qxstream_readRequest(QXSTREAM* stream, uint32_t size) {
  StreamReading& read = stream->read;
  if (stream->ops.readRequest == nullptr) {
    stream->sticky = ZOLERR_NOT_ALLOWED;
  } else if (stream->isWriting()) {
    stream->sticky = ZOLERR_WRONG_STATE;
  } else if (read.requested) {
    if (size != read.requestSize) stream->sticky = ZOLERR_REQUEST_SIZE_DIFFERS;
  } else {
    read.requested = true;
    read.requestSize = size;
    if (stream->seekPending) {
      stream->sticky = qxstream_applyPendingSeek(*stream);
      if (ZOL_FAILED(stream->sticky)) return;
    }
    askKind(*stream);
  }
}

ZOLERROR qxstream_readLock(QXSTREAM* stream, const uint8_t** data, uint32_t* length) {
  StreamReading& read = stream->read;
  *data = nullptr;
  *length = 0;
  ZOL_TRY(stream->sticky);
  if (!read.requested) return ZOLERR_LOCK_WITHOUT_REQUEST;
  if (read.locked) return ZOLERR_ALREADY_LOCKED;
  if (stream->isWriting()) return ZOLERR_WRONG_STATE;

  const uint8_t* delivered = stream->carry.unread();
  uint32_t count = read.requestSize;
  const ZOLERROR result = read.askedOfKind > 0 ? lockKind(*stream, delivered, count) : ZOLERR_OK;
  if (result != ZOLERR_OK && result != ZOLERR_END_OF_STREAM) return result;

  read.requested = false;
  read.locked = true;
  read.lockLength = *length = count;
  *data = delivered;
  return result;
}

void qxstream_readRelease(QXSTREAM* stream, uint32_t used) {
  StreamReading& read = stream->read;
  if (!read.locked) return;
  used = std::min(used, read.lockLength);
  const bool carried = stream->carry.serving;
  if (carried) used = consumeCarry(*stream, used);
  if (read.kindLocked) stream->ops.readRelease(stream->impl, used);
  read.locked = read.kindLocked = false;
  read.lockLength = read.kindBytesInCarry = 0;
  // A request made during the lock could only guess what the carry would hold now.
  if (carried && read.requested && !ZOL_FAILED(stream->sticky)) askKind(*stream);
}

ZOLERROR qxstream_readBytes(QXSTREAM* stream, void* dest, uint32_t count, uint32_t* got) {
  ZOL_TRY(stream->sticky);
  if (count == 0) return ZOLERR_BAD_ARGUMENT;
  if (!stream->read.requested) qxstream_readRequest(stream, count);
  const uint8_t* data = nullptr;
  const ZOLERROR result = qxstream_readLock(stream, &data, got);
  if (*got == 0) return result;
  *got = std::min(*got, count);
  std::memcpy(dest, data, *got);
  qxstream_readRelease(stream, *got);
  return result;
}

void qxstream_setByteOrder(QXSTREAM* stream, int32_t order) { stream->byteOrder = order; }

ZOLERROR qxstream_readInt8(QXSTREAM* stream, int8_t* value) { return readInteger(stream, value); }
ZOLERROR qxstream_readUInt8(QXSTREAM* stream, uint8_t* value) { return readInteger(stream, value); }
ZOLERROR qxstream_readInt16(QXSTREAM* stream, int16_t* value) { return readInteger(stream, value); }
ZOLERROR qxstream_readUInt16(QXSTREAM* stream, uint16_t* value) { return readInteger(stream, value); }
ZOLERROR qxstream_readInt32(QXSTREAM* stream, int32_t* value) { return readInteger(stream, value); }
ZOLERROR qxstream_readUInt32(QXSTREAM* stream, uint32_t* value) { return readInteger(stream, value); }

uint32_t qxstream_fillBuffer(QXSTREAM* stream, UTIL_BUFFER* buffer) {
  if (stream == nullptr || buffer == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (stream->ops.fillBuffer == nullptr) return ZOLERR_NOT_SUPPORTED;
  if (stream->seekPending) {
    stream->sticky = qxstream_applyPendingSeek(*stream);
    if (ZOL_FAILED(stream->sticky)) return 0;
  }
  return stream->ops.fillBuffer(stream->impl, buffer);
}

uint32_t fotoquel::prepareToFill(UTIL_BUFFER& target, uint32_t remaining) {
  if (target.size == 0) {
    OwnedArray<uint8_t> block;
    if (ZOL_FAILED(block.allocate(remaining))) return 0;
    target = {remaining, block.release()};
  }
  return std::min(remaining, target.size);
}
