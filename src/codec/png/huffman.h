// The prefix codes of DEFLATE (RFC 1951), and the bit reader that feeds them.
#pragma once

#include <array>
#include <span>

#include "foundation/cpp_helpers/bytes.h"

namespace fotoquel::png {

/// Reads bits from the low end of each byte. It loads whole words, so it looks up to kOverread bytes ahead. A refill
/// leaves all kBufferBits of the buffer holding data, so that after n bits have been dropped since, kBufferBits - n
/// bits can be looked at, more than are counted.
class DeflateBitReader {
 public:
  static constexpr size_t kOverread = 16;
  static constexpr unsigned kBufferBits = 64;
  /// The fewest bits counted after a refill, which takes whole bytes alone.
  static constexpr unsigned kRefilledBits = kBufferBits - 8;

  DeflateBitReader(const uint8_t* data, size_t bitPosition) : data_(data), next_(data + bitPosition / 8) {
    refill();
    drop(bitPosition % 8);
  }

  /// Makes at least kRefilledBits available.
  void refill() {
    bits_ |= loadLittle<uint64_t>(next_) << count_;
    next_ += (kBufferBits - 1 - count_) / 8;
    count_ |= kRefilledBits;  // The whole bytes taken bring it to kRefilledBits + count_ % 8.
  }

  uint32_t peek() const { return static_cast<uint32_t>(bits_); }

  void drop(unsigned count) {
    bits_ >>= count;
    count_ -= count;
  }

  uint32_t take(unsigned count) {
    const uint32_t value = peek() & ((1u << count) - 1);
    drop(count);
    return value;
  }

  const uint8_t* nextByte() const { return next_; }
  size_t position() const { return static_cast<size_t>(next_ - data_) * 8 - count_; }

 private:
  const uint8_t* data_;
  const uint8_t* next_;
  uint64_t bits_ = 0;
  unsigned count_ = 0;
};

/// What a code stands for, in one word that stays in a register.
class Symbol {
 public:
  enum Kind : uint32_t { kInvalid = 0, kLiteral = 0x1000, kRange = 0x2000, kEndOfBlock = 0x4000, kSubtable = 0x8000 };

  Symbol() = default;
  constexpr Symbol(Kind kind, uint32_t value = 0, uint32_t extraBits = 0)
      : word_(value << 16 | kind | extraBits << 8) {}

  constexpr Symbol withCodeLength(uint32_t length) const {
    Symbol coded = *this;
    coded.word_ |= length;
    return coded;
  }

  /// Two literals in one entry: the first in the low byte of the value, the length of its code in the extra bits.
  /// Of the words of two literals' entries, or of vectors of them, by sums alone.
  template <class Words>
  static constexpr Words pairWords(Words first, Words second) {
    return first + (second >> 16 << 24) + (codeLengths(first) << 8) + codeLengths(second);
  }

  /// Where two entries' words are literals whose codes fit in `bits` together.
  template <class Words>
  static constexpr auto pairFits(Words first, Words second, unsigned bits) {
    return ((first & second & uint32_t{kLiteral}) != 0) & (codeLengths(first) + codeLengths(second) <= bits);
  }

  template <class Words>
  static constexpr Words codeLengths(Words words) {
    return words & kLengthBits;
  }

  constexpr uint32_t word() const { return word_; }

  constexpr bool is(Kind kind) const { return (word_ & kind) != 0; }
  /// The bits to consume: of a range, its code and the extra bits after it.
  constexpr unsigned codeLength() const { return word_ & kLengthBits; }
  constexpr unsigned extraBits() const { return word_ >> 8 & 0xF; }

  /// Of a range, the number that `bits`, from its code on, select.
  constexpr uint32_t rangeValue(uint32_t bits) const {
    return value() + (bits >> (codeLength() - extraBits()) & ((1u << extraBits()) - 1));
  }

  /// The literal, the start of the range, or the index of the subtable.
  constexpr uint32_t value() const { return word_ >> 16; }

  /// Of a literal entry: 1, or 2 for a pair.
  size_t literals() const { return extraBits() != 0 ? 2 : 1; }

 private:
  static constexpr uint32_t kLengthBits = 0xFF;

  uint32_t word_;
};

inline constexpr unsigned kMaxCodeLength = 15;
inline constexpr size_t kMaxSymbols = 288;  ///< Of any code of DEFLATE.

/// Fills a table of 2^rootBits entries, and a subtable behind it for each prefix of longer codes. The code may be
/// incomplete or empty; false when it has more codes than there is room for.
bool buildCodeTable(std::span<const uint8_t> lengths, const Symbol* meanings, unsigned rootBits, Symbol* table);

/// Makes each root entry of a literal whose code leaves room for the next literal's code a pair of the two.
/// `root` holds a power of two entries, four or more.
void pairLiterals(std::span<Symbol> root, unsigned rootBits);

template <unsigned kRootBits, size_t kSymbols>
class CodeTable {
 public:
  bool build(std::span<const uint8_t> lengths, const std::array<Symbol, kSymbols>& meanings) {
    return buildCodeTable(lengths, meanings.data(), kRootBits, entries_.data());
  }

  /// Lets decode() return two literals at once where their codes fit in the root together.
  void pairLiterals() { png::pairLiterals(std::span(entries_).first(kRootSize), kRootBits); }

  /// Consumes nothing for a code that does not exist.
  Symbol decode(DeflateBitReader& reader) const {
    const Symbol symbol = lookUp(reader);
    reader.drop(symbol.codeLength());
    return symbol;
  }

  /// Like decode(), with a refill between the lookup in the root and the drop, so that the two overlap; a subtable
  /// is looked at after the refill. No more than 64 - kRootBits bits may have been dropped since the last refill,
  /// so that the root's bits are there to look at. `bits` are those that it looked at after the refill.
  Symbol refillAndDecode(DeflateBitReader& reader, uint32_t& bits) const {
    Symbol symbol = entries_[reader.peek() % kRootSize];
    reader.refill();
    bits = reader.peek();
    if (symbol.is(Symbol::kSubtable)) [[unlikely]] {
      symbol = entries_[symbol.value() + (bits >> kRootBits) % kSubtableSize];
    }
    reader.drop(symbol.codeLength());
    return symbol;
  }

  /// Like decode(), but of a pair takes the first literal alone.
  Symbol decodeOne(DeflateBitReader& reader) const {
    const Symbol symbol = lookUp(reader);
    if (symbol.is(Symbol::kLiteral) && symbol.extraBits() != 0) {
      reader.drop(symbol.extraBits());
      return Symbol(Symbol::kLiteral, symbol.value() & 0xFF);
    }
    reader.drop(symbol.codeLength());
    return symbol;
  }

 private:
  Symbol lookUp(const DeflateBitReader& reader) const {
    Symbol symbol = entries_[reader.peek() % kRootSize];
    if (symbol.is(Symbol::kSubtable)) [[unlikely]] {
      symbol = entries_[symbol.value() + (reader.peek() >> kRootBits) % kSubtableSize];
    }
    return symbol;
  }

  static constexpr size_t kRootSize = 1 << kRootBits;
  static constexpr size_t kSubtableSize = 1 << (kMaxCodeLength - kRootBits);

  // Canonical codes leave no gaps, so every subtable but the last holds two codes or more.
  std::array<Symbol, kRootSize + (kSymbols / 2 + 1) * kSubtableSize> entries_;
};

}  // namespace fotoquel::png
