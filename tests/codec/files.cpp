/*
 * Builds small PNG, BMP, TIFF and GIF files as byte vectors out of joined pieces. Lengths and
 * offsets are computed from the data passed in, while the values of the fields go in unchecked, so
 * a test can ask for a file that breaks the rules of its format.
 */
#include "tests/codec/files.h"

namespace fotoquel::test {
namespace {

uint32_t lengthOf(const Bytes& bytes) { return static_cast<uint32_t>(bytes.size()); }

/// A clear code before each index keeps the codes four bits wide.
Bytes codedIndices(const Bytes& indices) {
  BitPacker codes;
  // Code 8 clears and 9 ends. Indices {1, 2} become 8 1 8 2 9, which is 20 bits in 3 bytes. The
  // length is a single byte, so at most 254 indices fit.
  for (const uint8_t index : indices) codes.put(8, 4).put(index, 4);
  codes.put(9, 4);
  return join({{3}, little(1, {lengthOf(codes.bytes)}), codes.bytes, {0}});
}

}  // namespace

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes little(int width, std::initializer_list<uint32_t> values) {
  Bytes bytes;
  for (const uint32_t value : values) {
    // Bytes above `width` are dropped, which stored() needs for its complement: ~2 in two bytes is
    // FD FF.
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> 8 * i));
  }
  return bytes;
}

Bytes big(int width, std::initializer_list<uint32_t> values) {
  Bytes bytes = little(width, values);
  for (auto value = bytes.begin(); value != bytes.end(); value += width) std::reverse(value, value + width);
  return bytes;
}

BitPacker& BitPacker::put(uint32_t value, int bits) {
  for (int i = 0; i < bits; ++i, ++count_) {
    // An empty packer given put(1, 1).put(2, 2) holds the bits 1, 0, 1 from the low end, so the
    // byte 5.
    if (count_ % 8 == 0) bytes.push_back(0);
    bytes.back() |= (value >> i & 1) << count_ % 8;
  }
  return *this;
}

BitPacker& BitPacker::code(uint32_t value, int bits) {
  while (bits-- > 0) put(value >> bits, 1);
  return *this;
}

Bytes pngChunk(const std::string& type, const Bytes& data) {
  return join({big(4, {lengthOf(data)}), Bytes(type.begin(), type.end()), data, Bytes(4)});
}

Bytes pngStart(UTIL_SIZE size, uint8_t depth, uint8_t colorType, bool interlaced) {
  const Bytes fields =
      join({big(4, {uint32_t(size.width), uint32_t(size.height)}), {depth, colorType, 0, 0, interlaced}});
  return join({{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, pngChunk("IHDR", fields)});
}

Bytes stored(const Bytes& data) { return join({{0x78, 1, 1}, little(2, {lengthOf(data), ~lengthOf(data)}), data}); }

Bytes BmpFile::bytes() const {
  // The file header takes 14 bytes and the info header 40.
  const uint32_t offset = 54 + lengthOf(table);
  return join({{'B', 'M'},
               little(4, {offset + lengthOf(pixels), 0, offset, 40, uint32_t(size.width), uint32_t(size.height)}),
               little(2, {1, bitsPerPixel}),
               little(4, {compression, 0, 0, 0, lengthOf(table) / 4, 0}),
               table,
               pixels});
}

Bytes TiffFile::bytes() const {
  Bytes body = data, directory = little(2, {static_cast<uint32_t>(tags.size())});
  // The map yields its tags in ascending order, as a TIFF directory must list them.
  for (const auto& [tag, values] : tags) {
    Bytes field;
    for (const uint32_t value : values) field = join({field, little(2, {value})});
    // An entry has room for two SHORT values. More of them go behind the data, and the entry holds
    // their offset: with 4 bytes of data, the first such list lies at 12.
    if (field.size() > 4) {
      const uint32_t offset = 8 + lengthOf(body);
      body = join({body, std::exchange(field, little(4, {offset}))});
    }
    field.resize(4);
    directory = join({directory, little(2, {tag, 3}), little(4, {static_cast<uint32_t>(values.size())}), field});
  }
  // The last directory links to none.
  return join({{'I', 'I', 42, 0}, little(4, {8 + lengthOf(body)}), body, directory, little(4, {0})});
}

Bytes gifFile(UTIL_SIZE screen, const std::vector<GifFrame>& frames) {
  // 0x82 announces eight global colours; 7 is the background index.
  Bytes file = join(
      {{'G', 'I', 'F', '8', '9', 'a'}, little(2, {uint32_t(screen.width), uint32_t(screen.height)}), {0x82, 7, 0}});
  for (uint32_t i = 0; i < 8; ++i) file = join({file, little(3, {10 * i})});
  for (const GifFrame& frame : frames) {
    if (frame.disposal >= 0) {
      // Without a transparent index the flag bit is 0, and the -1 is stored as 255.
      file = join({file, little(1, {0x21, 0xF9, 4, uint32_t(frame.disposal << 2 | (frame.transparent >= 0))}),
                   little(2, {frame.delay}), little(1, {uint32_t(frame.transparent), 0})});
    }
    const auto [x, y, width, height] = frame.rect;
    file = join({file,
                 {0x2C},
                 little(2, {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)}),
                 little(1, {(frame.palette.empty() ? 0u : 0x82) | (frame.interlaced ? 0x40 : 0)}),
                 frame.palette,
                 frame.data.value_or(codedIndices(frame.indices))});
  }
  return join({file, {0x3B}});
}

}  // namespace fotoquel::test
