// The canvas readers of grey levels, palette indices and masks.
#include <bit>

#include "fotoquel/pixel/canvas_readers.h"
#include "pixel/convert.h"
#include "pixel/palette.h"

using namespace fotoquel;

const uint8_t gray1bpp[2] = {0, 255};
const uint8_t gray2bpp[4] = {0, 64, 128, 255};
// Samples 0 to 7 give 16 times the sample, 8 to 14 give 16 times the sample plus one, and 15 gives
// 255. So 7 becomes 112 but 8 becomes 144, and no single shift or multiplication can replace the
// table.
const uint8_t gray4bpp[16] = {0, 16, 32, 48, 64, 80, 96, 112, 144, 160, 176, 192, 208, 224, 240, 255};

namespace {

/// Where the first sample of a byte lies.
enum class BitOrder { kLowFirst, kHighFirst };
using enum BitOrder;

/// What a reader is asked for.
struct Request {
  const uint8_t* source;
  int32_t sourceStride;
  UTIL_RECT rect;
  uint8_t step;
  Destination dest;
  const UTIL_SIZE* unpaddedSize = nullptr;  ///< For the readers to which a stride of 0 means rows without padding.

  // The distance in bits between the starts of two rows. It is counted in bits because unpadded
  // rows need not end on a byte: at width 5 and 1 bit, row 3 starts at bit 15. A stride of 0
  // without `unpaddedSize` gives 0, so every row is then the first one.
  int64_t rowBits(int bits) const {
    return sourceStride == 0 && unpaddedSize != nullptr ? int64_t{unpaddedSize->width} * bits
                                                        : int64_t{sourceStride} * 8;
  }

  template <class Target, class Source>
  void read(Source rows) const {
    sampleRect<Target>(rows, rect, step, dest);
  }
};

/// The source of samples of 1, 2, 4 or 8 bits. A row may start inside a byte.
auto samples(const Request& request, int bits, BitOrder order) {
  // XOR with 8 - `bits` reverses the order of the samples in a byte. At 4 bits the offsets 0 and 4
  // become 4 and 0; at 1 bit, offset 0 becomes 7. This holds because `bits` divides 8 and each
  // offset is a multiple of `bits`.
  const unsigned mirror = order == kHighFirst ? 8 - bits : 0;
  const unsigned mask = (1u << bits) - 1;
  // The outer function runs for a row and returns the one that runs for a pixel, so the row's
  // start is worked out once. Both capture by value and do not refer to `request` after this call.
  return [=, source = request.source, rowBits = request.rowBits(bits)](ptrdiff_t y) {
    const int64_t start = y * rowBits;
    // A row that starts at bit 15 begins in byte 1 with a phase of 7. The phase is added to each
    // pixel's bit offset below.
    return [=, row = source + (start >> 3), phase = static_cast<size_t>(start & 7)](ptrdiff_t x) {
      const size_t bit = phase + static_cast<size_t>(x) * bits;
      // The shift binds tighter than `&`, so the sample is moved down before it is masked. With 4
      // bits, high first and x = 1, `bit` is 4, the shift is 4 ^ 4 = 0, and the low half of the
      // byte is taken.
      return row[bit / 8] >> (bit % 8 ^ mirror) & mask;
    };
  };
}

template <class Layout, class Target>
void readWholeBytes(const Request& request) {
  // The division by 8 is exact, since a layout here takes whole bytes and a stride is already
  // given in bytes.
  const PixelRows<Layout> rows(request.source, static_cast<ptrdiff_t>(request.rowBits(8 * Layout::kBytes) / 8));
  readRect<Target>(rows, request.rect, request.step, request.dest);
}

// Chooses the way to read by the depth. Depths of 1, 2 and 4 go through a table, 8 and 16 take the
// level straight from a byte. Any other depth, and 16 with the low sample first, matches no branch
// and leaves the destination as it was.
template <class Target>
void readGray(const Request& request, int bits, BitOrder order) {
  const auto readLevels = [&](const uint8_t* levels) {
    // The sample is masked to `bits` bits and the table has one level for each such value, so the
    // index stays inside it.
    const auto toGray = [=](unsigned sample) { return Gray{kOpaque, levels[sample]}; };
    request.read<Target>(mapPixels(samples(request, bits, order), toGray));
  };
  if (bits == 1) readLevels(gray1bpp);
  if (bits == 2) readLevels(gray2bpp);
  if (bits == 4) readLevels(gray4bpp);
  if (bits == 8) readWholeBytes<Gray8, Target>(request);
  if (bits == 16 && order == kHighFirst) readWholeBytes<Gray16, Target>(request);
}

/// The target that takes a grey level as alpha.
struct IntoAlpha {
  using Layout = Argb8888;
  // Only byte 0 of the pixel is written, and the three colour bytes keep what they held. Alpha
  // lies at offset 0 in both Argb8888 and Ayuv4444, so this serves blocks of either format.
  static void put(uint8_t* row, ptrdiff_t x, ptrdiff_t, Gray pixel) { row[x * Layout::kBytes] = pixel.level; }
};

// Indices come from at most 8 bits and are never negative, so this value matches none of them.
constexpr int32_t kNoTransparentIndex = -1;

template <class Working>
void readPalette(const Request& request, int bits, BitOrder order, const uint8_t* palette,
                 int32_t transparentIndex = kNoTransparentIndex) {
  // No palette size is passed, so `palette` must have an entry for each value that `bits` bits can
  // hold: 16 at 4 bits, 256 at 8. The transparent index is tested first and becomes a pixel with
  // all channels zero, whatever its entry holds.
  const auto toColor = [=](unsigned index) {
    return static_cast<int32_t>(index) == transparentIndex ? Argb{} : paletteEntry(palette, index);
  };
  request.read<Into<Working>>(mapPixels(samples(request, bits, order), toColor));
}

/// A colour, or only an alpha.
struct PaletteLookup {
  Argb color;
  // When false, the index lies past the palette and only `color.a` has a meaning.
  bool found;
};

template <class Working>
struct IntoKnownChannels {
  using Layout = Working;
  static void put(uint8_t* row, ptrdiff_t x, ptrdiff_t y, PaletteLookup lookup) {
    if (lookup.found) return Into<Working>::put(row, x, y, lookup.color);
    // Without an entry, the alpha is still stored, at offset 0 of either working format, and the
    // colour bytes of the destination stay.
    row[x * Layout::kBytes] = lookup.color.a;
  }
};

template <class Working>
void readAlphaPalette(const Request& request, int bits, const uint8_t* palette, uint32_t paletteBytes,
                      const uint8_t* alphas, uint32_t alphaCount) {
  const auto lookUp = [=](unsigned index) {
    // The division drops an incomplete last entry: 767 bytes hold 255 whole entries, so index 255
    // is not found.
    const bool found = index < paletteBytes / Rgb888::kBytes;
    Argb color = found ? paletteEntry(palette, index) : Argb{};
    // The alpha table may be shorter than the palette, and indices past its end are opaque. It
    // applies even to an index without a colour. With an `alphaCount` of 0, `alphas` is not read.
    color.a = index < alphaCount ? alphas[index] : kOpaque;
    return PaletteLookup{color, found};
  };
  // Only 1, 2, 4 and 8 pass. `samples` reads a single byte for each sample, so a depth such as 3,
  // whose samples cross byte borders, cannot go through it.
  if (bits > 8 || !std::has_single_bit(static_cast<unsigned>(bits))) return;
  request.read<IntoKnownChannels<Working>>(mapPixels(samples(request, bits, kHighFirst), lookUp));
}

Destination strided(uint8_t* dest, uint32_t stride) { return {dest, static_cast<ptrdiff_t>(stride)}; }

/// How much of a box of the mask is set, from 0 to 255. What lies outside the mask is clear.
uint8_t coverage(const ZOLIMAGE& mask, int64_t left, int64_t top, int64_t side) {
  const int64_t right = std::min<int64_t>(left + side, mask.width);
  const int64_t bottom = std::min<int64_t>(top + side, mask.height);
  int64_t count = 0;
  for (int64_t y = top; y < bottom; ++y) {
    const uint8_t* row = mask.buffer->data + y * mask.scanline;
    for (int64_t x = left; x < right; ++x) count += row[x / 8] >> x % 8 & 1;
  }
  // The divisor is the full box, even where the box was cut at the edge of the mask. A box of side
  // 4 with only two columns inside, all set, gives 255 * 8 / 16 = 127. `side` must not be 0.
  return static_cast<uint8_t>(kOpaque * count / (side * side));
}

}  // namespace

// Passing `sourceSize` on is what lets a `sourceStride` of 0 mean rows without padding.
#define GRAY_READER(name, Working, order)                                                                      \
  void name(const uint8_t* source, uint8_t* dest, uint32_t destStride, const UTIL_SIZE* sourceSize,            \
            const UTIL_RECT* rect, uint8_t step, uint8_t bits, int32_t sourceStride) {                         \
    using Target = Into<Working>;                                                                              \
    readGray<Target>({source, sourceStride, *rect, step, strided(dest, destStride), sourceSize}, bits, order); \
  }

// The `_rev` readers take the first sample from the high bits. They are also the ones that accept
// 16 bits.
GRAY_READER(CopyFromCanvas_gray_argb, Argb8888, kLowFirst)
GRAY_READER(CopyFromCanvas_gray_ayuv, Ayuv4444, kLowFirst)
GRAY_READER(CopyFromCanvas_gray_argb_rev, Argb8888, kHighFirst)
GRAY_READER(CopyFromCanvas_gray_ayuv_rev, Ayuv4444, kHighFirst)

#define GRAY_ALPHA_READER(name, Layout, Working)                                                                \
  void name(const uint8_t* source, uint8_t* dest, uint32_t destStride, const UTIL_SIZE* sourceSize,             \
            const UTIL_RECT* rect, uint8_t step, int32_t sourceStride) {                                        \
    using Target = Into<Working>;                                                                               \
    readWholeBytes<Layout, Target>({source, sourceStride, *rect, step, strided(dest, destStride), sourceSize}); \
  }

GRAY_ALPHA_READER(CopyFromCanvas_grayalpha88_argb, GrayAlpha88, Argb8888)
GRAY_ALPHA_READER(CopyFromCanvas_grayalpha88_ayuv, GrayAlpha88, Ayuv4444)
GRAY_ALPHA_READER(CopyFromCanvas_grayalpha1616_argb, GrayAlpha1616, Argb8888)
GRAY_ALPHA_READER(CopyFromCanvas_grayalpha1616_ayuv, GrayAlpha1616, Ayuv4444)

#define PALETTE_READER(name, Working, bits)                                                                          \
  void name(const uint8_t* source, uint8_t* dest, uint32_t destStride, const UTIL_SIZE*, const UTIL_RECT* rect,      \
            uint8_t step, int32_t sourceStride, const uint8_t* palette) {                                            \
    readPalette<Working>({source, sourceStride, *rect, step, strided(dest, destStride)}, bits, kHighFirst, palette); \
  }

PALETTE_READER(CopyFromCanvas_color256_argb8888, Argb8888, 8)
PALETTE_READER(CopyFromCanvas_color256_ayuv4444, Ayuv4444, 8)
PALETTE_READER(CopyFromCanvas_color16_argb8888_rev, Argb8888, 4)
PALETTE_READER(CopyFromCanvas_color16_ayuv4444_rev, Ayuv4444, 4)

#define COMPACT_PALETTE_READER(name, Working)                                                                    \
  void name(const uint8_t* source, uint8_t* dest, const UTIL_SIZE*, const UTIL_RECT* rect, uint8_t step,         \
            int32_t sourceStride, const uint8_t* palette) {                                                      \
    readPalette<Working>({source, sourceStride, *rect, step, compactBlock(dest, *rect)}, 4, kLowFirst, palette); \
  }

COMPACT_PALETTE_READER(CopyFromCanvas_color16_argb8888, Argb8888)
COMPACT_PALETTE_READER(CopyFromCanvas_color16_ayuv4444, Ayuv4444)

#define KEYED_PALETTE_READER(name, Working)                                                                      \
  void name(const uint8_t* source, uint8_t* dest, uint32_t destStride, const UTIL_SIZE*, const UTIL_RECT* rect,  \
            uint8_t step, int32_t sourceStride, const uint8_t* palette, int32_t transparentIndex) {              \
    readPalette<Working>({source, sourceStride, *rect, step, strided(dest, destStride)}, 8, kHighFirst, palette, \
                         transparentIndex);                                                                      \
  }

KEYED_PALETTE_READER(CopyFromCanvas_color256_argb8888_transparency, Argb8888)
KEYED_PALETTE_READER(CopyFromCanvas_color256_ayuv4444_transparency, Ayuv4444)

#define ALPHA_PALETTE_READER(name, Working)                                                                     \
  void name(const uint8_t* source, uint8_t* dest, uint32_t destStride, const UTIL_SIZE* sourceSize,             \
            const UTIL_RECT* rect, uint8_t step, uint8_t bits, int32_t sourceStride, const uint8_t* palette,    \
            uint32_t paletteBytes, const uint8_t* alphas, uint32_t alphaCount) {                                \
    readAlphaPalette<Working>({source, sourceStride, *rect, step, strided(dest, destStride), sourceSize}, bits, \
                              palette, paletteBytes, alphas, alphaCount);                                       \
  }

ALPHA_PALETTE_READER(copyFromCanvas_color_argb8888_rev, Argb8888)
ALPHA_PALETTE_READER(copyFromCanvas_color_ayuv4444_rev, Ayuv4444)

void Merge_gray_axxx(const uint8_t* source, uint8_t* dest, const UTIL_SIZE* sourceSize, const UTIL_RECT* rect,
                     uint8_t step, uint8_t bits, int32_t sourceStride) {
  // `dest` must already hold the pixels, because only their alpha bytes are replaced.
  readGray<IntoAlpha>({source, sourceStride, *rect, step, compactBlock(dest, *rect), sourceSize}, bits, kLowFirst);
}

// Takes the alpha of each pixel from the Y of the same pixel in `gray`; the alpha of `gray` is
// ignored. All three blocks share one size and have compact rows, so one offset serves them all.
// Both pixels are loaded before the store, so `dest` may be the same block as `source` or `gray`.
void Pixconv_axxx_gray_axxx(const uint8_t* source, const uint8_t* gray, uint8_t* dest, const UTIL_SIZE* size) {
  const ptrdiff_t bytes = compactStride(size->width) * size->height;
  for (ptrdiff_t i = 0; i < bytes; i += kWorkingPixelBytes) {
    Ayuv pixel = Ayuv4444::load(source + i);
    pixel.a = Ayuv4444::load(gray + i).y;
    Ayuv4444::store(dest + i, pixel);
  }
}

void CopyFromCanvas_color1_alfa(const ZOLIMAGE* mask, uint8_t* dest, const UTIL_RECT* rect, int32_t factor,
                                uint32_t useArgb) {
  // Boxes above this coverage get the colour's full alpha. At a factor of 4, 12 set pixels of 16
  // give 191 and are still scaled, while 13 give 207 and count as full.
  constexpr uint8_t kMostlyCovered = 192;
  // With `useArgb` 0 the members r, g and b carry Y, U and V. They are painted through an Argb
  // target, so that no colour conversion touches them.
  const auto color = std::bit_cast<Argb>(useArgb != 0 ? *mask->maskColorArgb : *mask->maskColorAyuv);
  const auto boxes = [=](int64_t y) {
    // `rect` is in output pixels, each of which stands for a box of `factor` by `factor` mask
    // pixels. The coordinates are 64 bits wide, which keeps the products from overflowing.
    return [=](int64_t x) { return coverage(*mask, x * factor, y * factor, factor); };
  };
  // The colour's own alpha scales the share of the box that is covered, so that an edge of a translucent colour is
  // no more opaque than its fill.
  const auto paint = [=](uint8_t covered) {
    // Adding half the divisor rounds to the nearest value: coverage 127 with alpha 128 gives
    // (16256 + 127) / 255 = 64.
    const auto alpha = static_cast<uint8_t>((covered * color.a + kOpaque / 2) / kOpaque);
    return Argb{covered > kMostlyCovered ? color.a : alpha, color.r, color.g, color.b};
  };
  convertRect<Into<Argb8888>>(mapPixels(boxes, paint), *rect, compactBlock(dest, *rect));
}
