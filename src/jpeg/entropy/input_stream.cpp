/*
 * Supplies the bit reader with bytes, either from one buffer or from successive windows locked in
 * a QXSTREAM. A refill drops the zero stuffed after 0xFF and ends the data at the first marker,
 * after which zeros are read. To change windows, the used bytes are released, the bit offset is
 * carried over relative to the next window, and a seek reloads the accumulator once the new data
 * is attached.
 */
#include <algorithm>

#include "jpeg/entropy/bit_reader.h"
#include "jpeg/header/markers.h"

namespace fotoquel {
namespace {

// Bit offsets in a window must fit 32 bits.
constexpr uint32_t kLargestWindow = 1u << 28;

/// As the data holds it, markers and all.
uint8_t storedByteAt(const INPUTSTREAM& stream, uint32_t position) {
  return position < stream.size ? stream.data[position] : 0;
}

/// As the reader loads it: the data ends at the first marker met, and zeros follow.
uint8_t codedByteAt(const INPUTSTREAM& stream, uint32_t position) {
  return position < stream.codedSize ? stream.data[position] : 0;
}

// Leaves the position and the accumulator alone, so a reader already in use needs a seek
// afterwards.
void attach(INPUTSTREAM& stream, const uint8_t* data, uint32_t size, bool isLast) {
  stream.data = data;
  stream.size = size;
  stream.codedSize = size;
  stream.endOfStream = isLast;
  // More data may follow a window that is not the last, so its end is set early by the look-ahead,
  // unless the window is no longer than that.
  stream.end = isLast || size <= INPUTSTREAM_LOOK_AHEAD ? size : size - INPUTSTREAM_LOOK_AHEAD;
}

ZOLERROR sizeOfRequest(QXSTREAM* source, uint32_t limit, uint32_t& size) {
  size = std::min(limit, kLargestWindow) + INPUTSTREAM_LOOK_AHEAD;
  if (limit != 0) return ZOLERR_OK;
  uint32_t available = 0;
  ZOL_TRY(qxstream_getRemainingChunkSize(source, &available));
  // Twice the look-ahead leaves bytes to read before the early end that attach sets.
  size = available > INPUTSTREAM_LOOK_AHEAD ? std::min(available, kLargestWindow) : 2 * INPUTSTREAM_LOOK_AHEAD;
  return ZOLERR_OK;
}

}  // namespace

void inputStreamFillBits(INPUTSTREAM& stream) {
  const uint32_t plainBytes = stream.position - stream.stuffedBefore;
  // One bit per loaded byte tells whether a stuffed zero followed it. Bytes by which the position
  // moved since the last call count as plain and shift in zeros; after eight of them nothing older
  // is left in the accumulator.
  stream.stuffedBytes = plainBytes < sizeof stream.accumulator ? stream.stuffedBytes << plainBytes : 0;
  for (; stream.bitCount < BitReader::kRefillBits; stream.bitCount += kByteBits) {
    uint8_t byte = codedByteAt(stream, stream.position);
    uint32_t stuffed = 0;
    if (byte == kMarkerPrefix && stream.unstuff != 0) {
      // A last 0xFF of the bytes at hand is taken for data, as what follows it is unknown.
      if (storedByteAt(stream, stream.position + 1) == 0) {
        stuffed = 1;
      } else {
        // From here on codedByteAt gives zeros, though the position keeps growing, which is how
        // inputStreamCheckOverflow notices reading past the marker.
        stream.codedSize = stream.position;
        byte = 0;
      }
    }
    stream.accumulator |= uint64_t{byte} << (BitReader::kRefillBits - stream.bitCount);
    stream.stuffedBytes = stream.stuffedBytes << 1 | stuffed;
    stream.position += 1 + stuffed;
  }
  stream.stuffedBefore = stream.position;
}

bool skipRestartMarker(INPUTSTREAM& stream) {
  BitReader bits(stream);
  // Beyond the end of the data there is nothing to restart.
  if (bits.overran()) return false;
  bits.alignToByte();
  // Further 0xFF bytes may pad a marker: for FF FF D3 the search moves on by one and finds FF D3.
  // It needs the stored bytes, as the coded ones end before a marker.
  uint32_t at = bits.offset() / kByteBits;
  while (storedByteAt(stream, at) == kMarkerPrefix && storedByteAt(stream, at + 1) == kMarkerPrefix) ++at;
  const bool found = storedByteAt(stream, at) == kMarkerPrefix && isRestartMarker(storedByteAt(stream, at + 1));
  bits.seek((found ? at + kMarkerSize : at) * kByteBits);
  return found;
}

// Tries again with a further window for as long as the reader needs one. Finding no marker is not
// an error.
ZOLERROR skipRestartMarker(INPUTSTREAM& stream, QXSTREAM* source) {
  while (!skipRestartMarker(stream) && BitReader(stream).needsWindow()) ZOL_TRY(BitReader(stream).keepWindow(source));
  return ZOLERR_OK;
}

void releaseWindow(INPUTSTREAM& stream, QXSTREAM* source) {
  const uint32_t offset = offsetInData(stream);
  // The offset may lie beyond the window, but no more than its size can be released. At bit 803 of
  // 200 bytes, 100 are released and the next window starts at bit 3.
  const uint32_t used = std::min(offset / kByteBits, stream.size);
  if (stream.locked != 0) qxstream_readRelease(source, used);
  stream.locked = 0;
  stream.base += used;
  attach(stream, nullptr, 0, false);
  BitReader(stream).seek(offset - used * kByteBits);
}

}  // namespace fotoquel

using namespace fotoquel;

void inputStreamInit(INPUTSTREAM* reader, int unstuff) { *reader = {.unstuff = unstuff != 0}; }

void inputStreamSetBuffer(INPUTSTREAM* reader, const uint8_t* data, uint32_t length) {
  *reader = {.unstuff = reader->unstuff};
  attach(*reader, data, length, true);
}

ZOLERROR inputStreamReadLock(INPUTSTREAM* reader, QXSTREAM* stream) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  const ZOLERROR result = qxstream_readLock(stream, &data, &size);
  if (result != ZOLERR_END_OF_STREAM) ZOL_TRY(result);
  // Cleared so that releaseWindow only moves the offsets and does not release the lock just taken.
  reader->locked = 0;
  releaseWindow(*reader, stream);
  reader->locked = 1;
  attach(*reader, data, size, result == ZOLERR_END_OF_STREAM);
  inputStreamSeek(reader, offsetInData(*reader));
  return ZOLERR_OK;
}

ZOLERROR inputStreamUpdateFromStream(INPUTSTREAM* reader, QXSTREAM* stream, uint32_t limit) {
  releaseWindow(*reader, stream);
  uint32_t size = 0;
  ZOL_TRY(sizeOfRequest(stream, limit, size));
  qxstream_readRequest(stream, size);
  return inputStreamReadLock(reader, stream);
}

void inputStreamSeek(INPUTSTREAM* reader, uint32_t bitOffset) { BitReader(*reader).seek(bitOffset); }

// Nothing is skipped, so the same bits are still next afterwards.
uint32_t inputStreamGetBits(INPUTSTREAM* reader, uint32_t count) {
  constexpr uint32_t kMostBits = 32;
  BitReader bits(*reader);
  bits.refill();
  return count == 0 ? 0 : bits.peek(std::min(count, kMostBits));
}

int inputStreamCheckOverflow(const INPUTSTREAM* reader) {
  return offsetInData(*reader) > uint64_t{reader->codedSize} * kByteBits;
}

uint32_t inputStreamGetBitOffset(const INPUTSTREAM* reader) { return reader->base * kByteBits + offsetInData(*reader); }
