#include "codec/png/huffman.h"

#include <algorithm>

#include "foundation/simd/cpu.h"
#include "foundation/simd/simd.h"

namespace fotoquel::png {
namespace {

constexpr uint32_t kCodeSpace = 1 << kMaxCodeLength;

/// A code is sent from its first bit on, so it indexes the table backward.
constexpr uint32_t reverseCode(uint32_t leftAligned) {
  uint32_t bits = swapBytes(static_cast<uint16_t>(leftAligned << 1));
  bits = (bits & 0x0F0F) << 4 | (bits >> 4 & 0x0F0F);
  bits = (bits & 0x3333) << 2 | (bits >> 2 & 0x3333);
  return (bits & 0x5555) << 1 | (bits >> 1 & 0x5555);
}

void fillEvery(std::span<Symbol> table, uint32_t first, unsigned strideBits, Symbol symbol) {
  for (size_t i = first; i < table.size(); i += size_t{1} << strideBits) table[i] = symbol;
}

}  // namespace

bool buildCodeTable(std::span<const uint8_t> lengths, const Symbol* meanings, unsigned rootBits, Symbol* table) {
  if (lengths.size() > kMaxSymbols) return false;
  std::array<uint32_t, kMaxCodeLength + 1> counts{};
  for (const uint8_t length : lengths) ++counts[length];
  uint32_t used = 0;
  for (unsigned length = 1; length <= kMaxCodeLength; ++length) used += counts[length] * (kCodeSpace >> length);
  if (used > kCodeSpace) return false;

  // The symbols in the order of their codes, by length and then by value: the codes then simply count up, and the
  // loops below run alike for every code of one length.
  std::array<uint32_t, kMaxCodeLength + 1> next{};
  for (unsigned length = 1; length <= kMaxCodeLength; ++length) next[length] = next[length - 1] + counts[length - 1];
  std::array<uint16_t, kMaxSymbols> ordered;
  for (size_t i = 0; i < lengths.size(); ++i) ordered[next[lengths[i]]++] = static_cast<uint16_t>(i);

  const std::span root(table, size_t{1} << rootBits);
  const uint32_t subtableSize = kCodeSpace >> rootBits;
  auto end = static_cast<uint32_t>(root.size());
  std::ranges::fill(root, Symbol(Symbol::kInvalid));

  uint32_t leftAligned = 0;
  for (size_t k = counts[0]; k < lengths.size(); ++k) {
    const size_t i = ordered[k];
    const unsigned length = lengths[i];
    const uint32_t code = reverseCode(leftAligned);
    leftAligned += kCodeSpace >> length;
    const Symbol symbol = meanings[i].withCodeLength(length + meanings[i].extraBits());
    if (length <= rootBits) {
      fillEvery(root, code, length, symbol);
      continue;
    }
    Symbol& link = root[code % root.size()];
    if (!link.is(Symbol::kSubtable)) {
      link = Symbol(Symbol::kSubtable, end);
      std::fill_n(table + end, subtableSize, Symbol(Symbol::kInvalid));
      end += subtableSize;
    }
    fillEvery({table + link.value(), subtableSize}, code >> rootBits, length - rootBits, symbol);
  }
  return true;
}

void pairLiterals(std::span<Symbol> root, unsigned rootBits) {
  static_assert(sizeof(Symbol) == sizeof(uint32_t));
  withBestVectors([root, rootBits] {
    using simd::U32x4;
    constexpr size_t kLanes = sizeof(U32x4) / sizeof(uint32_t);
    // The second code starts where the first ends, so its entry lies at a lower index: in a block still unpaired, or
    // in this one, whose seconds are all read before it is written. Without branches, as literals and the rest come
    // in no order; other entries have no length, or too long a one.
    for (size_t i = root.size(); i >= kLanes;) {
      i -= kLanes;
      const U32x4 first = simd::load<U32x4>(&root[i]);
      const U32x4 at = (U32x4{0, 1, 2, 3} + static_cast<uint32_t>(i)) >> Symbol::codeLengths(first);
      const U32x4 second{root[at[0]].word(), root[at[1]].word(), root[at[2]].word(), root[at[3]].word()};
      simd::store(&root[i], Symbol::pairFits(first, second, rootBits) ? Symbol::pairWords(first, second) : first);
    }
  });
}

}  // namespace fotoquel::png
