// What the tags of a TIFF file say about its picture.
#include <numeric>

#include "codec/tiff/decoder.h"

using namespace fotoquel;
using namespace fotoquel::tiff;

namespace {

enum ExtraSample : uint32_t { kUnspecified, kAssociatedAlpha, kUnassociatedAlpha };

/// A file that leaves out BitsPerSample has samples of 1 bit. Too many samples for the tag are refused later.
ZOLERROR defaultBitsPerSample(ZOLTIFF_HEADER& header) {
  // With 0 samples or more than 4, the list stays empty, which completeHeader() refuses after the
  // strips.
  if (!header.bitsPerSample.empty() || header.samplesPerPixel == 0 || header.samplesPerPixel > kMaxSamples) {
    return ZOLERR_OK;
  }
  ZOL_TRY(header.bitsPerSample.allocate(header.samplesPerPixel));
  std::ranges::fill(header.bitsPerSample, 1u);
  return ZOLERR_OK;
}

/// A file with one uncompressed strip may leave out that strip's length.
ZOLERROR completeStrips(ZOLTIFF_HEADER& header) {
  const size_t strips = header.stripOffsets.size();
  if (strips == 0 || header.stripByteCounts.size() != strips || header.rowsPerStrip == 0) {
    // Only the missing length can be made up for. Several strips without lengths, lists of
    // different sizes, or a RowsPerStrip of 0 beside a given length are refused.
    if (strips != 1 || !header.stripByteCounts.empty() || header.compression != kUncompressed ||
        !header.extraSamples.empty()) {
      return ZOLERR_CORRUPT_DATA;
    }
    ZOL_TRY(header.stripByteCounts.allocate(1));
    // For 100 by 50 pixels of 24 bits this is 300 * 50 = 15000. A product too large for the field
    // becomes its maximum instead of wrapping to a small length.
    header.stripByteCounts[0] = saturate<uint32_t>(sizeProduct(header.rowBytes(), header.height));
    header.rowsPerStrip = header.height;
  }
  // Some strips may be empty, but not all of them.
  const bool hasData = std::ranges::any_of(header.stripByteCounts, [](uint32_t count) { return count != 0; });
  return hasData ? ZOLERR_OK : ZOLERR_CORRUPT_DATA;
}

ZOLERROR chooseGrayLayout(ZOLTIFF_HEADER& header) {
  // With a single sample, the bits per pixel below are the bits of that sample.
  if (header.samplesPerPixel != 1) return ZOLERR_UNSUPPORTED_FORMAT;
  switch (header.bitsPerPixel) {
    case 1: header.layout = UTIL_COLORMODE_GRAY1; break;
    case 4: header.layout = UTIL_COLORMODE_GRAY4; break;
    case 8: header.layout = UTIL_COLORMODE_GRAY8; break;
    default: return ZOLERR_UNSUPPORTED_FORMAT;
  }
  return ZOLERR_OK;
}

ZOLERROR chooseRgbLayout(ZOLTIFF_HEADER& header) {
  if (header.samplesPerPixel == kRgbBytes) {
    header.layout = UTIL_COLORMODE_RGB888;
  } else if (header.samplesPerPixel == kRgbBytes + 1 && !header.extraSamples.empty()) {
    // A fourth sample needs the ExtraSamples tag to say what it is. If it is no alpha, the layout
    // keeps room for it, but the picture counts as opaque RGB.
    const uint32_t meaning = header.extraSamples[0];
    const bool alpha = meaning == kAssociatedAlpha || meaning == kUnassociatedAlpha;
    header.layout = alpha ? UTIL_COLORMODE_RGBA8888 : kRgbeLayout;
    header.premultiplied = meaning == kAssociatedAlpha;
  } else {
    return ZOLERR_CORRUPT_DATA;
  }
  // Each sample is checked, as the sum would not do: 4, 4 and 16 bits also make 24.
  const bool bytes = std::ranges::all_of(header.bitsPerSample, [](uint32_t bits) { return bits == 8; });
  return bytes ? ZOLERR_OK : ZOLERR_UNSUPPORTED_FORMAT;
}

/// Palettes of other depths, and with alpha, are valid files of kinds that the decoder lacks.
ZOLERROR choosePaletteLayout(ZOLTIFF_HEADER& header) {
  if (header.colorMapSize == 0) return ZOLERR_CORRUPT_DATA;
  if (header.samplesPerPixel != 1) return ZOLERR_UNSUPPORTED_FORMAT;
  if (header.bitsPerPixel != 4 && header.bitsPerPixel != 8) return ZOLERR_UNSUPPORTED_FORMAT;
  header.layout = header.bitsPerPixel == 4 ? UTIL_COLORMODE_COLOR16 : UTIL_COLORMODE_COLOR256;
  return ZOLERR_OK;
}

}  // namespace

// The order of the steps matters: the sample sizes must be filled in before they are added up, and
// completeStrips() needs the bits per pixel to work out a missing length. The layout comes last,
// from a header that is otherwise complete.
ZOLERROR fotoquel::tiff::completeHeader(ZOLTIFF_HEADER& header) {
  if (header.width == 0 || header.height == 0) return ZOLERR_CORRUPT_DATA;
  ZOL_TRY(checkPictureSize(header.width, header.height));
  if (header.compression != kUncompressed && header.compression != kPackBits) return ZOLERR_UNSUPPORTED_FORMAT;
  ZOL_TRY(defaultBitsPerSample(header));
  header.bitsPerPixel = std::accumulate(header.bitsPerSample.begin(), header.bitsPerSample.end(), 0u);
  ZOL_TRY(completeStrips(header));
  // The list must have one size for each sample: three samples with a single BitsPerSample value
  // are corrupt.
  if (header.bitsPerSample.empty() || header.bitsPerSample.size() != header.samplesPerPixel) return ZOLERR_CORRUPT_DATA;
  if (header.planarConfiguration != kChunky) return ZOLERR_UNSUPPORTED_FORMAT;
  switch (header.photometric) {
    // Both kinds of gray get the same layout, so what tells them apart afterwards is the
    // photometric field alone.
    case kWhiteIsZero:
    case kBlackIsZero: return chooseGrayLayout(header);
    case kRgb: return chooseRgbLayout(header);
    case kPalette: return choosePaletteLayout(header);
    default: return ZOLERR_UNSUPPORTED_FORMAT;
  }
}

void zoltiff_freeHeader(ZOLTIFF_HEADER* header) { destroy(header); }

int32_t zoltiff_getImageWidth(const ZOLTIFF_DECODER* decoder) { return decoder->header->size().width; }

int32_t zoltiff_getImageHeight(const ZOLTIFF_DECODER* decoder) { return decoder->header->size().height; }

UTIL_COLORMODE zoltiff_getColorMode(const ZOLTIFF_DECODER* decoder) {
  // The layout with an unused fourth byte is internal; callers see RGB888.
  return decoder->header->layout == kRgbeLayout ? UTIL_COLORMODE_RGB888 : decoder->header->layout;
}

uint32_t zoltiff_getDecoderBpp(const ZOLTIFF_DECODER* decoder) { return decoder->header->bitsPerPixel; }

const uint8_t* zoltiff_getColorMap(const ZOLTIFF_DECODER* decoder) {
  // NULL stands for a picture without a colour map, since the array itself is there in every
  // header.
  return decoder->header->colorMapSize != 0 ? decoder->header->colorMap.data() : nullptr;
}

uint32_t zoltiff_getColorMapSize(const ZOLTIFF_DECODER* decoder) { return decoder->header->colorMapSize; }
