#include "fotoquel/foundation/checksum.h"

#include <algorithm>
#include <span>

namespace {

constexpr uint32_t kAdlerModulus = 65521;
constexpr uint32_t kBudget = UTIL_ADLER32_BUDGET;

std::span<const uint8_t> bytesOf(const void* data, size_t length) {
  return {static_cast<const uint8_t*>(data), length};
}

// Keeps a sum's residue and brings it below 2^20.
uint32_t reducePartly(uint32_t sum) { return (0x10000 - kAdlerModulus) * (sum >> 16) + (sum & 0xFFFF); }

uint32_t packSums(uint32_t a, uint32_t b) { return (b % kAdlerModulus) << 16 | a % kAdlerModulus; }

void addBytes(uint32_t& a, uint32_t& b, uint32_t& budget, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const size_t piece = std::min<size_t>({bytes.size(), budget, kBudget});
    for (const uint8_t byte : bytes.first(piece)) {
      a += byte;
      b += a;
    }
    bytes = bytes.subspan(piece);
    budget = std::min(budget, kBudget) - static_cast<uint32_t>(piece);
    if (budget == 0) {
      a = reducePartly(a);
      b = reducePartly(b);
      budget = kBudget;
    }
  }
}

}  // namespace

uint32_t zolmath_updateAdler32(uint32_t adler, const void* data, int32_t length) {
  uint32_t budget = kBudget;
  if (length > 0) util_updateAdler32(&adler, data, static_cast<uint32_t>(length), &budget);
  return adler;
}

void util_updateAdler32(uint32_t* state, const void* data, uint32_t length, uint32_t* budget) {
  uint32_t a = *state & 0xFFFF;
  uint32_t b = *state >> 16;
  addBytes(a, b, *budget, bytesOf(data, length));
  *state = packSums(a, b);
}

ZOLERROR util_updateAdler32Begin(uint32_t* a, uint32_t* b, uint32_t* budget) {
  *a = 1;
  *b = 0;
  *budget = kBudget;
  return ZOLERR_OK;
}

ZOLERROR util_updateAdler32Iterate(uint32_t* a, uint32_t* b, const void* data, uint32_t length, uint32_t* budget) {
  if (data == nullptr || budget == nullptr) return ZOLERR_BAD_ARGUMENT;
  addBytes(*a, *b, *budget, bytesOf(data, length));
  return ZOLERR_OK;
}

ZOLERROR util_updateAdler32End(uint32_t a, uint32_t b, uint32_t, uint32_t* checksum) {
  *checksum = packSums(a, b);
  return ZOLERR_OK;
}

// The state packs two 15-bit sums and, above them, the position within a group of four bytes.
uint32_t zolmath_adlerChksum(uint32_t state, const void* data, int32_t length) {
  constexpr int kSumBits = 15;
  constexpr uint32_t kSumMask = (1u << kSumBits) - 1;
  uint32_t a = state & kSumMask;
  uint32_t b = state >> kSumBits & kSumMask;
  uint32_t position = state >> 2 * kSumBits;
  for (const uint32_t byte : bytesOf(data, static_cast<size_t>(std::max(length, 0)))) {
    a += position % 2 != 0 ? byte << 8 : byte;
    position = (position + 1) % 4;
    if (position == 0) b += a;
  }
  return position << 2 * kSumBits | (b & kSumMask) << kSumBits | (a & kSumMask);
}
