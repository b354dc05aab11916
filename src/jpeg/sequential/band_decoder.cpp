/*
 * Creates the band of rows that a sequential decoder fills, and passes it on each time it is full.
 * createBand works out how many MCU rows fit at the chosen scale and allocates the planes, with a
 * second set when the picture's colours are not YCbCr. seqdecCallScanlineFunction converts into
 * that second set where needed, so the decoder's own planes keep their layout for the next band.
 */
#include "jpeg/sequential/band_decoder.h"

#include "jpeg/entropy/block_decoder.h"
#include "pixel/color_forms.h"

namespace fotoquel {
namespace {

constexpr uint32_t kBandHeight = 16;

using Samples = std::array<uint8_t, ZOLJPEG_MAX_COMPONENTS>;

constexpr uint8_t inverted(uint8_t sample) { return static_cast<uint8_t>(~sample); }

/// What is left of each channel under the black ink. All four are 255 where there is no ink.
constexpr Argb underBlack(uint8_t red, uint8_t green, uint8_t blue, uint8_t light) {
  const auto dim = [&](uint8_t channel) { return static_cast<uint8_t>((channel * light) >> kSamplePrecision); };
  return {kOpaque, dim(red), dim(green), dim(blue)};
}

// Brings each type to the light that the inks let through. Plain CMYK holds amounts of ink and is
// inverted, while the Adobe form holds light already: full black is (0, 0, 0, 255) in the first
// and (255, 255, 255, 0) in the second. YCCK gives inks once converted, but its fourth sample is
// light.
constexpr Argb colorOf(ZOLJPEG_COLORTYPE type, const Samples& s) {
  switch (type) {
    case ZOLJPEG_COLORTYPE_CMYK: return underBlack(inverted(s[0]), inverted(s[1]), inverted(s[2]), inverted(s[3]));
    case ZOLJPEG_COLORTYPE_ADOBE_CMYK: return underBlack(s[0], s[1], s[2], s[3]);
    case ZOLJPEG_COLORTYPE_YCCK: {
      const Argb ink = toArgb({kOpaque, s[0], s[1], s[2]});
      return underBlack(inverted(ink.r), inverted(ink.g), inverted(ink.b), s[3]);
    }
    default: return {kOpaque, s[0], s[1], s[2]};
  }
}

/// Fills the conversion planes. Of the pixels that share a subsampled place, the last one stays.
void convertToYCbCr(const ZOLSCANLINE& band, ZOLJPEG_COLORTYPE type) {
  const ZOLSCANLINE_SAMPLING sampling = *band.sampling;
  for (int y = 0; y < band.bitmap.height; ++y) {
    std::array<const uint8_t*, ZOLJPEG_MAX_COMPONENTS> in{};
    std::array<uint8_t*, ZOLJPEG_MAX_COMPONENTS> out{};
    for (uint32_t c = 0; c < sampling.componentCount; ++c) {
      // One row offset serves both sets of planes, so they must have the same strides and
      // subsampling.
      const size_t row = size_t{band.bitmap.planes[c].scanline} * (y >> sampling.verticalShift[c]);
      in[c] = band.bitmap.planes[c].data + row;
      out[c] = band.conversion.planes[c].data + row;
    }
    for (int x = 0, width = band.bitmap.width; x < width; ++x) {
      Samples samples{};
      for (uint32_t c = 0; c < sampling.componentCount; ++c) samples[c] = in[c][x >> sampling.horizontalShift[c]];
      const Ayuv color = toAyuv(colorOf(type, samples));
      out[0][x >> sampling.horizontalShift[0]] = color.y;
      out[1][x >> sampling.horizontalShift[1]] = color.u;
      out[2][x >> sampling.horizontalShift[2]] = color.v;
    }
  }
}

}  // namespace

ZOLERROR createBand(BandDecoder& decoder, uint32_t scale) {
  decoder.band.reset();
  if (!isDecoderScale(scale)) return ZOLERR_BAD_ARGUMENT;
  decoder.scale = scale;
  // The band's height counts scaled rows. MCUs 16 rows high give one MCU row per band at scale 1
  // and eight at scale 8; MCUs 32 rows high do not fit at scale 1, and the zero is refused.
  decoder.mcuRowsPerBand = kBandHeight * scale / decoder.mcuHeight;
  if (decoder.mcuRowsPerBand == 0) return ZOLERR_UNSUPPORTED_FORMAT;
  const ZOLJPEG_HEADER& header = *decoder.header;
  decoder.colorType = zoljpeg_getJPGColorType(&header);
  return zolscanline_createYuvPlanar(header.colorSpacing, static_cast<int32_t>(divideUp<uint32_t>(header.width, scale)),
                                     kBandHeight, decoder.colorType != ZOLJPEG_COLORTYPE_YCBCR, decoder.band.receive());
}

ZOLERROR seqdecCallScanlineFunction(BandDecoder& decoder, const ZOLSCANPROC& owner) {
  // The owner gets a copy, which keeps this band's first row although the decoder's own is moved
  // on before the call.
  ZOLSCANLINE view = *decoder.band;
  if (decoder.colorType != ZOLJPEG_COLORTYPE_YCBCR) {
    convertToYCbCr(view, decoder.colorType);
    view.bitmap = view.conversion;
  }
  decoder.band->firstRow += kBandHeight;
  return owner.scanline(owner.context, &view);
}

}  // namespace fotoquel
