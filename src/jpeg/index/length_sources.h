// Where the recorder learns the coded lengths of blocks.
//
// A source is told when an MCU begins, and is then asked to pass over each of its blocks, whose DC difference has been
// read. Its constants say how the scan is cut into segments and how DC levels are kept.
#pragma once

#include "jpeg/entropy/block_decoder.h"
#include "jpeg/index/korvex_groups.h"
#include "jpeg/random_access_record/decoding_index.h"

namespace fotoquel {

/// Which block of its MCU a source is asked to pass over, and the DC level that the index keeps for it.
struct BlockOfMcu {
  uint32_t index;
  int32_t level;
};

/// The recorder sees this much from the start of a segment: room for the longest MCU behind the last that may begin.
inline constexpr uint32_t kWindowBytes = 2 * kSegmentBytes;

/// Finds every length by decoding the block's AC codes.
struct DecodedLengths {
  /// An MCU that starts this far into a segment begins the next one.
  static constexpr uint32_t kCutBits = kSegmentBits;
  /// How far into a segment an MCU may end.
  static constexpr uint32_t kReachBits = kSegmentBits;
  /// Whether an MCU that ends further may be read again, in a segment of its own.
  static constexpr bool kCanRepeat = true;
  /// How far into a segment an MCU may start at all.
  static constexpr uint32_t kLatestStart = UINT32_MAX;

  /// Fifteen bits, with their sign.
  static int32_t storedLevel(int32_t level) { return static_cast<int16_t>(static_cast<uint32_t>(level) << 1) >> 1; }

  ZOLERROR beginMcu() { return ZOLERR_OK; }
  ZOLERROR status() const { return ZOLERR_OK; }

  /// Leaves the reader behind the block that began at `start`, and returns that offset.
  static uint32_t pass(BitReader& bits, const ZOLJPEG_COMPONENT& component, size_t /*index*/, uint32_t /*start*/,
                       BlockOfMcu /*block*/) {
    skipAc(bits, *component.acDecoder);
    return bits.offset();
  }
};

/// What the sources that are told lengths have in common. They cannot go back, so they cut a segment in good time.
struct GivenLengths {
  static constexpr uint32_t kCutBits = 61440;
  static constexpr bool kCanRepeat = false;

  static int32_t storedLevel(int32_t level) { return std::clamp(level, 0, kMaxLevel); }

  static uint32_t jump(BitReader& bits, uint32_t offset) {
    bits.seek(offset);
    return offset;
  }
};

/// Takes the lengths from tags, of which there must be enough.
class TagLengths : public GivenLengths {
 public:
  static constexpr uint32_t kOverhangBytes = 1016;
  static constexpr uint32_t kReachBits = (kSegmentBytes + kOverhangBytes) * kByteBits;
  static constexpr uint32_t kLatestStart = kSegmentBits;

  explicit TagLengths(const uint8_t* tags) : next_(tags) {}

  ZOLERROR beginMcu() { return ZOLERR_OK; }
  ZOLERROR status() const { return ZOLERR_OK; }

  uint32_t pass(BitReader& bits, const ZOLJPEG_COMPONENT&, size_t, uint32_t start, BlockOfMcu) {
    return jump(bits, start + loadLittle<uint16_t>(std::exchange(next_, next_ + sizeof(uint16_t))));
  }

 private:
  const uint8_t* next_;
};

/// Takes the lengths from a compressed index, and decodes the blocks that it leaves out.
class CompressedLengths : public GivenLengths {
 public:
  static constexpr uint32_t kReachBits = kWindowBytes * kByteBits;
  static constexpr uint32_t kLatestStart = UINT32_MAX;

  CompressedLengths(const UTIL_BUFFER& data, const McuLayout& layout, const ZOLJPEG_COMPONENT* components)
      : components_(components), groups_(layout) {
    inputStreamSetBuffer(&reader_, data.data, data.size);
  }

  bool suitsPicture() const { return groups_.isSupported(); }

  ZOLERROR beginMcu() {
    return groups_.enterMcu([this](int component, KorvexGroup& group) {
      const auto blocks = static_cast<uint32_t>(unfoldRun(voskel_inputCoefficient(components_[component])));
      group.mcusLeft = blocks / group.blocksPerMcu;
      if (blocks % group.blocksPerMcu != 0) fail(ZOLERR_CORRUPT_DATA);
      return status_;
    });
  }

  ZOLERROR status() const { return status_; }

  uint32_t pass(BitReader& bits, const ZOLJPEG_COMPONENT& component, size_t index, uint32_t start, BlockOfMcu block) {
    KorvexGroup& group = groups_[index];
    if (group.coded) {
      group.previousLength += voskel_inputCoefficient(component);
      if (group.previousLength < 0 || group.previousLength > UINT16_MAX) fail(ZOLERR_CORRUPT_DATA);
      return jump(bits, start + static_cast<uint16_t>(group.previousLength));
    }
    const uint32_t end = DecodedLengths::pass(bits, component, index, start, block);
    group.previousLength = static_cast<int32_t>(end - start);
    return end;
  }

 private:
  void fail(ZOLERROR reason) {
    if (!ZOL_FAILED(status_)) status_ = reason;
  }

  int32_t voskel_inputCoefficient(const ZOLJPEG_COMPONENT& component) {
    BitReader bits(reader_);
    const uint32_t start = bits.offset();
    const int32_t value = decodeDc(bits, *component.dcDecoder);
    if (bits.overran()) fail(ZOLERR_ENDED_EARLY);
    // An invalid code takes no bits, and would stand for empty runs without end.
    if (bits.offset() == start) fail(ZOLERR_CORRUPT_DATA);
    return value;
  }

  const ZOLJPEG_COMPONENT* components_;
  KorvexGroups groups_;
  INPUTSTREAM reader_{};
  ZOLERROR status_ = ZOLERR_OK;
};

}  // namespace fotoquel
