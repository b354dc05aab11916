// Decompressing the zlib data of a PNG file. Neither the zlib header nor the checksum is examined.
#pragma once

#include "codec/png/huffman.h"
#include "codec/png/idat_input.h"

namespace fotoquel::png {

class Inflater {
 public:
  /// Decodes no further than the `totalBytes` that the picture needs, whatever follows them.
  Inflater(QXSTREAM* stream, uint32_t firstChunkLength, uint64_t totalBytes)
      : input_(stream, firstChunkLength), undelivered_(totalBytes) {}

  /// Fills `dest` from byte `filled` on, which counts along. An error comes after all the bytes that precede it.
  ZOLERROR pngInflate(std::span<uint8_t> dest, size_t& filled);

  static constexpr size_t kLengthSymbols = 288;
  static constexpr size_t kDistanceSymbols = 32;
  /// The bits that the root of each code's table looks at.
  static constexpr unsigned kLengthRootBits = 11;
  static constexpr unsigned kDistanceRootBits = 8;

 private:
  enum class Stage { kZlibHeader, kBlockHeader, kStored, kCoded };

  static constexpr size_t kHistory = 32768;
  static constexpr size_t kWindowSize = 5 * kHistory;
  /// A round of the symbol loop that starts inside the window ends inside this margin, word-wise copying included.
  static constexpr size_t kWindowMargin = 512;

  ZOLERROR produce();
  ZOLERROR advance(size_t limit);
  ZOLERROR readBlockHeader(DeflateBitReader& reader);
  ZOLERROR readCodes(DeflateBitReader& reader);
  void useFixedCodes();
  ZOLERROR copyStored(size_t limit);

  template <bool kSingleSymbol>
  ZOLERROR decodeSymbols(size_t limit);

  IdatInput input_;
  Stage stage_ = Stage::kZlibHeader;
  bool finalBlock_ = false;
  bool codesAreFixed_ = false;
  size_t storedLeft_ = 0;
  ZOLERROR error_ = ZOLERR_OK;

  uint64_t undelivered_;
  size_t delivered_ = 0;  ///< In the window, as is `produced_`.
  size_t produced_ = 0;

  CodeTable<kLengthRootBits, kLengthSymbols> lengthCodes_;
  CodeTable<kDistanceRootBits, kDistanceSymbols> distanceCodes_;
  std::array<uint8_t, kWindowSize + kWindowMargin> window_;
};

}  // namespace fotoquel::png
