// Cutting bands of pixels into MCUs.
#include "foundation/cpp_helpers/plane.h"
#include "foundation/cpp_helpers/scope_guard.h"
#include "jpeg/encoder/encoder.h"
#include "pixel/color_forms.h"

using namespace fotoquel;

namespace {

using McuSamples = std::array<uint8_t, kMaxEncodedMcuBlocks * ZOLJPEG_BLOCK_SIZE>;

/// Which of `count` positions stands for `index` when they repeat, turning round at each end.
int reflect(int index, int count) {
  // For a count of 3, indices 0 to 6 give 0, 1, 2, 2, 1, 0, 0: the edge sample appears twice at
  // each turn. The index must not be negative, nor the count zero.
  const int phase = index % (2 * count);
  return phase < count ? phase : 2 * count - 1 - phase;
}

/// Fills tight rows of `size` elements from the `available` ones at the top left of `source`.
template <int kElementBytes>
void copyReflected(const uint8_t* source, ptrdiff_t rowBytes, UTIL_SIZE available, uint8_t* dest, UTIL_SIZE size) {
  // Pixels beyond this many in a row have no source of their own and are mirrored from the ones
  // before them.
  const int inside = std::min(available.width, size.width);
  for (int y = 0; y < size.height; ++y, dest += size.width * kElementBytes) {
    std::copy_n(source + reflect(y, available.height) * rowBytes, inside * kElementBytes, dest);
    for (int x = inside; x < size.width; ++x) {
      // Reads from the destination row, whose first pixels were copied just above; reflect never
      // returns a position outside them.
      std::copy_n(dest + reflect(x, inside) * kElementBytes, kElementBytes, dest + x * kElementBytes);
    }
  }
}

// Hands over the samples of one MCU, read with the strides currently set in the coders. The MCU is
// counted only on success, as fitsItsPlace derives the next band's position from that count.
ZOLERROR encodeSamples(VOSKEL_ENCODER& encoder, const uint8_t* luma, const uint8_t* cb, const uint8_t* cr) {
  ZOL_TRY(encoder.mcuEncoder->ops.encodeMcus(encoder.mcuEncoder->state, luma, cb, cr, 1));
  ++encoder.mcusTaken;
  return ZOLERR_OK;
}

// For samples gathered in a local buffer, with each plane at its offset in the layout.
ZOLERROR encodeSamples(VOSKEL_ENCODER& encoder, const McuSamples& samples) {
  const auto& planes = encoder.layout.planes;
  return encodeSamples(encoder, samples.data(), &samples[planes[1].offset], &samples[planes[2].offset]);
}

ZOLERROR encodePixels(VOSKEL_ENCODER& encoder, McuFromPixels convert, const uint8_t* pixels, ptrdiff_t rowBytes) {
  // The shortcut stands for the encoder's own converter, so pixels that need another one take the
  // longer way through McuSamples.
  if (convert == encoder.convert && encoder.encodePixels != nullptr) {
    // A variable because the shortcut takes the count by reference; the band version reads it back
    // after the call.
    int32_t count = 1;
    ZOL_TRY(encoder.encodePixels(encoder, pixels, rowBytes, count));
    ++encoder.mcusTaken;
    return ZOLERR_OK;
  }
  McuSamples samples;
  convert(encoder.layout, pixels, rowBytes, samples.data());
  return encodeSamples(encoder, samples);
}

// Whether a full MCU can be read from column x without running over the band's right or lower
// edge.
bool isWhole(const McuLayout& layout, const QXBITMAP& band, int x) {
  return band.height == layout.height && band.width - x >= layout.width;
}

ZOLERROR encodeInterleavedMcu(VOSKEL_ENCODER& encoder, const QXBITMAP& band, int x) {
  const McuLayout& layout = encoder.layout;
  const uint8_t* pixels = band.planes[0].data + ptrdiff_t{x} * kWorkingPixelBytes;
  if (isWhole(layout, band, x)) return encodePixels(encoder, encoder.convert, pixels, band.planes[0].scanline);

  // Large enough for the biggest MCU, so an incomplete one at the edge can be filled up by
  // reflection and then encoded like any other.
  uint8_t filled[McuLayout::kMaxSide * McuLayout::kMaxSide * kWorkingPixelBytes];
  copyReflected<kWorkingPixelBytes>(pixels, band.planes[0].scanline, {band.width - x, band.height}, filled,
                                    {layout.width, layout.height});
  return encodePixels(encoder, encoder.convert, filled, layout.width * kWorkingPixelBytes);
}

ZOLERROR encodePlanarMcu(VOSKEL_ENCODER& encoder, const QXBITMAP& band, int x) {
  const McuLayout& layout = encoder.layout;
  if (isWhole(layout, band, x)) {
    // Lets the coders read the band's planes in place, with its row lengths. The guard puts the
    // tight strides back on failure too; otherwise the next MCU from a local buffer would be read
    // with the wrong ones.
    for (int c = 0; c < layout.planeCount; ++c) encoder.coders[c].stride = band.planes[c].scanline;
    const ScopeGuard restore([&] { encoder.resetStrides(); });
    return encodeSamples(encoder, band.planes[0].data + x, band.planes[1].data + x / 2, band.planes[2].data + x / 2);
  }

  McuSamples samples;
  for (int c = 0; c < layout.planeCount; ++c) {
    const McuLayout::Component& component = layout.planes[c];
    const Plane<const uint8_t> plane = planeOf(band, c);
    // The MCU's column in this component's samples: x = 32 with MCUs 16 wide and a component 8
    // wide gives 16. Dividing first loses nothing, as x is a multiple of the MCU width.
    const int left = x / layout.width * component.width();
    copyReflected<1>(plane.data + left, plane.stride, {plane.width - left, plane.height}, &samples[component.offset],
                     {component.width(), component.height()});
  }
  return encodeSamples(encoder, samples);
}

template <auto kEncodeMcu>
ZOLERROR encodeBand(VOSKEL_ENCODER& encoder, const QXBITMAP& band) {
  // Rounded up, so that an incomplete MCU at the right edge is encoded as well.
  const int32_t mcuCount = divideUp(band.width, encoder.layout.width);
  // The counter is a reference into the encoder. If an MCU fails, it keeps its value, and another
  // call with the same band goes on from that MCU; only a finished band sets it back to zero.
  for (int32_t& mcu = encoder.bandMcusWritten; mcu < mcuCount; ++mcu) {
    ZOL_TRY(kEncodeMcu(encoder, band, mcu * encoder.layout.width));
  }
  encoder.bandMcusWritten = 0;
  return ZOLERR_OK;
}

/// Whole MCUs go to the encoder's shortcut together where it has one; the rest one at a time.
ZOLERROR voskel_encodeInterleavedBand(VOSKEL_ENCODER& encoder, const QXBITMAP& band) {
  const McuLayout& layout = encoder.layout;
  // Whole MCUs still to do: a band 100 wide with MCUs of 16 has 6, less those already written. The
  // seventh, incomplete one is left to encodeBand.
  int32_t count = band.width / layout.width - encoder.bandMcusWritten;
  if (encoder.encodePixels != nullptr && band.height == layout.height && count > 0) {
    const uint8_t* pixels =
        band.planes[0].data + ptrdiff_t{encoder.bandMcusWritten} * layout.width * kWorkingPixelBytes;
    const ZOLERROR result = encoder.encodePixels(encoder, pixels, band.planes[0].scanline, count);
    // Both counters advance before the result is looked at, so after a failure the next call
    // resumes behind the MCUs that were counted.
    encoder.bandMcusWritten += count;
    encoder.mcusTaken += count;
    ZOL_TRY(result);
  }
  return encodeBand<encodeInterleavedMcu>(encoder, band);
}

// Planar bands have no shortcut for several MCUs and go through the loop one by one.
constexpr auto voskel_encodePlanarBand = encodeBand<encodePlanarMcu>;

/// A band starts where the last one ended, in a row of MCUs. It ends on an MCU's edge or at the picture's right edge,
/// and is one MCU high but in the last row; any other would move the pixels after it.
bool fitsItsPlace(const VOSKEL_ENCODER& encoder, const QXBITMAP& band) {
  const McuLayout& layout = encoder.layout;
  const int64_t mcusAcross = divideUp<int64_t>(encoder.width, layout.width);
  const int64_t mcuRows = divideUp<int64_t>(encoder.height, layout.height);
  // MCUs of an unfinished band are already in mcusTaken. Taking them off gives the place where the
  // band began, so the same band passes again when it is resumed.
  const int64_t mcusBefore = encoder.mcusTaken - encoder.bandMcusWritten;
  // For a picture 100 wide with MCUs of 16, a row has 7. After 9 MCUs a band starts at pixel 32: a
  // width of 68 ends at the picture's edge and 80 at the last MCU's edge, both accepted, while 70
  // ends at 102 and is refused.
  const int64_t right = mcusBefore % mcusAcross * layout.width + band.width;
  const bool endsRight = right == encoder.width || (right % layout.width == 0 && right <= mcusAcross * layout.width);
  return endsRight && (band.height == layout.height || mcusBefore / mcusAcross == mcuRows - 1);
}

// Shared by the three entry points, which take input only while the encoder is in its encoding
// stage.
ZOLERROR checkEncoding(const VOSKEL_ENCODER* encoder, const void* input) {
  if (encoder == nullptr || input == nullptr) return ZOLERR_BAD_ARGUMENT;
  return encoder->stage == VOSKEL_ENCODER::Stage::kEncoding ? ZOLERR_OK : ZOLERR_WRONG_STATE;
}

}  // namespace

ZOLERROR voskel_addIPLFilterBlock(ZOLCRT*, VOSKEL_ENCODER* encoder, const QXBITMAP* band) {
  ZOL_TRY(checkEncoding(encoder, band));
  const McuLayout& layout = encoder->layout;
  // Refused when fewer blocks are missing than a single MCU would add.
  if (encoder->missingBlocks < layout.blockCount) return ZOLERR_WRONG_STATE;
  // The colour mode and height are compared first, and the position last, once the bitmap is known
  // to be valid.
  if (band->colorMode != encoder->inputMode || band->height > layout.height || !qxbitmaputil_isValidBitmap(band) ||
      !fitsItsPlace(*encoder, *band)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  // An encoder without a converter is one whose input is planar.
  return (encoder->convert != nullptr ? voskel_encodeInterleavedBand : voskel_encodePlanarBand)(*encoder, *band);
}

// Takes the pixels of one full MCU in the encoder's working format. No size is passed, so the
// caller must provide every row and column of the layout; nothing is reflected here.
ZOLERROR voskel_addMcuBlock(ZOLCRT*, VOSKEL_ENCODER* encoder, const uint8_t* pixels, ptrdiff_t rowBytes) {
  ZOL_TRY(checkEncoding(encoder, pixels));
  if (encoder->convert == nullptr) return ZOLERR_BAD_COLORMODE;
  return encodePixels(*encoder, encoder->convert, pixels, rowBytes);
}

// Takes one full MCU of ARGB pixels, with a converter chosen on each call from the chroma spacing.
// The shortcut is used only if that is also the encoder's own converter.
ZOLERROR voskel_addMcuBlockArgb(ZOLCRT*, VOSKEL_ENCODER* encoder, const uint8_t* pixels, ptrdiff_t rowBytes) {
  ZOL_TRY(checkEncoding(encoder, pixels));
  return encodePixels(*encoder, mcuConverterFor(UTIL_COLORMODE_ARGB8888, encoder->layout.spacing), pixels, rowBytes);
}
