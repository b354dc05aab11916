// The compressed data of a PNG file: the contents of its consecutive IDAT chunks.
#pragma once

#include <array>
#include <cstddef>

#include "fotoquel/foundation/stream.h"

namespace fotoquel::png {

constexpr uint32_t chunkType(const char (&name)[5]) {
  return uint32_t(name[0]) << 24 | uint32_t(name[1]) << 16 | uint32_t(name[2]) << 8 | uint32_t(name[3]);
}

struct ChunkHeader {
  uint32_t length;
  uint32_t type;
};

/// Passes the previous chunk's CRC and reads the next one's header, or consumes nothing.
ZOLERROR readChunkHeader(QXSTREAM* stream, ChunkHeader& header);

/// Keeps enough bytes at hand that no block header or symbol has to be left half read.
class IdatInput {
 public:
  /// More than the longest block header.
  static constexpr size_t kLookAhead = 1024;

  /// The stream stands at the data of the first chunk.
  IdatInput(QXSTREAM* stream, uint32_t firstChunkLength) : stream_(stream), chunkLeft_(firstChunkLength) {}

  /// Makes kLookAhead bytes readable from `bitPosition` on. Past the end of the data, they are zeros.
  ZOLERROR refill();

  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return size_; }
  bool ended() const { return ended_; }

  /// Whether some of those zeros were consumed.
  bool overran() const { return bitPosition > size_ * 8; }

  /// Whether it was a bad chunk length that ended the data.
  bool corrupt() const { return corrupt_; }

  size_t bitPosition = 0;  ///< In data().

 private:
  static constexpr size_t kCapacity = 32768;

  ZOLERROR readMore();

  QXSTREAM* stream_;
  uint32_t chunkLeft_;
  size_t size_ = 0;
  bool ended_ = false;
  bool corrupt_ = false;
  std::array<uint8_t, kCapacity + 2 * kLookAhead> bytes_;
};

}  // namespace fotoquel::png
