/*
 * Brightens or darkens blocks of AYUV pixels in place, as a filter that an application drives
 * through begin, set and end calls. A set call turns a fraction into a percentage, which the
 * filter clamps and stores; pre-render turns that into a step in 256ths, and each render response
 * applies the step to its block. Pre-render must therefore come before the blocks and again after
 * a change of level. The pixel work has an AVX2 kernel and a 128-bit one.
 */
#include <algorithm>
#include <cstring>

#include "fotoquel/session/effect_filters.h"
#include "foundation/simd/cpu.h"
#include "graph/filter_class.h"
#include "pixel/color_forms.h"
#include "pixel/word_lanes.h"
#include "session/effects/brightness_avx2.h"
#include "session/effects/effect.h"
#include "session/effects/tone_curve.h"

using namespace fotoquel;

namespace {

constexpr EffectClass kBrightness{IPLFBRIGHTNESS_TYPEID, IPLFBrightness_Construct, true};
constexpr int32_t kMaxLevel = 100;

struct Brightness : Filter<IPLFBRIGHTNESS_PARAMS> {
  int32_t step;  ///< How far to go, in 256ths of the way to white (or black) and to neutral chroma; -256..255.
};

using namespace simd;

/// Luma goes `step` 256ths of its way to white, or toward black, rounded down; chroma as far toward neutral, rounded
/// away from it. Every product fits 16 bits, signed for chroma and unsigned for luma.
[[gnu::always_inline]] inline WordLanes brighten(const WordLanes& pixels, int32_t step) {
  const auto splat = [](int32_t value) { return I16x8{} + static_cast<int16_t>(value); };
  const auto splatUnsigned = [](int32_t value) { return U16x8{} + static_cast<uint16_t>(value); };
  const I16x8 luma = pixels[1];
  // At step 128, luma 100 rises by 155 x 128 >> 8 = 77 to 177. At step -128, luma 101 falls by
  // (101 x 128 + 255) >> 8 = 51 to 50; the added 255 rounds the fall up, and at -256 luma reaches
  // exactly 0.
  const U16x8 lumaShift = step >= 0 ? as<U16x8>(splat(kBrightestLevel) - luma) * splatUnsigned(step) >> 8
                                    : -((as<U16x8>(luma) * splatUnsigned(-step) + kBrightestLevel) >> 8);
  const auto chroma = [&](I16x8 c) {
    // The product changes sign with step, hence the subtraction for negative steps: chroma 200
    // becomes 164 at 128 and at -128. The extreme, 128 x -256 = -32768, just fits.
    const I16x8 shift = ((splat(kNeutralChroma) - c) * splat(step)) >> 8;
    return step > 0 ? c + shift : c - shift;
  };
  return {pixels[0], luma + as<I16x8>(lumaShift), chroma(pixels[2]), chroma(pixels[3])};
}

void brightenBlock(uint8_t* __restrict pixels, size_t count, int32_t step) {
  size_t i = 0;
  for (; i + kWordLanes <= count; i += kWordLanes) {
    uint8_t* run = pixels + i * kWorkingPixelBytes;
    storeWordLanes(run, brighten(loadWordLanes(run), step));
  }
  if (i == count) return;
  // The last pixels go through a padded copy, so that the vector load and store stay inside the
  // block; the padding is not copied back.
  uint8_t rest[kWordLanes * kWorkingPixelBytes] = {};
  const size_t restBytes = (count - i) * kWorkingPixelBytes;
  std::memcpy(rest, pixels + i * kWorkingPixelBytes, restBytes);
  storeWordLanes(rest, brighten(loadWordLanes(rest), step));
  std::memcpy(pixels + i * kWorkingPixelBytes, rest, restBytes);
}

}  // namespace

IPLFilter* IPLFBrightness_Construct(void) {
  return constructFilter<Brightness>({.name = "Brightness",
                                      .typeId = IPLFBRIGHTNESS_TYPEID,
                                      .modeMask = UTIL_COLORMODE_AYUV4444,
                                      .slots = {.Destruct = IPLFBrightness_Destruct,
                                                .SetParams = IPLFBrightness_SetParams,
                                                .OnPreRender = IPLFBrightness_OnPreRender,
                                                .OnRenderResponse = IPLFBrightness_OnRenderResponse}});
}

void IPLFBrightness_Destruct(IPLFilter* filter) { destructFilter<Brightness>(filter); }

ZOLERROR IPLFBrightness_SetParams(IPLFilter* filter, const void* params) {
  int32_t& level = storeParams<Brightness>(filter, params).params;
  // The clamp bounds the step that pre-render derives, on which the 16-bit products in brighten()
  // rely.
  level = std::clamp(level, -kMaxLevel, kMaxLevel);
  return ZOLERR_OK;
}

ZOLERROR IPLFBrightness_OnPreRender(IPLFilter* filter, IPL_PINRECORD*, IPL_PINRECORD*) {
  constexpr ZOLFIXED kLevelsPerPercent = 167117;  // 2.55
  Brightness& self = filterAs<Brightness>(filter);
  // The shift rounds down, so the range is lopsided: 100 gives 255, 50 gives 127 and -100 gives
  // -256.
  self.step = self.params * kLevelsPerPercent >> ZOLFIXED_SHIFT;
  return ZOLERR_OK;
}

ZOLERROR IPLFBrightness_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  const std::span<uint32_t> pixels = pixelsOf(*in);
  uint8_t* data = reinterpret_cast<uint8_t*>(pixels.data());
  const int32_t step = filterAs<Brightness>(filter).step;
  withBestVectors([=, count = pixels.size()](auto vectors) {
    if constexpr (vectors == Vectors::kAvx2) {
      const avx2::Rule rule = avx2::ruleOf(step);
      // The direction is a template argument; step 0 takes the darkening branch and changes
      // nothing.
      step > 0 ? avx2::brightenBlock<true>(data, count, rule) : avx2::brightenBlock<false>(data, count, rule);
    } else {
      brightenBlock(data, count, step);
    }
  });
  return passBlockOn(out, in);
}

ZOLERROR orba_beginBrightness(ORBA_SESSION* session) {
  return _genericBeginEffect(session, kBrightness, sizeof(IPLFBRIGHTNESS_PARAMS));
}

ZOLERROR orba_setBrightness(ORBA_SESSION* session, float brightness) {
  if (!isWithin(brightness, -1, 1)) return ZOLERR_BAD_ARGUMENT;
  // The cast drops the fraction: 0.299 becomes level 29. Without a preceding begin call,
  // setEffect() answers ZOLERR_WRONG_STATE.
  return setEffect(session, kBrightness, static_cast<IPLFBRIGHTNESS_PARAMS>(brightness * kMaxLevel));
}

ZOLERROR orba_endBrightness(ORBA_SESSION* session) { return _genericEndEffect(session, kBrightness); }
