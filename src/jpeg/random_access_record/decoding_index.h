// The decoding index: where each MCU's coded data lies, and each block's DC level and coded length.
#pragma once

#include "foundation/cpp_helpers/list.h"
#include "jpeg/header/header_parts.h"

namespace fotoquel {

/// The most that a segment's MCUs can start from its first byte, as their offsets have 16 bits.
inline constexpr uint32_t kSegmentBytes = 8192;
inline constexpr uint32_t kSegmentBits = kSegmentBytes * 8;

/// The coded data of some whole MCUs. A byte in which one ends and the next begins belongs to both segments.
struct VOSKEL_SEGMENT {
  uint32_t firstMcu = 0;
  uint32_t lastMcu = 0;
  uint32_t fileOffset = 0;
  uint32_t length = 0;
  uint32_t baseBit = 0;       ///< Added to the offsets of its MCUs.
  OwnedArray<uint8_t> bytes;  ///< Empty when they are left in the stream.
};

/// Bit offsets and lengths count stuffed bytes, but no restart markers.
struct DecodingIndex {
  /// In place of a length that does not fit a byte: the block must be decoded to find its end.
  static constexpr uint8_t kUnknownLength = 0;

  ZOLERROR allocate(uint32_t mcuCount, uint32_t blocksPerMcu);

  void setBlock(size_t block, int32_t dcLevel, uint32_t length) {
    dcLevels[block] = static_cast<int16_t>(dcLevel);
    lengths[block] = length <= UINT8_MAX ? static_cast<uint8_t>(length) : kUnknownLength;
  }

  /// Makes a segment of the MCUs recorded since the last one, if there are any.
  ZOLERROR closeSegment(uint32_t fileOffset, ByteSpan bytes, bool keepBytes);

  uint32_t firstOpenMcu() const { return segments.empty() ? 0 : segments.back().lastMcu + 1; }

  /// The arrays say nothing of the MCUs from this one on: the data has ended before them.
  uint32_t recordedMcus = 0;
  OwnedArray<uint16_t> mcuOffsets;  ///< In bits, from the first byte of the MCU's segment.
  OwnedArray<int16_t> dcLevels;     ///< As the inverse transforms take them.
  OwnedArray<uint8_t> lengths;
  List<VOSKEL_SEGMENT> segments;
};

/// Finds the bytes of segments, and keeps those that it has had to read from the stream most recently. It knows them
/// by their place in the index, which may grow while it is in use.
class SegmentLoader {
 public:
  /// Makes the segment that holds `mcu` the current one.
  ZOLERROR select(const DecodingIndex& index, QXSTREAM* stream, uint32_t mcu) {
    if (current_ != kNone) {
      const VOSKEL_SEGMENT& segment = index.segments[current_];
      if (mcu >= segment.firstMcu && mcu <= segment.lastMcu) return ZOLERR_OK;
    }
    return selectOther(index, stream, mcu);
  }

  const VOSKEL_SEGMENT& current(const DecodingIndex& index) const { return index.segments[current_]; }
  const uint8_t* bytes() const { return bytes_; }

 private:
  static constexpr size_t kSlotCount = 4;
  static constexpr size_t kNone = SIZE_MAX;

  struct Slot {
    size_t segment = kNone;
    OwnedArray<uint8_t> buffer;
  };

  ZOLERROR selectOther(const DecodingIndex& index, QXSTREAM* stream, uint32_t mcu);
  ZOLERROR bringToFront(const DecodingIndex& index, size_t segment, QXSTREAM* stream);

  std::array<Slot, kSlotCount> slots_;
  size_t current_ = kNone;
  const uint8_t* bytes_ = nullptr;
};

/// Drops whatever others have left open on the stream, and seeks unless it stands at `position` already.
void moveStreamTo(QXSTREAM* stream, uint32_t position);

}  // namespace fotoquel
