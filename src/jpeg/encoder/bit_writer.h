// Putting bits into an OUTPUT_BITSTREAM: a few at a time, or a whole MCU at full speed.
#pragma once

#include <bit>
#include <span>

#include "fotoquel/jpeg/bit_writer.h"
#include "foundation/cpp_helpers/bytes.h"

namespace fotoquel {

enum class Stuffing { kOff, kOn };

/// Up to 32 bits; `bits` has none set above `length`.
struct BitString {
  uint32_t bits = 0;
  uint32_t length = 0;
};

void putBits(OUTPUT_BITSTREAM& writer, BitString string, Stuffing stuffing);

/// Takes a new lock unless `size` bytes are free in this one.
ZOLERROR makeRoom(OUTPUT_BITSTREAM& writer, uint32_t size);

/// Notes the first reason why the data is no longer whole.
void markLost(OUTPUT_BITSTREAM& writer, ZOLERROR reason);

/// Gathers bits in a scratch buffer, with no branch and no stuffing, to be added to the writer in one piece.
class BitPacker {
 public:
  /// Each put() stores a whole word, so the scratch needs this many bytes beyond those that it will hold.
  static constexpr size_t kSlack = sizeof(uint64_t);

  BitPacker(const OUTPUT_BITSTREAM& writer, uint8_t* scratch)
      : start_(scratch), next_(scratch), accumulator_(writer.accumulator), pending_(writer.pendingBits) {}

  void put(BitString string) { put(string.bits, string.length); }

  /// Up to 56 bits; `bits` has none set above `length`.
  void put(uint64_t bits, uint32_t length) {
    accumulator_ = accumulator_ << length | bits;
    pending_ += length;
    storeBig(next_, std::rotr(accumulator_, static_cast<int>(pending_)));
    next_ += pending_ / 8;
    pending_ %= 8;
  }

  /// The most that commit() can write.
  uint32_t stuffedSizeBound() const { return 2 * static_cast<uint32_t>(next_ - start_); }

  void commit(OUTPUT_BITSTREAM& writer) const {
    appendStuffed(writer, {start_, next_});
    writer.accumulator = static_cast<uint32_t>(accumulator_);
    writer.pendingBits = pending_;
  }

 private:
  static void appendStuffed(OUTPUT_BITSTREAM& writer, std::span<const uint8_t> bytes);

  const uint8_t* start_;
  uint8_t* next_;
  uint64_t accumulator_;
  uint32_t pending_;
};

}  // namespace fotoquel
