// The canvas readers of the layouts that have whole bytes a pixel and no palette.
#include "fotoquel/pixel/canvas_readers.h"
#include "foundation/simd/cpu.h"
#include "pixel/convert.h"
#include "pixel/word_lanes.h"
#include "pixel/words_avx2.h"

using namespace fotoquel;

namespace {

/// The layouts that whole photographs come in. Only these are worth a copy of their loop for wider vectors.
template <class Layout>
constexpr bool kCommon = std::same_as<Layout, Argb8888> || std::same_as<Layout, Rgba8888> ||
                         std::same_as<Layout, Bgra8888> || std::same_as<Layout, Rgb888> || std::same_as<Layout, Bgr888>;

/// The forward form, eight pixels at a time in vectors of 128 or, where `Wide`, of 256 bits, for the layouts that keep
/// a pixel in a word.
template <class Layout, bool Wide>
void wordsIntoAyuv(PixelRows<Layout> rows, UTIL_RECT rect, Destination dest) {
  // Positions of the channels within a pixel's word, in the order alpha, red, green, blue. Looking
  // them up here lets one loop serve each byte order.
  constexpr auto kAt = Layout::kOffsets;
  for (int j = 0; j < rect.height; ++j) {
    // in and out are declared __restrict, so a block must not be converted in place or into memory
    // that overlaps its source.
    const uint8_t* __restrict in = rows(ptrdiff_t{rect.y} + j).data + ptrdiff_t{rect.x} * Layout::kBytes;
    uint8_t* __restrict out = dest.row(j);
    // The blocks to the right are read next; their rows are too short for the processor to foresee them, and the next
    // block's come from memory too late once this one is converted as fast as it is.
    const auto fetchAhead = [&](ptrdiff_t i) { __builtin_prefetch(in + (2 * rect.width + i) * Layout::kBytes); };
    // Shared by the loops below, each going on where the one before stopped. A width of 21 takes
    // two steps of eight pixels and then five single ones.
    ptrdiff_t i = 0;
    // Decided at compile time, so the instantiation for 128-bit vectors contains no 256-bit code.
    if constexpr (Wide) {
      for (; i + avx2::kWideWordLanes <= rect.width; i += avx2::kWideWordLanes) {
        // Asks for the pixels two block widths on from the current ones: with width 16 and i 8,
        // that is pixel 40 counted from in. Near the right edge the address may lie past the row,
        // which a prefetch tolerates because it is only a hint and does not fault.
        fetchAhead(i);
        simd::store(out + i * kWorkingPixelBytes,
                    avx2::ayuvOfWords<Layout>(simd::load<avx2::U8x32>(in + i * Layout::kBytes)));
      }
    }
    for (; i + kWordLanes <= rect.width; i += kWordLanes) {
      fetchAhead(i);
      const WordLanes words = loadWordLanes(in + i * Layout::kBytes);
      // The channels are split into lanes and put in red, green, blue order before the conversion.
      // Alpha skips it and is stored unchanged as the first byte.
      const auto [luma, u, v] = toYuvLanes(words[kAt[1]], words[kAt[2]], words[kAt[3]]);
      storeWordLanes(out + i * kWorkingPixelBytes, {words[kAt[0]], luma, u, v});
    }
    // Handles the pixels too few for a full vector, so nothing is read or written beyond the row.
    // The row passed is 0 because out already points at row j. This arithmetic must match the
    // vector loops, or the last columns of a block would differ from the rest.
    for (; i < rect.width; ++i) Into<Ayuv4444>::put(out, i, 0, Layout::load(in + i * Layout::kBytes));
  }
}

// Picks the cheapest loop the pair of layouts and the step allow. Which branches exist is mostly
// settled by the types; step is known only at run time, so the loops that take every pixel also
// need a fallback to sampleRect.
template <class Layout, class Working>
void read(const uint8_t* source, int32_t sourceStride, UTIL_RECT rect, uint8_t step, Destination dest) {
  const PixelRows<Layout> rows(source, sourceStride);
  // No colour conversion is needed when the canvas already has the working layout, and readRect
  // takes any step.
  if constexpr (std::same_as<Layout, Working>) {
    readRect<Into<Working>>(rows, rect, step, dest);
  } else if constexpr (requires { Layout::kOffsets; } && std::same_as<Working, Ayuv4444>) {
    // wordsIntoAyuv reads neighbouring pixels and has no notion of a step, so other steps must
    // leave here.
    if (step != 1) return sampleRect<Into<Working>>(rows, rect, step, dest);
    if (rect.width <= 0) return;
    // The comparison is a template argument, so the width of the vectors is fixed once for the
    // block and not tested again for each row.
    withBestVectors([=](auto vectors) { wordsIntoAyuv<Layout, vectors == Vectors::kAvx2>(rows, rect, dest); });
  } else if (kCommon<Layout> && step == 1) {
    // The lambda takes no argument: the same convertRect is used whichever vectors are chosen.
    // This covers RGB888 and BGR888 into either working layout, and the common four-byte layouts
    // into ARGB.
    withBestVectors([=] { convertRect<Into<Working>>(rows, rect, dest); });
  } else {
    // Everything else ends here: rarer layouts at any step, and common ones when pixels are
    // skipped.
    sampleRect<Into<Working>>(rows, rect, step, dest);
  }
}

// For output that is addressed in whole words. dest is a copy, so the caller's stride stays as it
// was.
template <class Layout, class Working>
void readIntoWords(const uint8_t* source, int32_t sourceStride, UTIL_RECT rect, uint8_t step, Destination dest) {
  // A stride of 403 becomes 400. Without this, each row would begin three bytes later than the
  // last and fall off the word grid.
  dest.stride = roundDown(dest.stride, kWorkingPixelBytes);
  read<Layout, Working>(source, sourceStride, rect, step, dest);
}

}  // namespace

// The size of the canvas is not looked at, so rect must lie within it. The cast is needed because
// braces reject a narrowing conversion where ptrdiff_t has 32 bits.
#define STRIDED_READER(name, ...)                                                                               \
  void name(const uint8_t* source, uint8_t* dest, uint32_t destStride, const UTIL_SIZE*, const UTIL_RECT* rect, \
            uint8_t step, int32_t sourceStride) {                                                               \
    __VA_ARGS__(source, sourceStride, *rect, step, {dest, static_cast<ptrdiff_t>(destStride)});                 \
  }

// RGB888 and BGR888 into ARGB are the two that go through readIntoWords. The rest use the
// destination stride exactly as given.
STRIDED_READER(CopyFromCanvas_argb8888_argb8888, read<Argb8888, Argb8888>)
STRIDED_READER(CopyFromCanvas_argb8888_ayuv4444, read<Argb8888, Ayuv4444>)
STRIDED_READER(CopyFromCanvas_rgba8888_argb8888, read<Rgba8888, Argb8888>)
STRIDED_READER(CopyFromCanvas_rgba8888_ayuv4444, read<Rgba8888, Ayuv4444>)
STRIDED_READER(CopyFromCanvas_bgra8888_argb8888, read<Bgra8888, Argb8888>)
STRIDED_READER(CopyFromCanvas_bgra8888_ayuv4444, read<Bgra8888, Ayuv4444>)
STRIDED_READER(CopyFromCanvas_rgbe8888_argb8888, read<Rgbe8888, Argb8888>)
STRIDED_READER(CopyFromCanvas_rgbe8888_ayuv4444, read<Rgbe8888, Ayuv4444>)
STRIDED_READER(CopyFromCanvas_rgb888_argb8888, readIntoWords<Rgb888, Argb8888>)
STRIDED_READER(CopyFromCanvas_rgb888_ayuv4444, read<Rgb888, Ayuv4444>)
STRIDED_READER(CopyFromCanvas_bgr888_argb8888, readIntoWords<Bgr888, Argb8888>)
STRIDED_READER(CopyFromCanvas_bgr888_ayuv4444, read<Bgr888, Ayuv4444>)
STRIDED_READER(CopyFromCanvas_rgb161616_argb8888, read<Rgb161616, Argb8888>)
STRIDED_READER(CopyFromCanvas_rgb161616_ayuv4444, read<Rgb161616, Ayuv4444>)
STRIDED_READER(CopyFromCanvas_rgba16161616_argb8888, read<Rgba16161616, Argb8888>)
STRIDED_READER(CopyFromCanvas_rgba16161616_ayuv4444, read<Rgba16161616, Ayuv4444>)
STRIDED_READER(CopyFromCanvas_rgb565_argb8888, read<Rgb565, Argb8888>)
STRIDED_READER(CopyFromCanvas_rgb565_ayuv4444, read<Rgb565, Ayuv4444>)
STRIDED_READER(CopyFromCanvas_ayuv4444_ayuv4444, read<Ayuv4444, Ayuv4444>)

#define COMPACT_READER(name, ...)                                                                        \
  void name(const uint8_t* source, uint8_t* dest, const UTIL_SIZE*, const UTIL_RECT* rect, uint8_t step, \
            int32_t sourceStride) {                                                                      \
    __VA_ARGS__(source, sourceStride, *rect, step, compactBlock(dest, *rect));                           \
  }

COMPACT_READER(CopyFromCanvas_rgb565q_argb8888, read<Rgb565, Argb8888>)
COMPACT_READER(CopyFromCanvas_rgb565q_ayuv4444, read<Rgb565, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_rgb565g0_argb8888, read<Rgb565G0WideGreen, Argb8888>)
COMPACT_READER(CopyFromCanvas_rgb565g0_ayuv4444, read<Rgb565G0, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_bgr565_argb8888, read<Bgr565, Argb8888>)
COMPACT_READER(CopyFromCanvas_bgr565_ayuv4444, read<Bgr565, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_gbrg3553_argb8888, read<Gbrg3553, Argb8888>)
COMPACT_READER(CopyFromCanvas_gbrg3553_ayuv4444, read<Gbrg3553, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_grbg3553_argb8888, read<Grbg3553, Argb8888>)
COMPACT_READER(CopyFromCanvas_grbg3553_ayuv4444, read<Grbg3553, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_rgb444_argb8888, read<Rgb444, Argb8888>)
COMPACT_READER(CopyFromCanvas_rgb444_ayuv4444, read<Rgb444, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_bgr444_argb8888, read<Bgr444, Argb8888>)
COMPACT_READER(CopyFromCanvas_bgr444_ayuv4444, read<Bgr444, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_argb6666_argb8888, read<Argb6666, Argb8888>)
COMPACT_READER(CopyFromCanvas_argb6666_ayuv4444, read<Argb6666, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_gbrgar264462_argb8888, read<Gbrgar264462, Argb8888>)
COMPACT_READER(CopyFromCanvas_gbrgar264462_ayuv4444, read<Gbrgar264462, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_bgra6666_argb8888, read<Bgra6666, Argb8888>)
COMPACT_READER(CopyFromCanvas_bgra6666_ayuv4444, read<Bgra6666, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_abgr8888_ayuv4444, read<Abgr8888, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_bgr565g0_ayuv4444, read<Bgr565G0, Ayuv4444>)
COMPACT_READER(CopyFromCanvas_rgb3553_ayuv4444, read<Gbrg3553, Ayuv4444>)

void CopyFromCanvas_a8r8g8b8_ayuv4444(const uint8_t* source, uint8_t* dest, const UTIL_SIZE* sourceSize,
                                      const UTIL_RECT* rect, uint8_t step, int32_t sourceStride) {
  // Each channel has a plane of its own, in the order alpha, red, green, blue, and the planes
  // follow one another without a gap. Their distance depends on the canvas height, so this reader
  // does need sourceSize.
  const ptrdiff_t plane = ptrdiff_t{sourceSize->height} * sourceStride;
  // Has the same shape as PixelRows, a row function that returns a pixel function, which is what
  // sampleRect expects. With stride 100 and height 50, pixel 7 of row 2 takes its bytes from 207,
  // 5207, 10207 and 15207.
  const auto rows = [=](ptrdiff_t y) {
    return [a = source + y * sourceStride, plane](ptrdiff_t x) {
      return Argb{a[x], a[x + plane], a[x + 2 * plane], a[x + 3 * plane]};
    };
  };
  // Used for each step, 1 included, as the loops for packed words cannot gather a pixel from four
  // planes.
  sampleRect<Into<Ayuv4444>>(rows, *rect, step, compactBlock(dest, *rect));
}
