#include "codec/png/inflate.h"

#include <algorithm>
#include <cstring>

#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/try.h"
#include "foundation/simd/cpu.h"

namespace fotoquel::png {
namespace {

enum BlockType { kStoredBlock, kFixedBlock, kDynamicBlock };

constexpr unsigned kZlibHeaderBits = 16;
constexpr uint32_t kLiterals = 256;
constexpr uint32_t kMaxMatch = 258;

/// Consecutive ranges from `start` on. After the first two groups, each `group` symbols have one more extra bit.
constexpr void fillRanges(std::span<Symbol> symbols, uint32_t start, uint32_t group) {
  for (uint32_t i = 0; i < symbols.size(); ++i) {
    const uint32_t extraBits = std::max(i / group, 1u) - 1;
    symbols[i] = Symbol(Symbol::kRange, start, extraBits);
    start += 1u << extraBits;
  }
}

constexpr auto kLengthMeanings = [] {
  constexpr size_t kRanges = 28;
  std::array<Symbol, Inflater::kLengthSymbols> meanings{};
  for (uint32_t i = 0; i < kLiterals; ++i) meanings[i] = Symbol(Symbol::kLiteral, i);
  meanings[kLiterals] = Symbol(Symbol::kEndOfBlock);
  fillRanges(std::span(meanings).subspan(kLiterals + 1, kRanges), 3, 4);
  meanings[kLiterals + 1 + kRanges] = Symbol(Symbol::kRange, kMaxMatch);
  return meanings;
}();

constexpr auto kDistanceMeanings = [] {
  constexpr size_t kRanges = 30;
  std::array<Symbol, Inflater::kDistanceSymbols> meanings{};
  fillRanges(std::span(meanings).first(kRanges), 1, 2);
  return meanings;
}();

/// The bits that a code of these meanings and its extra bits take at most.
template <size_t kSymbols>
constexpr unsigned longestCode(const std::array<Symbol, kSymbols>& meanings) {
  unsigned extraBits = 0;
  for (const Symbol& meaning : meanings) extraBits = std::max(extraBits, meaning.extraBits());
  return kMaxCodeLength + extraBits;
}

// The bit budget of a round of the symbol loop. The root of a code is looked at before the refill that its decoding
// overlaps, so as many bits as the root takes must still be in the buffer then.
constexpr unsigned kLiteralCodeBits = kMaxCodeLength;
constexpr unsigned kLengthCodeBits = longestCode(kLengthMeanings);
constexpr unsigned kDistanceCodeBits = longestCode(kDistanceMeanings);
/// What a round drops between its first refill and a distance: two literals and a length at most.
constexpr unsigned kBitsBeforeDistance = 2 * kLiteralCodeBits + kLengthCodeBits;
/// What a round drops after its last refill: three literals, or a distance after the refill of its own.
constexpr unsigned kBitsOfRoundEnd = std::max(3 * kLiteralCodeBits, kDistanceCodeBits);
static_assert(kBitsBeforeDistance <= DeflateBitReader::kRefilledBits, "one refill serves the codes up to a distance");
static_assert(kBitsBeforeDistance + Inflater::kDistanceRootBits <= DeflateBitReader::kBufferBits,
              "the root of the distance code is at hand before its refill");
static_assert(kDistanceCodeBits <= DeflateBitReader::kRefilledBits, "the distance's refill serves it");
static_assert(kBitsOfRoundEnd + Inflater::kLengthRootBits <= DeflateBitReader::kBufferBits,
              "the root of the next round's first code is at hand before its refill");

// The code in which a dynamic block sends the lengths of its two codes.
constexpr std::array<uint8_t, 19> kHeaderCodeOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
constexpr uint32_t kRepeatPrevious = 16;
constexpr unsigned kHeaderRootBits = 10;

struct Repeat {
  uint8_t least, extraBits;
};
constexpr Repeat kRepeats[] = {{3, 2}, {3, 3}, {11, 7}};

constexpr auto kHeaderMeanings = [] {
  std::array<Symbol, kHeaderCodeOrder.size()> meanings{};
  for (uint32_t i = 0; i < meanings.size(); ++i) meanings[i] = Symbol(Symbol::kLiteral, i);
  return meanings;
}();

bool readCodeLengths(DeflateBitReader& reader, size_t headerCodes, std::span<uint8_t> lengths) {
  std::array<uint8_t, kHeaderCodeOrder.size()> headerLengths{};
  for (size_t i = 0; i < headerCodes; ++i) {
    reader.refill();
    headerLengths[kHeaderCodeOrder[i]] = static_cast<uint8_t>(reader.take(3));
  }
  CodeTable<kHeaderRootBits, kHeaderCodeOrder.size()> code;
  if (!code.build(headerLengths, kHeaderMeanings)) return false;

  for (size_t filled = 0; filled < lengths.size();) {
    reader.refill();
    const Symbol symbol = code.decode(reader);
    if (!symbol.is(Symbol::kLiteral)) return false;
    if (symbol.value() < kRepeatPrevious) {
      lengths[filled++] = static_cast<uint8_t>(symbol.value());
      continue;
    }
    const Repeat repeat = kRepeats[symbol.value() - kRepeatPrevious];
    const size_t count = repeat.least + reader.take(repeat.extraBits);
    const bool ofPrevious = symbol.value() == kRepeatPrevious;
    if (count > lengths.size() - filled || (ofPrevious && filled == 0)) return false;
    std::fill_n(&lengths[filled], count, ofPrevious ? lengths[filled - 1] : uint8_t{0});
    filled += count;
  }
  return true;
}

/// Writes a pair's second byte whatever the symbol holds, as the next one overwrites it.
uint8_t* putLiterals(uint8_t* out, Symbol symbol) {
  storeLittle(out, static_cast<uint16_t>(symbol.value()));
  return out + symbol.literals();
}

/// Copies by words, and so writes a few bytes too many.
void copyMatch(uint8_t* out, size_t distance, size_t length) {
  constexpr ptrdiff_t kWord = sizeof(uint64_t);
  constexpr size_t kWide = 2 * kWord;
  const uint8_t* from = out - distance;
  const uint8_t* const end = out + length;
  if (distance >= kWide) {
    // No wide word overlaps its source, and each reads only bytes that the ones before have written. Most matches
    // are short, so the first two words go before any test of the length.
    const auto copyWide = [&out, &from] {
      std::array<uint8_t, kWide> word;
      std::memcpy(word.data(), from, kWide);
      std::memcpy(out, word.data(), kWide);
      out += kWide;
      from += kWide;
    };
    copyWide();
    copyWide();
    while (out < end) copyWide();
    return;
  }
  // A short period is doubled until a word no longer overlaps its source.
  for (; out - from < kWord; out += out - from) storeLittle(out, loadLittle<uint64_t>(from));
  for (; out < end; out += kWord, from += kWord) storeLittle(out, loadLittle<uint64_t>(from));
}

}  // namespace

ZOLERROR Inflater::pngInflate(std::span<uint8_t> dest, size_t& filled) {
  while (filled < dest.size()) {
    if (delivered_ == produced_) {
      // A call for more data is not held back, since the caller may feed the stream at any time.
      if (!ZOL_FAILED(error_) || error_ == ZOLERR_NEED_MORE_DATA) error_ = produce();
      if (delivered_ == produced_) ZOL_TRY(error_);
    }
    const size_t count = std::min(produced_ - delivered_, dest.size() - filled);
    std::copy_n(&window_[delivered_], count, &dest[filled]);
    delivered_ += count;
    undelivered_ -= count;
    filled += count;
  }
  return ZOLERR_OK;
}

ZOLERROR Inflater::produce() {
  if (produced_ >= kWindowSize) {
    std::copy_n(&window_[produced_ - kHistory], kHistory, window_.data());
    delivered_ = produced_ = kHistory;
  }
  const auto limit = static_cast<size_t>(std::min<uint64_t>(kWindowSize, produced_ + undelivered_));
  while (produced_ < limit) {
    if (stage_ == Stage::kBlockHeader && finalBlock_) return ZOLERR_ENDED_EARLY;
    ZOL_TRY(input_.refill());
    const ZOLERROR result = advance(limit);
    if (input_.overran()) {
      if (input_.corrupt()) return ZOLERR_CORRUPT_DATA;
      return stage_ <= Stage::kBlockHeader ? ZOLERR_END_OF_STREAM : ZOLERR_ENDED_EARLY;
    }
    ZOL_TRY(result);
  }
  return ZOLERR_OK;
}

/// Does what the look-ahead allows. When that overruns the input, the stage tells where the data ended.
ZOLERROR Inflater::advance(size_t limit) {
  if (stage_ == Stage::kStored) return copyStored(limit);
  if (stage_ == Stage::kCoded) {
    if (input_.bitPosition / 8 + 2 * DeflateBitReader::kOverread > input_.size()) return decodeSymbols<true>(limit);
    return withBestVectors([this, limit] { return decodeSymbols<false>(limit); });
  }
  if (stage_ == Stage::kZlibHeader) {
    input_.bitPosition += kZlibHeaderBits;
    stage_ = Stage::kBlockHeader;
    return ZOLERR_OK;
  }
  DeflateBitReader reader(input_.data(), input_.bitPosition);
  const ZOLERROR result = readBlockHeader(reader);
  input_.bitPosition = reader.position();
  return result;
}

ZOLERROR Inflater::readBlockHeader(DeflateBitReader& reader) {
  finalBlock_ = reader.take(1) != 0;
  const uint32_t type = reader.take(2);
  if (reader.position() > input_.size() * 8) return ZOLERR_END_OF_STREAM;
  stage_ = type == kStoredBlock ? Stage::kStored : Stage::kCoded;
  switch (type) {
    case kStoredBlock:
      reader.drop(-reader.position() % 8);
      storedLeft_ = reader.take(16);
      return storedLeft_ + reader.take(16) == UINT16_MAX ? ZOLERR_OK : ZOLERR_CORRUPT_DATA;
    case kFixedBlock: useFixedCodes(); return ZOLERR_OK;
    case kDynamicBlock: return readCodes(reader);
    default: return ZOLERR_CORRUPT_DATA;
  }
}

ZOLERROR Inflater::readCodes(DeflateBitReader& reader) {
  const size_t lengthCodes = kLiterals + 1 + reader.take(5);
  const size_t distanceCodes = 1 + reader.take(5);
  const size_t headerCodes = 4 + reader.take(4);
  std::array<uint8_t, kLengthSymbols + kDistanceSymbols> storage;
  const std::span lengths(storage.data(), lengthCodes + distanceCodes);
  codesAreFixed_ = false;
  const bool valid = readCodeLengths(reader, headerCodes, lengths) &&
                     lengthCodes_.build(lengths.first(lengthCodes), kLengthMeanings) &&
                     distanceCodes_.build(lengths.last(distanceCodes), kDistanceMeanings);
  if (!valid) return ZOLERR_CORRUPT_DATA;
  lengthCodes_.pairLiterals();
  return ZOLERR_OK;
}

void Inflater::useFixedCodes() {
  if (std::exchange(codesAreFixed_, true)) return;
  std::array<uint8_t, kLengthSymbols> lengths;
  for (size_t i = 0; i < lengths.size(); ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  lengthCodes_.build(lengths, kLengthMeanings);
  lengthCodes_.pairLiterals();
  lengths.fill(5);
  distanceCodes_.build(std::span(lengths).first(kDistanceSymbols), kDistanceMeanings);
}

ZOLERROR Inflater::copyStored(size_t limit) {
  const size_t start = input_.bitPosition / 8;
  const size_t count = std::min({storedLeft_, input_.size() - start, limit - produced_});
  if (count == 0 && storedLeft_ != 0) return input_.corrupt() ? ZOLERR_CORRUPT_DATA : ZOLERR_ENDED_EARLY;
  std::copy_n(input_.data() + start, count, &window_[produced_]);
  input_.bitPosition += count * 8;
  produced_ += count;
  storedLeft_ -= count;
  if (storedLeft_ == 0) stage_ = Stage::kBlockHeader;
  return ZOLERR_OK;
}

/// Runs while the input surely lasts. Near its end, symbols go singly, so that none made of padding is kept.
template <bool kSingleSymbol>
ZOLERROR Inflater::decodeSymbols(size_t limit) {
  DeflateBitReader reader(input_.data(), input_.bitPosition);
  const uint8_t* const inputEnd = input_.data() + input_.size();
  uint8_t* out = &window_[produced_];
  uint8_t* const outLimit = &window_[limit];
  ZOLERROR result = ZOLERR_OK;
  bool blockEnded = false;

  do {
    Symbol symbol;
    uint32_t bits;  // From the last code on.
    if constexpr (kSingleSymbol) {
      reader.refill();
      bits = reader.peek();
      symbol = lengthCodes_.decodeOne(reader);
    } else {
      // One refill for the codes up to a distance, as the budget above allows.
      symbol = lengthCodes_.refillAndDecode(reader, bits);
      if (symbol.is(Symbol::kLiteral)) {
        out = putLiterals(out, symbol);
        bits = reader.peek();
        symbol = lengthCodes_.decode(reader);
        if (symbol.is(Symbol::kLiteral)) {
          out = putLiterals(out, symbol);
          bits = reader.peek();
          symbol = lengthCodes_.decode(reader);
        }
      }
    }
    if (symbol.is(Symbol::kLiteral)) {
      out = putLiterals(out, symbol);
      continue;
    }
    if (!symbol.is(Symbol::kRange)) {
      blockEnded = symbol.is(Symbol::kEndOfBlock);
      if (!blockEnded) result = ZOLERR_CORRUPT_DATA;
      break;
    }
    const size_t length = symbol.rangeValue(bits);
    symbol = distanceCodes_.refillAndDecode(reader, bits);
    const size_t distance = symbol.rangeValue(bits);
    if (!symbol.is(Symbol::kRange) || distance > static_cast<size_t>(out - window_.data())) {
      result = ZOLERR_CORRUPT_DATA;
      break;
    }
    copyMatch(out, distance, length);
    out += length;
  } while (!kSingleSymbol && out < outLimit &&
           inputEnd - reader.nextByte() >= ptrdiff_t{2 * DeflateBitReader::kOverread});

  input_.bitPosition = reader.position();
  if (input_.overran()) return ZOLERR_ENDED_EARLY;
  produced_ = static_cast<size_t>(out - window_.data());
  if (blockEnded) stage_ = Stage::kBlockHeader;
  return result;
}

}  // namespace fotoquel::png
