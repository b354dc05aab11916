/*
 * Paints a fixed image over the blocks that pass through, either a one-bit mask in a single colour
 * or a 16-bit picture with a visibility bit. A shared walk pairs block pixels with overlay samples
 * and keeps within the buffer, and a small painter for each format changes the pixel. Painting
 * happens in the input block, which is then passed on as the output.
 */
#include <array>
#include <climits>

#include "fotoquel/graph/pixel_filters.h"
#include "foundation/cpp_helpers/bytes.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"

using namespace fotoquel;

namespace {

using Overlay = Filter<IPLFSCREENOVERLAY_PARAMS>;
using Pixel = std::array<uint8_t, kWorkingPixelBytes>;

bool isUsable(const ZOLIMAGE& image) {
  // An image without a colour mode means that there is nothing to paint, which is valid and needs
  // no buffer.
  if (image.colorMode == UTIL_COLORMODE_NONE) return true;
  if (image.buffer == nullptr || image.buffer->data == nullptr) return false;
  // Both colours are required because the working mode decides only at render time which one is
  // used.
  if (image.colorMode == UTIL_COLORMODE_COLOR1) return image.maskColorArgb != nullptr && image.maskColorAyuv != nullptr;
  return image.colorMode == UTIL_COLORMODE_RGB565G0;
}

/// Calls `paint(pixel, index)` for each pixel of a block that a sample of the overlay covers.
template <class Paint>
void forEachCovered(const IPLFSCREENOVERLAY_PARAMS& overlay, const IPL_PINRECORD& record, int sampleBits, Paint paint) {
  const ZOLIMAGE& image = overlay.image;
  // The smaller of the stated image size and the real buffer size limits the walk, and a negative
  // height counts as 0.
  const uint64_t bytes = std::min<uint64_t>(sizeProduct(std::max(image.height, 0), image.scanline), image.buffer->size);
  const int64_t samples = static_cast<int64_t>(bytes) * CHAR_BIT / sampleBits;
  const int64_t rowSamples = int64_t{image.scanline} * CHAR_BIT / sampleBits;
  const int64_t left = int64_t{record.rect.x} + overlay.offset.x;
  const Plane<Pixel> block = blockOf<Pixel>(record);
  for (int y = 0; y < block.height; ++y) {
    // Index of the sample that belongs to column 0 of the block, counted over the whole buffer. It
    // may be negative or too large, so the row is skipped if the sum overflows or no sample would
    // meet the block.
    int64_t first;
    if (__builtin_mul_overflow(rowSamples, int64_t{record.rect.y} + overlay.offset.y + y, &first) ||
        __builtin_add_overflow(first, left, &first) || first >= samples || first <= -block.width)
      continue;
    const int64_t end = std::min(first + block.width, samples);
    // With `first` at -3 and a block 8 wide, samples 0 to 4 land on pixels 3 to 7, and pixels 0 to
    // 2 stay as they are.
    for (int64_t i = std::max<int64_t>(first, 0); i < end; ++i) paint(block.row(y)[i - first], i);
  }
}

void paintMask(const Overlay& self, const IPL_PINRECORD& block) {
  const ZOLIMAGE& image = self.params.image;
  // Taken in the byte order of the working mode, so that the painter can mix byte by byte without
  // knowing the mode.
  const auto color =
      std::bit_cast<Pixel>(self.workingMode == UTIL_COLORMODE_ARGB8888 ? *image.maskColorArgb : *image.maskColorAyuv);
  forEachCovered(self.params, block, 1, [color, bits = image.buffer->data](Pixel& pixel, int64_t i) {
    // The lowest bit of a byte is its leftmost pixel: sample 10 is bit 2 of byte 1.
    if (((bits[i / CHAR_BIT] >> (i % CHAR_BIT)) & 1) == 0) return;
    // Byte 0 of the colour is its alpha and serves as the weight. The loop starts at 1 to leave
    // the alpha of the block alone.
    for (size_t c = 1; c < pixel.size(); ++c)
      pixel[c] = static_cast<uint8_t>(mixIn256ths(pixel[c], color[c], color[0]));
  });
}

void paintPicture(const Overlay& self, const IPL_PINRECORD& block) {
  // The lowest of the six green bits tells whether a sample is shown, which leaves five bits for
  // each colour.
  constexpr uint16_t kVisible = 0x20;
  const uint8_t* samples = self.params.image.buffer->data;
  forEachCovered(self.params, block, sizeof(uint16_t) * CHAR_BIT, [&](Pixel& pixel, int64_t i) {
    const auto sample = loadLittle<uint16_t>(samples + i * sizeof(uint16_t));
    if ((sample & kVisible) == 0) return;
    // The cast to a byte drops the higher fields. A sample of 0xF820 gives red 248, green 0 and
    // blue 0; the largest value is 248, as the low three bits stay empty.
    const auto fiveBitsFrom = [sample](int bit) { return static_cast<uint8_t>((sample >> bit) << 3); };
    // Visible samples replace the colour outright, but the pixel keeps its own alpha.
    pixel = std::bit_cast<Pixel>(
        workingPixel({pixel[0], fiveBitsFrom(11), fiveBitsFrom(6), fiveBitsFrom(0)}, self.workingMode));
  });
}

}  // namespace

IPLFilter* IPLFScreenOverlay_Construct() {
  return constructFilter<Overlay>({.name = "Screen Overlay",
                                   .typeId = IPLFSCREENOVERLAY_TYPEID,
                                   .slots = {.Destruct = IPLFScreenOverlay_Destruct,
                                             .SetParams = IPLFScreenOverlay_SetParams,
                                             .OnRenderResponse = IPLFScreenOverlay_OnRenderResponse}});
}

void IPLFScreenOverlay_Destruct(IPLFilter* filter) { destructFilter<Overlay>(filter); }

ZOLERROR IPLFScreenOverlay_SetParams(IPLFilter* filter, const void* params) {
  return isUsable(storeParams<Overlay>(filter, params).params.image) ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT;
}

ZOLERROR IPLFScreenOverlay_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  const Overlay& self = filterAs<Overlay>(filter);
  // Checked again because `SetParams` stores the parameters even when it rejects them.
  if (!isUsable(self.params.image)) return ZOLERR_BAD_ARGUMENT;
  if (self.params.image.colorMode == UTIL_COLORMODE_COLOR1) paintMask(self, *in);
  if (self.params.image.colorMode == UTIL_COLORMODE_RGB565G0) paintPicture(self, *in);
  return passBlockOn(out, in);
}
