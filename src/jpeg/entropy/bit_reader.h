// Reading an INPUTSTREAM in hot loops.
#pragma once

#include <bit>

#include "fotoquel/jpeg/input_stream.h"
#include "foundation/cpp_helpers/bytes.h"
#include "foundation/cpp_helpers/try.h"

namespace fotoquel {

inline constexpr uint32_t kByteBits = 8;

/// Loads single bytes until BitReader::kRefillBits bits are there. It alone deals with stuffing, markers and the data's
/// end.
[[gnu::cold]] void inputStreamFillBits(INPUTSTREAM& stream);

/// Works on a stream's state in registers, and writes it back when it ends. Until then nothing else may use the stream.
class BitReader {
 public:
  /// What may be read after each refill.
  static constexpr uint32_t kRefillBits = 56;

  explicit BitReader(INPUTSTREAM& stream) : stream_(stream) { load(); }
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;
  ~BitReader() { store(); }

  /// Cheaper than a branch on whether it is needed. A word with a byte 0xFF, which may be a marker, takes the slow way.
  void refill() {
    if (uint64_t{position_} + sizeof bits_ <= stream_.codedSize) [[likely]] {
      const auto word = loadBig<uint64_t>(stream_.data + position_);
      if (!hasByteOfOnes(word)) [[likely]] {
        // What lands below the whole bytes is the data that follows, which the next refill puts in the same place.
        bits_ |= word >> count_;
        position_ += (kWidth - 1 - count_) / kByteBits;
        count_ |= kRefillBits;
        return;
      }
    }
    outside([&] { inputStreamFillBits(stream_); });
  }

  void need(uint32_t count) {
    if (count_ < count) refill();
  }

  /// The next 1 to 32 bits.
  uint32_t peek(uint32_t count) const { return static_cast<uint32_t>(bits_ >> (kWidth - count)); }

  /// A word whose lowest bits are the last of the next `count`.
  uint32_t peekEndingAt(uint32_t count) const {
    return static_cast<uint32_t>(std::rotl(bits_, static_cast<int>(count)));
  }

  void skip(uint32_t count) {
    bits_ <<= count;
    count_ -= count;
  }

  /// Reads 0 to 32 bits, refilling if need be.
  uint32_t read(uint32_t count) {
    need(count);
    const auto value = static_cast<uint32_t>(bits_ >> 1 >> (kWidth - 1 - count));
    skip(count);
    return value;
  }

  void alignToByte() { skip(count_ % kByteBits); }

  /// Of the next unread bit in the current data.
  uint32_t offset() const { return offsetOf(stream_, position_, count_); }

  /// Also past a marker: what follows is read as data, up to the next one.
  void seek(uint32_t offset) {
    position_ = offset / kByteBits;
    bits_ = 0;
    count_ = 0;
    stream_.stuffedBytes = 0;
    stream_.codedSize = stream_.size;
    refill();
    skip(offset % kByteBits);
  }

  /// Whether bits beyond the data, or beyond a marker in it, have been read.
  bool overran() const { return position_ > stream_.codedSize && divideUpToBytes(offset()) > stream_.codedSize; }

  /// Whether another block could run into the end of a window that more data follows. Data that ends at a marker in
  /// this window needs no other.
  bool needsWindow() const {
    return position_ >= stream_.end && stream_.endOfStream == 0 && stream_.codedSize == stream_.size;
  }

  /// Call before each block of a stream that is read in windows.
  ZOLERROR keepWindow(QXSTREAM* source) {
    ZOLERROR result = ZOLERR_OK;
    if (needsWindow()) [[unlikely]] {
      outside([&] { result = inputStreamUpdateFromStream(&stream_, source, INPUTSTREAM_WINDOW); });
    }
    return result;
  }

  static uint32_t offsetOf(const INPUTSTREAM& stream, uint32_t position, uint32_t count) {
    const uint32_t heldBytes = divideUpToBytes(count);
    const uint32_t plainBytes = position - stream.stuffedBefore;
    if (plainBytes < heldBytes) [[unlikely]] {
      position -= std::popcount(stream.stuffedBytes & ((1u << (heldBytes - plainBytes)) - 1));
    }
    return position * kByteBits - count;
  }

 private:
  static constexpr uint32_t kWidth = 64;

  static constexpr uint32_t divideUpToBytes(uint32_t bits) { return (bits + kByteBits - 1) / kByteBits; }

  static constexpr bool hasByteOfOnes(uint64_t word) {
    constexpr uint64_t kLowBits = 0x0101010101010101;
    constexpr uint64_t kHighBits = 0x8080808080808080;
    return (word & ~(word + kLowBits) & kHighBits) != 0;
  }

  template <class Action>
  void outside(Action action) {
    store();
    action();
    load();
  }

  void load() {
    bits_ = stream_.accumulator;
    count_ = stream_.bitCount;
    position_ = stream_.position;
  }

  void store() {
    stream_.accumulator = bits_;
    stream_.bitCount = count_;
    stream_.position = position_;
  }

  INPUTSTREAM& stream_;
  uint64_t bits_;
  uint32_t count_;
  uint32_t position_;
};

/// Of the next unread bit in the current data.
inline uint32_t offsetInData(const INPUTSTREAM& stream) {
  return BitReader::offsetOf(stream, stream.position, stream.bitCount);
}

/// Drops the rest of the byte, and then a restart marker with the fill bytes before it, if the data has one there.
bool skipRestartMarker(INPUTSTREAM& stream);

/// The same for a stream that is read in windows, which any number of fill bytes may outlast.
ZOLERROR skipRestartMarker(INPUTSTREAM& stream, QXSTREAM* source);

/// Gives up the read lock, if there is one, having consumed the whole bytes read. The place in a byte is kept.
void releaseWindow(INPUTSTREAM& stream, QXSTREAM* source);

}  // namespace fotoquel
