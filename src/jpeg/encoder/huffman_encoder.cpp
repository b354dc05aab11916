/*
 * Builds Huffman codes and writes symbols with them. Symbol frequencies become code lengths,
 * lengths become the counts and symbols of a JPEG table, and those become the codes and lengths
 * that an encoder looks up by symbol. Each stage can also be entered on its own, with a table that
 * comes from elsewhere. Writing needs an encoder that was set up before, and looks symbols up
 * without a range check.
 */
#include "jpeg/encoder/huffman_encoder.h"

#include <tuple>

#include "fotoquel/jpeg/encoder_stages.h"
#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

namespace {

/// Hands out the canonical codes of T.81 annex C. False when a symbol does not fit the arrays.
bool assignCodes(const uint8_t* counts, const uint8_t* symbols, std::span<uint8_t> lengths, uint16_t* codes) {
  // Codes of one length are consecutive, and moving to the next length appends a zero bit. With
  // counts 0, 2, 1 the codes are 00 and 01, then 2 * 2 = 4, which is 100.
  uint32_t code = 0;
  for (uint32_t length = 1; length <= ZOLJPEG_MAX_CODE_LENGTH; ++length, code *= 2) {
    for (uint32_t i = 0; i < counts[length - 1]; ++i, ++code) {
      const uint8_t symbol = *symbols++;
      if (symbol >= lengths.size()) return false;
      lengths[symbol] = static_cast<uint8_t>(length);
      // The mask keeps a code within its length even if the counts overfill it: a third code of
      // length 1 would be 2 and is stored as 0.
      codes[symbol] = static_cast<uint16_t>(code & ((1u << length) - 1));
    }
  }
  return true;
}

BitString codeOf(const HUFFMAN_ENCODER& encoder, uint32_t symbol) {
  return {encoder.codes[symbol], encoder.lengths[symbol]};
}

// The method of Moffat and Katajainen, in place: two or more rising weights become links to parents, then the depths
// of the inner nodes, then the depths of the leaves.

void combineWeights(std::span<uint64_t> nodes) {
  // Slots below `inner` hold links to parents, those from `inner` up to `next` hold weights of
  // inner nodes not yet joined, and those from `leaf` on hold untouched leaves. Weights 1, 1, 2
  // end as link 1, root weight 4 and a spent leaf.
  size_t inner = 0;
  size_t leaf = 0;
  for (size_t next = 0; next + 1 < nodes.size(); ++next) {
    const auto takeLightest = [&] {
      // A tie goes to the leaf, which keeps the longest code as short as it can be. Once the
      // leaves have run out, only inner nodes are left to take.
      const bool takeInner = leaf == nodes.size() || (inner < next && nodes[inner] < nodes[leaf]);
      return takeInner ? std::exchange(nodes[inner++], next) : nodes[leaf++];
    };
    const uint64_t lighter = takeLightest();
    nodes[next] = lighter + takeLightest();
  }
}

void findLeafDepths(std::span<uint64_t> nodes) {
  size_t inner = nodes.size() - 1;
  nodes[inner - 1] = 0;
  // A parent always lies above its children, so going downwards finds the parent's depth already
  // in place of its link.
  for (size_t i = inner - 1; i-- > 0;) nodes[i] = nodes[static_cast<size_t>(nodes[i])] + 1;

  size_t leaf = nodes.size();
  // `places` counts the nodes at this depth. Those that are not inner nodes are leaves, and they
  // are filled in from the end because the heaviest weights get the shortest codes. The weights 1,
  // 1, 2 thus become the depths 2, 2, 1.
  for (size_t depth = 0, places = 1; places > 0; ++depth) {
    size_t branching = 0;
    for (; inner > 0 && nodes[inner - 1] == depth; --inner) ++branching;
    for (; places > branching; --places) nodes[--leaf] = depth;
    places = 2 * branching;
  }
}

}  // namespace

CodeBook::CodeBook(const uint8_t* table) { assignCodes(table, table + ZOLJPEG_MAX_CODE_LENGTH, lengths_, codes_); }

ZOLERROR huffman_initEncoder(HUFFMAN_ENCODER* encoder, const uint8_t* counts, const uint8_t* symbols,
                             uint32_t capacity) {
  // The encoder is overwritten without freeing what it held, so destroy a used one first. After a
  // later failure it is empty, because the arrays move in only when both are complete.
  if (encoder == nullptr || counts == nullptr || symbols == nullptr) return ZOLERR_BAD_ARGUMENT;
  *encoder = {};
  OwnedArray<uint8_t> lengths;
  OwnedArray<uint16_t> codes;
  ZOL_TRY(lengths.allocateZeroed(capacity));
  ZOL_TRY(codes.allocateZeroed(capacity));
  if (!assignCodes(counts, symbols, lengths.span(), codes.data())) return ZOLERR_CORRUPT_DATA;
  *encoder = {lengths.release(), codes.release()};
  return ZOLERR_OK;
}

ZOLERROR huffman_createEncoder(const uint8_t* counts, const uint8_t* symbols, uint32_t capacity,
                               HUFFMAN_ENCODER** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  Owned<HUFFMAN_ENCODER> encoder = allocate<HUFFMAN_ENCODER>();
  if (!encoder) return ZOLERR_NO_MEMORY;
  // A failed initialisation leaves no arrays behind, so releasing the struct alone is enough.
  ZOL_TRY(huffman_initEncoder(encoder.get(), counts, symbols, capacity));
  *out = encoder.release();
  return ZOLERR_OK;
}

void huffman_destroyEncoder(HUFFMAN_ENCODER* encoder) {
  if (encoder == nullptr) return;
  // Only the arrays are freed. The struct itself stays with the caller, emptied.
  oslmem_free(encoder->lengths);
  oslmem_free(encoder->codes);
  *encoder = {};
}

uint32_t huffman_encodeSymbol(const HUFFMAN_ENCODER* encoder, OUTPUT_BITSTREAM* writer, uint32_t symbol) {
  putBits(*writer, codeOf(*encoder, symbol), Stuffing::kOn);
  return encoder->lengths[symbol];
}

void huffman_encodeSymbolWithoutEscape(const HUFFMAN_ENCODER* encoder, OUTPUT_BITSTREAM* writer, uint32_t symbol) {
  putBits(*writer, codeOf(*encoder, symbol), Stuffing::kOff);
}

void voskel_outputCoefficient(const HUFFMAN_ENCODER* codes, OUTPUT_BITSTREAM* writer, int32_t value, uint32_t run) {
  // The clamp limits the category to 11. A value of -3 has category 2 and magnitude bits 00, since
  // -3 - 1 = -4 ends in two zero bits.
  const BitString magnitude = CodeBook::magnitudeOf(std::clamp(value, -kLargestDcDifference, kLargestDcDifference));
  huffman_encodeSymbol(codes, writer, fromNibbles(run, magnitude.length));
  putBits(*writer, magnitude, Stuffing::kOn);
}

void voskel_otuputCoeffiecient(const HUFFMAN_ENCODER* codes, OUTPUT_BITSTREAM* writer, int32_t value, uint32_t run) {
  voskel_outputCoefficient(codes, writer, value, run);
}

uint32_t voskelGetHuffmanCategory(uint32_t magnitude) {
  // Only the low 16 bits count: 5 gives 3, and 65536 gives 0.
  return CodeBook::magnitudeOf(static_cast<uint16_t>(magnitude)).length;
}

void huffman_sortPairs(HUFFMAN_PAIR* pairs, uint32_t count) {
  // combineWeights() needs rising weights. The symbol breaks ties so that equal frequencies give
  // the same lengths every time, which std::sort alone does not promise.
  std::sort(pairs, pairs + count, [](const HUFFMAN_PAIR& a, const HUFFMAN_PAIR& b) {
    return std::tie(a.frequency, a.symbol) < std::tie(b.frequency, b.symbol);
  });
}

// Lengths are not limited to ZOLJPEG_MAX_CODE_LENGTH here; huffman_createTablesFromCodeLengths()
// refuses longer ones.
ZOLERROR huffman_createCodeLengths(const uint32_t* frequencies, uint8_t* lengths, uint32_t symbolCount) {
  if (frequencies == nullptr || lengths == nullptr) return ZOLERR_BAD_ARGUMENT;
  OwnedArray<HUFFMAN_PAIR> pairs;
  ZOL_TRY(pairs.allocate(symbolCount));
  uint32_t used = 0;
  for (uint32_t symbol = 0; symbol < symbolCount; ++symbol) {
    if (frequencies[symbol] != 0) pairs[used++] = {frequencies[symbol], symbol};
  }
  huffman_sortPairs(pairs.data(), used);

  OwnedArray<uint64_t> nodes;
  ZOL_TRY(nodes.allocate(used));
  // A lone symbol has no tree to take a depth from, so its length is set to 1 directly. The nodes
  // are 64 bits wide so that sums of 32-bit frequencies do not wrap.
  for (uint32_t i = 0; i < used; ++i) nodes[i] = used == 1 ? 1 : pairs[i].frequency;
  if (used > 1) {
    combineWeights(nodes.span());
    findLeafDepths(nodes.span());
  }
  std::fill_n(lengths, symbolCount, 0);
  for (uint32_t i = 0; i < used; ++i) lengths[pairs[i].symbol] = static_cast<uint8_t>(nodes[i]);
  return ZOLERR_OK;
}

ZOLERROR huffman_createTablesFromCodeLengths(const uint8_t* lengths, uint8_t* counts, uint8_t* symbols,
                                             uint32_t symbolCount) {
  if (lengths == nullptr || counts == nullptr || symbols == nullptr || symbolCount > ZOLJPEG_MAX_SYMBOLS ||
      std::any_of(lengths, lengths + symbolCount, [](uint8_t length) { return length > ZOLJPEG_MAX_CODE_LENGTH; })) {
    return ZOLERR_BAD_ARGUMENT;
  }
  // One scan for each length puts the symbols in canonical order, by length and then by value.
  // Lengths 2, 1, 2 give the symbols 1, 0, 2 with counts 1 and 2. Length 0 is not scanned for,
  // which leaves out unused symbols.
  for (uint32_t length = 1; length <= ZOLJPEG_MAX_CODE_LENGTH; ++length) {
    const uint8_t* first = symbols;
    for (uint32_t symbol = 0; symbol < symbolCount; ++symbol) {
      if (lengths[symbol] == length) *symbols++ = static_cast<uint8_t>(symbol);
    }
    // A count is stored in one byte. On this failure the outputs are already partly written.
    if (symbols - first > UINT8_MAX) return ZOLERR_DOES_NOT_FIT;
    counts[length - 1] = static_cast<uint8_t>(symbols - first);
  }
  return ZOLERR_OK;
}

ZOLERROR huffman_createEncoderFromCodeLengths(HUFFMAN_ENCODER* encoder, const uint8_t* lengths, uint32_t symbolCount) {
  uint8_t counts[ZOLJPEG_MAX_CODE_LENGTH];
  uint8_t symbols[ZOLJPEG_MAX_SYMBOLS];
  ZOL_TRY(huffman_createTablesFromCodeLengths(lengths, counts, symbols, symbolCount));
  // The symbols are all below symbolCount, so that is enough capacity.
  return huffman_initEncoder(encoder, counts, symbols, symbolCount);
}
