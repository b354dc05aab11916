// From the samples of one block to the 32-bit pixels of a target.
#include "jpeg/random_access/output.h"
#include "pixel/color_forms.h"

namespace fotoquel {
namespace {

using Pixel = std::array<uint8_t, kWorkingPixelBytes>;

// Turns the planar samples of one block into 32-bit pixels and chooses the function that does so.
// setupColorConversionFunctions looks up the target in kConverters, then the column for the
// picture's sampling, and stores the result in the decoder. Common samplings have a pixconv
// function of their own; the rest go through mcuToPixelsGeneric, which builds each pixel from
// three planes and orders its bytes with inTargetOrder. The choice also settles whether chroma is
// decoded further, which the sample cache depends on.
template <UTIL_COLORMODE kTarget>
Pixel inTargetOrder(Argb c) {
  if constexpr (kTarget == UTIL_COLORMODE_AYUV4444) return std::bit_cast<Pixel>(toAyuv(c));
  if constexpr (kTarget == UTIL_COLORMODE_BGRA8888) return {c.b, c.g, c.r, c.a};
  if constexpr (kTarget == UTIL_COLORMODE_RGBA8888) return {c.r, c.g, c.b, c.a};
  // Reached for ARGB8888, the one target in kConverters without a branch above.
  return {c.a, c.r, c.g, c.b};
}

template <UTIL_COLORMODE kTarget>
Pixel inTargetOrder(Ayuv c) {
  // For an AYUV target the channels pass through with no colour arithmetic. Other targets go by
  // way of Argb.
  return kTarget == UTIL_COLORMODE_AYUV4444 ? std::bit_cast<Pixel>(c) : inTargetOrder<kTarget>(toArgb(c));
}

/// For three planes of any sampling, whose samples are the channels of a `Source`.
template <class Source, UTIL_COLORMODE kTarget>
void mcuToPixelsGeneric(const uint8_t* samples, uint8_t* pixels, int32_t stride, void* decoder) {
  const McuLayout layout = static_cast<const VOSKEL_DECODER*>(decoder)->layout;
  int shifts[McuLayout::kMaxPlanes];
  for (int c = 0; c < McuLayout::kMaxPlanes; ++c) {
    // Turns the width ratio into a shift, which needs it to be a power of two. For a 16 wide block
    // with 8 wide chroma the ratio 2 gives shift 1, so x = 13 reads chroma sample 6.
    shifts[c] = std::countr_zero(static_cast<unsigned>(layout.width / layout.planes[c].width()));
  }
  for (int y = 0; y < layout.height; ++y) {
    const uint8_t* rows[McuLayout::kMaxPlanes];
    for (int c = 0; c < McuLayout::kMaxPlanes; ++c) {
      const McuLayout::Component& plane = layout.planes[c];
      // The multiplication must come before the division: y = 5 with 8 chroma rows for 16 lines
      // gives 40 / 16 = 2, hence row 2, while 8 / 16 first would always give 0.
      rows[c] = samples + plane.offset + y * plane.height() / layout.height * plane.width();
    }
    uint8_t* out = pixels + ptrdiff_t{y} * stride;
    for (int x = 0; x < layout.width; ++x) {
      // Plane order is channel order, after the alpha: Y, U, V for an Ayuv and R, G, B for an
      // Argb. Subsampled channels are repeated, not interpolated.
      const Source source{kOpaque, rows[0][x >> shifts[0]], rows[1][x >> shifts[1]], rows[2][x >> shifts[2]]};
      out = std::ranges::copy(inTargetOrder<kTarget>(source), out).out;
    }
  }
}

constexpr auto voskel_mcuToAyuv4444Generic = mcuToPixelsGeneric<Ayuv, UTIL_COLORMODE_AYUV4444>;
constexpr auto voskel_mcuToArgb8888Generic = mcuToPixelsGeneric<Ayuv, UTIL_COLORMODE_ARGB8888>;
constexpr auto voskel_mcuToBgra8888Generic = mcuToPixelsGeneric<Ayuv, UTIL_COLORMODE_BGRA8888>;
constexpr auto voskel_mcuToRgba8888Generic = mcuToPixelsGeneric<Ayuv, UTIL_COLORMODE_RGBA8888>;

// The order is that of the columns in Converters::bySpacing, so both must change together.
constexpr ORBA_COLORSPACING kCommonSpacings[] = {ORBA_COLORSPACING_YUV444, ORBA_COLORSPACING_YUV422,
                                                 ORBA_COLORSPACING_YUV420, ORBA_COLORSPACING_YUV400};

struct Converters {
  UTIL_COLORMODE target;
  PIXCONV_MCU_DECODER* bySpacing[std::size(kCommonSpacings) + 1];  ///< The last for any other.
  // For 4:2:0 whose chroma was decoded to the size of the luma. Null where the target has no such
  // function.
  PIXCONV_MCU_DECODER* fromFullChroma;
  // The ARGB8888 row uses the YUV444 to AYUV4444 function here: it only interleaves three planes
  // behind an alpha, so R, G and B land where Y, U and V would.
  PIXCONV_MCU_DECODER* fromRgb444;
  PIXCONV_MCU_DECODER* fromAnyRgb;
};

constexpr Converters kConverters[] = {
    {UTIL_COLORMODE_AYUV4444,
     {pixconv_MCU_YUV444ToAYUV4444, pixconv_MCU_YUV422ToAYUV4444, pixconv_MCU_YUV420ToAYUV4444,
      pixconv_MCU_YUV400ToAYUV4444, voskel_mcuToAyuv4444Generic},
     pixconv_MCU_YUV420ToAYUV4444SubsBest,
     pixconv_MCU_RGB444ToAYUV4444,
     mcuToPixelsGeneric<Argb, UTIL_COLORMODE_AYUV4444>},
    {UTIL_COLORMODE_ARGB8888,
     {pixconv_MCU_YUV444ToARGB8888, pixconv_MCU_YUV422ToARGB8888, pixconv_MCU_YUV420ToARGB8888,
      pixconv_MCU_YUV400ToARGB8888, voskel_mcuToArgb8888Generic},
     pixconv_MCU_YUV420ToARGB8888SubsBest,
     pixconv_MCU_YUV444ToAYUV4444,
     mcuToPixelsGeneric<Argb, UTIL_COLORMODE_ARGB8888>},
    {UTIL_COLORMODE_BGRA8888,
     {pixconv_MCU_YUV444ToBGRA8888, pixconv_MCU_YUV422ToBGRA8888, pixconv_MCU_YUV420ToBGRA8888,
      pixconv_MCU_YUV400ToBGRA8888, voskel_mcuToBgra8888Generic},
     nullptr,
     mcuToPixelsGeneric<Argb, UTIL_COLORMODE_BGRA8888>,
     mcuToPixelsGeneric<Argb, UTIL_COLORMODE_BGRA8888>},
    {UTIL_COLORMODE_RGBA8888,
     {pixconv_MCU_YUV444ToRGBA8888, pixconv_MCU_YUV422ToRGBA8888, pixconv_MCU_YUV420ToRGBA8888,
      pixconv_MCU_YUV400ToRGBA8888, voskel_mcuToRgba8888Generic},
     nullptr,
     mcuToPixelsGeneric<Argb, UTIL_COLORMODE_RGBA8888>,
     mcuToPixelsGeneric<Argb, UTIL_COLORMODE_RGBA8888>},
};

}  // namespace

ZOLERROR setupColorConversionFunctions(VOSKEL_DECODER& decoder, UTIL_COLORMODE target) {
  const ORBA_COLORSPACING spacing = decoder.layout.spacing;
  const bool isRgb = zoljpeg_getJPGColorType(decoder.header) == ZOLJPEG_COLORTYPE_RGB;
  // Both flags exclude RGB, whose planes are no luma and chroma even when the sampling is the
  // same.
  const bool is420 = !isRgb && spacing == ORBA_COLORSPACING_YUV420;
  const bool is422 = !isRgb && spacing == ORBA_COLORSPACING_YUV422;
  // Must be read before the converters below are replaced, as it is compared with the new state at
  // the end.
  const bool hadFullChroma = decoder.wantsFullChroma();

  const Converters* row = std::ranges::find(kConverters, target, &Converters::target);
  if (row != std::end(kConverters)) {
    // A spacing that is not in the list gives the end of the search, index 4, which is the generic
    // function in the last slot.
    const auto column = std::ranges::find(kCommonSpacings, spacing) - kCommonSpacings;
    PIXCONV_MCU_DECODER* fromRgb = spacing == ORBA_COLORSPACING_YUV444 ? row->fromRgb444 : row->fromAnyRgb;
    decoder.convert = isRgb ? fromRgb : row->bySpacing[column];
    decoder.convertFullChroma = is420 ? row->fromFullChroma : nullptr;
  } else if (target == UTIL_COLORMODE_YUV422P && (is420 || is422)) {
    // This target has no pixel function, so both pointers are cleared lest those of an earlier
    // target remain.
    decoder.convert = decoder.convertFullChroma = nullptr;
  } else {
    // Nothing has been changed yet, so the decoder keeps its former target.
    return ZOLERR_STEP_COLORMODE;
  }
  decoder.targetMode = target;
  // The cache finds samples by MCU and scale alone, and full chroma has another plane layout, so
  // old entries would be read with the wrong one. Otherwise they stay good for a new target, since
  // they hold samples and not pixels.
  if (decoder.cache && decoder.wantsFullChroma() != hadFullChroma) decoder.cache->clear();
  return ZOLERR_OK;
}

}  // namespace fotoquel
