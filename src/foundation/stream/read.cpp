// The request, lock and release protocol of reading.
//
// A lock delivers its request in one of three ways:
//  - in place: the kind's own lock is passed on, when the carry is not serving and the kind delivers the whole
//    request or all that is left;
//  - from the carry alone, when its unread bytes hold the whole request; the kind is not asked;
//  - gathered: otherwise the kind's bytes are copied to the carry's end, lock after lock, until they complete the
//    request or the data ends. The kind's last lock stays held beneath the stream's, so that the release can give
//    back the copies that were not used, and reading returns to the kind's own memory as soon as it can.
#include "foundation/cpp_helpers/bytes.h"
#include "foundation/stream/stream_state.h"

using namespace fotoquel;

namespace {

/// What a lock hands over, and what it holds until its release.
struct Delivery {
  ZOLERROR result = ZOLERR_OK;
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  bool kindHeld = false;
  uint32_t kindBytesInCarry = 0;
};

// The bytes that the carry holds for the open request. The bytes of a held lock count as consumed: the release
// knows better, and asks again.
uint32_t carriedForRequest(const QXSTREAM& stream) {
  const uint32_t unread = stream.carry.serving ? stream.carry.unreadCount() : 0;
  return unread - std::min(unread, stream.read.lock.length);
}

// Asks the kind for the part of the open request that the carry does not hold. A request that the carry holds whole
// leaves the kind, and the sticky result, as they are.
void askKind(QXSTREAM& stream) {
  StreamReading::Request& request = stream.read.request;
  request.askedOfKind = request.size - std::min(request.size, carriedForRequest(stream));
  if (request.askedOfKind > 0 || !stream.carry.serving) {
    stream.sticky = stream.ops.readRequest(stream.impl, request.askedOfKind);
  }
}

// Appends bytes that the kind has just delivered to the carry, which starts serving with them if it did not yet.
ZOLERROR gather(QXSTREAM& stream, const uint8_t* data, uint32_t length) {
  Carry& carry = stream.carry;
  if (!carry.serving) {
    carry.clear();
    // The kind stands after the bytes it delivered.
    ZOL_TRY(stream.ops.tell(stream.impl, &carry.basePosition));
    carry.basePosition -= length;
    carry.serving = true;
  }
  // The carry grows with the bytes that arrive, so that a length field in a hostile file cannot make it huge. What
  // it needs never exceeds the request, since the kind is asked only for what the carry lacks.
  const uint32_t needed = carry.unreadCount() + length;
  const uint32_t grown = std::min(saturate<uint32_t>(uint64_t{needed} * 2), stream.read.request.size);
  ZOL_TRY(carry.reserve(needed > carry.bytes.size() ? grown : needed));
  std::copy_n(data, length, carry.bytes.data() + carry.fill);
  carry.fill += length;
  return ZOLERR_OK;
}

// Gathers what a lock of the kind delivered. A short answer with more to come is released at once, and the rest of
// the request asked for; a complete one, or the last there is, stays held beneath the stream's lock.
Delivery gatherFromKind(QXSTREAM& stream, ZOLERROR result, const uint8_t* data, uint32_t length) {
  const StreamReading::Request& request = stream.read.request;
  const uint32_t taken = std::min(length, request.askedOfKind);
  if (const ZOLERROR gathered = gather(stream, data, taken); ZOL_FAILED(gathered)) {
    stream.ops.readRelease(stream.impl, 0);
    return {gathered};
  }
  const bool complete = taken == request.askedOfKind;
  if (!complete && result != ZOLERR_END_OF_STREAM) {
    stream.ops.readRelease(stream.impl, taken);
    askKind(stream);
    return {ZOLERR_NEED_MORE_DATA};
  }
  return {.result = complete ? ZOLERR_OK : ZOLERR_END_OF_STREAM,
          .data = stream.carry.unread(),
          .length = stream.carry.unreadCount(),
          .kindHeld = true,
          .kindBytesInCarry = taken};
}

// Locks the kind for the part of the request that the carry lacks. Its answer is passed on in place when the carry
// is not serving and the answer is whole, or all there is; otherwise it is gathered.
Delivery lockKind(QXSTREAM& stream) {
  Delivery kind;
  kind.result = stream.ops.readLock(stream.impl, &kind.data, &kind.length);
  if (!delivers(kind.result)) return {kind.result};
  if (!stream.carry.serving && kind.result != ZOLERR_NEED_MORE_DATA) {
    kind.kindHeld = true;
    return kind;
  }
  return gatherFromKind(stream, kind.result, kind.data, kind.length);
}

// Consumes `used` bytes of the carry, the last `copies` of whose unread bytes are copies of the kind's held lock, and
// answers how many of the copies were used. The copies leave the carry, and the release of the kind's lock takes
// back those not used. Once the carry's own bytes are all consumed it stops serving.
uint32_t consumeCarry(Carry& carry, uint32_t used, uint32_t copies) {
  carry.readPosition += std::min(used, carry.unreadCount());
  carry.fill -= copies;
  if (carry.readPosition < carry.fill) return 0;
  const uint32_t usedCopies = carry.readPosition - carry.fill;
  carry.clear();
  return usedCopies;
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
  StreamReading::Request& request = stream->read.request;
  if (stream->ops.readRequest == nullptr) {
    stream->sticky = ZOLERR_NOT_ALLOWED;
  } else if (stream->isWriting()) {
    stream->sticky = ZOLERR_WRONG_STATE;
  } else if (request.open) {
    // A call that met ZOLERR_NEED_MORE_DATA resumes by asking again.
    if (size != request.size) stream->sticky = ZOLERR_REQUEST_SIZE_DIFFERS;
  } else {
    request = {.open = true, .size = size};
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
  if (!read.request.open) return ZOLERR_LOCK_WITHOUT_REQUEST;
  if (read.lock.held) return ZOLERR_ALREADY_LOCKED;
  if (stream->isWriting()) return ZOLERR_WRONG_STATE;

  // Nothing is held, so the kind was asked for all that the carry lacks.
  const Delivery delivery = read.request.askedOfKind > 0
                                ? lockKind(*stream)
                                : Delivery{.data = stream->carry.unread(), .length = read.request.size};
  if (delivery.result != ZOLERR_OK && delivery.result != ZOLERR_END_OF_STREAM) return delivery.result;

  read.request = {};
  read.lock = {.held = true,
               .length = delivery.length,
               .kindHeld = delivery.kindHeld,
               .kindBytesInCarry = delivery.kindBytesInCarry};
  *data = delivery.data;
  *length = delivery.length;
  return delivery.result;
}

void qxstream_readRelease(QXSTREAM* stream, uint32_t used) {
  StreamReading& read = stream->read;
  if (!read.lock.held) return;
  const StreamReading::Lock lock = std::exchange(read.lock, {});
  used = std::min(used, lock.length);
  const bool carried = stream->carry.serving;
  const uint32_t usedOfKind = carried ? consumeCarry(stream->carry, used, lock.kindBytesInCarry) : used;
  if (lock.kindHeld) stream->ops.readRelease(stream->impl, usedOfKind);
  // A request made during the lock could only guess what the carry would hold now.
  if (carried && read.request.open && !ZOL_FAILED(stream->sticky)) askKind(*stream);
}

ZOLERROR qxstream_readBytes(QXSTREAM* stream, void* dest, uint32_t count, uint32_t* got) {
  ZOL_TRY(stream->sticky);
  if (count == 0) return ZOLERR_BAD_ARGUMENT;
  if (!stream->read.request.open) qxstream_readRequest(stream, count);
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
