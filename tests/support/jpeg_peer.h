// Writing and reading JPEG through libjpeg, as a second opinion. For *_peer_test.cpp files only.
#pragma once

#include <array>

#include "fotoquel/jpeg/header.h"
#include "tests/support/picture.h"

namespace fotoquel::test {

struct JpegOptions {
  ORBA_COLORSPACING spacing = ORBA_COLORSPACING_YUV420;  ///< Its nibbles are written as they are.
  int quality = 90;
  int restartInterval = 0;  ///< In MCUs.
  bool progressive = false;
  bool optimised = false;  ///< Huffman tables made for the picture, not the standard ones.
  bool rgb = false;        ///< Stored as R, G, B.
};

/// Of an A, R, G, B picture.
Bytes encodeWithLibjpeg(const Picture& picture, const JpegOptions& options = {});

struct PeerDecoding {
  Picture picture;  ///< Empty when libjpeg refuses the file.
  int warnings = 0;
};

/// Decodes to ARGB8888 or AYUV4444 at 1 / `scale`, with the accurate transform and without smoothing chroma or blocks.
PeerDecoding decodeWithLibjpeg(std::span<const uint8_t> file, UTIL_COLORMODE mode = UTIL_COLORMODE_AYUV4444,
                               int scale = 1);

/// The quantised coefficients of one component. Both they and the table are in natural order.
struct PeerCoefficients {
  int blocksPerRow = 0;
  int blockRows = 0;
  std::array<int, ZOLJPEG_BLOCK_SIZE> quantization{};
  std::vector<std::array<int16_t, ZOLJPEG_BLOCK_SIZE>> blocks;
};

/// By component; empty when libjpeg refuses the file.
std::vector<PeerCoefficients> readCoefficientsWithLibjpeg(std::span<const uint8_t> file);

/// Where `share` (0 to 1) of the entropy-coded bytes of all scans lie behind, moved on past a 0xFF that the place
/// would part from its stuffed byte. Such a place may take a marker, or end a file cut short.
size_t codedDataPlace(std::span<const uint8_t> file, double share);

/// The file with the marker 0xFF `marker` put in before the byte at `place`.
Bytes withMarkerAt(std::span<const uint8_t> file, size_t place, uint8_t marker);

}  // namespace fotoquel::test
