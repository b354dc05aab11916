// Small picture files, put together byte by byte.
#pragma once

#include <map>
#include <optional>

#include "fotoquel/foundation/geometry.h"
#include "tests/support/data.h"

namespace fotoquel::test {

Bytes join(std::initializer_list<Bytes> parts);

/// Each value in `width` bytes.
Bytes little(int width, std::initializer_list<uint32_t> values);
Bytes big(int width, std::initializer_list<uint32_t> values);

/// Packs values from the low end of each byte, as DEFLATE and GIF do.
class BitPacker {
 public:
  BitPacker& put(uint32_t value, int bits);

  /// A prefix code, which goes from its high bit on.
  BitPacker& code(uint32_t value, int bits);

  Bytes bytes;

 private:
  int count_ = 0;
};

/// With a CRC of 0.
Bytes pngChunk(const std::string& type, const Bytes& data);
Bytes pngStart(UTIL_SIZE size, uint8_t depth, uint8_t colorType, bool interlaced = false);

/// Zlib data of one stored block, without the checksum.
Bytes stored(const Bytes& data);

struct BmpFile {
  UTIL_SIZE size;
  uint32_t bitsPerPixel;
  Bytes pixels;
  uint32_t compression = 0;
  Bytes table = {};  ///< Palette or masks.

  Bytes bytes() const;
};

struct TiffFile {
  std::map<uint16_t, std::vector<uint32_t>> tags;  ///< All are written as SHORT values. The data lie at offset 8.
  Bytes data;

  Bytes bytes() const;
};

struct GifFrame {
  UTIL_RECT rect;
  Bytes indices;      ///< Below 8, as stored.
  int disposal = -1;  ///< -1 for no graphic control.
  int transparent = -1;
  Bytes palette = {};  ///< Eight colours, or none.
  uint32_t delay = 0;
  bool interlaced = false;
  std::optional<Bytes> data = {};  ///< In place of the coded indices: the code size and the sub-blocks.
};

/// The global colour of index i is (10 i, 0, 0), and the background index is 7.
Bytes gifFile(UTIL_SIZE screen, const std::vector<GifFrame>& frames);

}  // namespace fotoquel::test
