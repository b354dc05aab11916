/*
 * Groups recorded MCUs into segments and brings a segment's bytes back when one of its MCUs is
 * wanted. closeSegment appends to the index while it is being recorded, and selectOther searches
 * it. Bytes kept in the index are used in place; others pass through bringToFront, which reads
 * them from the stream into a few slots ordered by latest use.
 */
#include "jpeg/random_access_record/decoding_index.h"

#include "foundation/stream/stream_io.h"

namespace fotoquel {

ZOLERROR DecodingIndex::allocate(uint32_t mcuCount, uint32_t blocksPerMcu) {
  ZOL_TRY(mcuOffsets.allocate(mcuCount));
  ZOL_TRY(dcLevels.allocate(sizeProduct(mcuCount, blocksPerMcu)));
  return lengths.allocate(dcLevels.size());
}

ZOLERROR DecodingIndex::closeSegment(uint32_t fileOffset, ByteSpan bytes, bool keepBytes) {
  if (recordedMcus == firstOpenMcu()) return ZOLERR_OK;
  VOSKEL_SEGMENT segment{firstOpenMcu(), recordedMcus - 1, fileOffset, static_cast<uint32_t>(bytes.size())};
  if (keepBytes) {
    ZOL_TRY(segment.bytes.allocate(bytes.size()));
    std::ranges::copy(bytes, segment.bytes.data());
  }
  return segments.append(std::move(segment));
}

ZOLERROR SegmentLoader::selectOther(const DecodingIndex& index, QXSTREAM* stream, uint32_t mcu) {
  current_ = kNone;
  // Segments lie in MCU order, so the first one that ends at or after the MCU holds it: with last
  // MCUs 9, 19 and 29, MCU 12 gives the second.
  const VOSKEL_SEGMENT* found = std::ranges::lower_bound(index.segments, mcu, {}, &VOSKEL_SEGMENT::lastMcu);
  if (found == index.segments.end()) return ZOLERR_FAILED;
  const auto place = static_cast<size_t>(found - index.segments.begin());
  const bool inMemory = found->bytes.size() == found->length;
  if (!inMemory) ZOL_TRY(bringToFront(index, place, stream));
  bytes_ = inMemory ? found->bytes.data() : slots_.front().buffer.data();
  current_ = place;
  return ZOLERR_OK;
}

ZOLERROR SegmentLoader::bringToFront(const DecodingIndex& index, size_t place, QXSTREAM* stream) {
  // The search leaves out the last slot, so a miss also ends there, on the slot unused for
  // longest. Slots holding 7, 3, 5, 1 become 5, 7, 3, 1 for segment 5, while segment 9 takes over
  // the slot of 1.
  const auto holderOrOldest = std::ranges::find(slots_.begin(), slots_.end() - 1, place, &Slot::segment);
  std::rotate(slots_.begin(), holderOrOldest, holderOrOldest + 1);
  Slot& slot = slots_.front();
  if (slot.segment == place) return ZOLERR_OK;

  const VOSKEL_SEGMENT& segment = index.segments[place];
  // A read that fails below must not leave the slot claiming a segment whose bytes it lacks.
  slot.segment = kNone;
  if (slot.buffer.size() < segment.length) ZOL_TRY(slot.buffer.allocate(std::max(segment.length, kSegmentBytes)));
  moveStreamTo(stream, segment.fileOffset);
  ReadLock lock(stream);
  ZOL_TRY(lock.acquire(segment.length));
  if (lock.size() < segment.length) return ZOLERR_END_OF_STREAM;
  std::copy_n(lock.data(), segment.length, slot.buffer.data());
  // The next segment most often begins in this one's last byte.
  lock.consume(segment.length - 1);
  slot.segment = place;
  return ZOLERR_OK;
}

void moveStreamTo(QXSTREAM* stream, uint32_t position) {
  qxstream_abort(stream);
  uint32_t current = 0;
  if (qxstream_tell(stream, &current) != ZOLERR_OK || current != position) qxstream_seek(stream, position);
}

}  // namespace fotoquel
