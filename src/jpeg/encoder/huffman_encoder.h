// Values as JPEG codes them: a Huffman symbol that holds the value's category, then its magnitude bits.
#pragma once

#include <cstdlib>

#include "fotoquel/jpeg/header.h"
#include "fotoquel/jpeg/huffman_encoder.h"
#include "jpeg/encoder/bit_writer.h"
#include "jpeg/header/markers.h"

namespace fotoquel {

inline constexpr int kLargestDcDifference = 2047;
inline constexpr int kLargestAcValue = 1023;

/// The codes of one table. A symbol without a code has length 0.
class CodeBook {
 public:
  /// From 16 counts followed by the symbols.
  explicit CodeBook(const uint8_t* table);
  CodeBook() = default;

  BitString symbol(uint32_t symbol) const { return {codes_[symbol], lengths_[symbol]}; }

  /// The code of `value` after `run` zeros with its magnitude bits; empty when the table has none for it.
  BitString value(int value, uint32_t run = 0) const {
    const BitString magnitude = magnitudeOf(value);
    const BitString code = symbol(fromNibbles(run, magnitude.length));
    if (code.length == 0) return {};
    return {code.bits << magnitude.length | magnitude.bits, code.length + magnitude.length};
  }

  /// The length is the value's category.
  static BitString magnitudeOf(int value) {
    const auto category = static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(std::abs(value))));
    return {static_cast<uint32_t>(value < 0 ? value - 1 : value) & ((1u << category) - 1), category};
  }

 private:
  uint16_t codes_[ZOLJPEG_MAX_SYMBOLS]{};
  uint8_t lengths_[ZOLJPEG_MAX_SYMBOLS]{};
};

}  // namespace fotoquel
