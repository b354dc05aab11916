// The decoding index as one string of bytes, all little-endian:
//
//   the count of segments and a reserved field, 16 bits each;
//   for each segment six 32-bit words: file offset, base bit, first and last MCU, file offset again, length;
//   for each MCU its bit offset, 16 bits;
//   for each block its mean sample, and then for each its length, a byte each.
#include "jpeg/entropy/block_decoder.h"
#include "jpeg/index/preparation.h"

using namespace fotoquel;

namespace {

constexpr size_t kHeadBytes = 2 * sizeof(uint16_t);

/// Bounds each segment's length, and its distance from the one before or from the start of the stream.
constexpr uint32_t kLongestSegment = 9000;

struct SegmentRecord {
  uint32_t fileOffset;
  uint32_t baseBit;
  uint32_t firstMcu;
  uint32_t lastMcu;
  uint32_t fileOffsetAgain;
  uint32_t length;
};

/// Where the parts start, in bytes.
struct Parts {
  Parts(const VOSKEL_DECODER& decoder, size_t segmentCount)
      : mcuOffsets(kHeadBytes + sizeProduct(segmentCount, sizeof(SegmentRecord))),
        means(mcuOffsets + sizeProduct(decoder.mcuCount(), sizeof(uint16_t))),
        lengths(means + sizeProduct(decoder.mcuCount(), decoder.blocksPerMcu)),
        end(lengths + (lengths - means)) {}

  uint64_t mcuOffsets;
  uint64_t means;
  uint64_t lengths;
  uint64_t end;
};

/// Spreads 0..255 over 0..2047 by repeating the top bits.
int16_t levelOfSample(uint8_t sample) {
  return static_cast<int16_t>(sample << kLevelShift | sample >> (8 - kLevelShift));
}

/// What an index can say of a segment, behind the one at `previousOffset` (0 for the first).
bool isWithinReach(uint32_t fileOffset, uint32_t length, uint32_t previousOffset) {
  return length <= kLongestSegment && fileOffset >= previousOffset && fileOffset - previousOffset <= kLongestSegment;
}

bool follows(const SegmentRecord& record, const DecodingIndex& index) {
  const uint32_t previousOffset = index.segments.empty() ? 0 : index.segments.back().fileOffset;
  if (record.firstMcu != index.firstOpenMcu() || record.lastMcu < record.firstMcu ||
      record.lastMcu >= index.mcuOffsets.size() || record.baseBit >= kByteBits ||
      !isWithinReach(record.fileOffset, record.length, previousOffset)) {
    return false;
  }
  return std::all_of(&index.mcuOffsets[record.firstMcu], &index.mcuOffsets[record.lastMcu] + 1,
                     [&](uint16_t offset) { return offset + record.baseBit < record.length * kByteBits; });
}

ZOLERROR readSegments(const uint8_t* records, uint16_t count, DecodingIndex& index) {
  index.segments.truncate(0);
  for (size_t i = 0; i < count; ++i) {
    SegmentRecord record;
    std::memcpy(&record, records + i * sizeof record, sizeof record);
    if (!follows(record, index)) return ZOLERR_CORRUPT_DATA;
    ZOL_TRY(index.segments.append({record.firstMcu, record.lastMcu, record.fileOffset, record.length, record.baseBit}));
  }
  return index.firstOpenMcu() == index.mcuOffsets.size() ? ZOLERR_OK : ZOLERR_CORRUPT_DATA;
}

}  // namespace

ZOLERROR voskel_getFullIndex(VOSKEL_DECODER* decoder, UTIL_BUFFER* out) {
  if (decoder == nullptr || out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = {};
  if (decoder->header->progressive) return ZOLERR_NOT_SUPPORTED;
  ZOL_TRY(voskel_prepareDecoder(decoder, nullptr));
  const DecodingIndex& index = decoder->index;
  if (index.recordedMcus < decoder->mcuCount()) return ZOLERR_ENDED_EARLY;
  const Parts parts(*decoder, index.segments.size());
  if (index.segments.size() > UINT16_MAX || parts.end > UINT32_MAX) return ZOLERR_DOES_NOT_FIT;
  // An index that no decoder would take back is not handed out: a header of more than the reach does that.
  for (uint32_t previousOffset = 0; const VOSKEL_SEGMENT& segment : index.segments) {
    if (!isWithinReach(segment.fileOffset, segment.length, previousOffset)) return ZOLERR_DOES_NOT_FIT;
    previousOffset = segment.fileOffset;
  }

  OwnedArray<uint8_t> bytes;
  ZOL_TRY(bytes.allocate(parts.end));
  storeLittle(bytes.data(), static_cast<uint32_t>(index.segments.size()));
  uint8_t* next = bytes.data() + kHeadBytes;
  for (const VOSKEL_SEGMENT& segment : index.segments) {
    const SegmentRecord record{segment.fileOffset, segment.baseBit,    segment.firstMcu,
                               segment.lastMcu,    segment.fileOffset, segment.length};
    std::memcpy(std::exchange(next, next + sizeof record), &record, sizeof record);
  }
  std::memcpy(next, index.mcuOffsets.data(), index.mcuOffsets.span().size_bytes());
  std::ranges::transform(index.dcLevels, bytes.data() + parts.means, sampleOfLevel);
  std::ranges::copy(index.lengths, bytes.data() + parts.lengths);
  *out = {static_cast<uint32_t>(parts.end), bytes.release()};
  return ZOLERR_OK;
}

ZOLERROR voskel_setFullIndex(VOSKEL_DECODER* decoder, const UTIL_BUFFER* in) {
  if (decoder == nullptr || in == nullptr || in->data == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (decoder->header->progressive) return ZOLERR_NOT_SUPPORTED;
  if (decoder->hasStartedPreparing()) return ZOLERR_WRONG_STATE;
  const uint16_t segmentCount = in->size >= kHeadBytes ? loadLittle<uint16_t>(in->data) : 0;
  const Parts parts(*decoder, segmentCount);
  if (segmentCount == 0 || in->size < parts.end) return ZOLERR_CORRUPT_DATA;
  ZOL_TRY(prepareForIndexingAlloc(*decoder));

  DecodingIndex& index = decoder->index;
  std::memcpy(index.mcuOffsets.data(), in->data + parts.mcuOffsets, index.mcuOffsets.span().size_bytes());
  ZOL_TRY(readSegments(in->data + kHeadBytes, segmentCount, index));
  std::transform(in->data + parts.means, in->data + parts.lengths, index.dcLevels.data(), levelOfSample);
  std::copy(in->data + parts.lengths, in->data + parts.end, index.lengths.data());
  index.recordedMcus = decoder->mcuCount();
  decoder->state = VOSKEL_DECODER::State::kPrepared;
  return ZOLERR_OK;
}
