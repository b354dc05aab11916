#include <algorithm>
#include <cstring>

#include "fotoquel/session/effect_filters.h"
#include "foundation/simd/cpu.h"
#include "graph/filter_class.h"
#include "pixel/color_forms.h"
#include "pixel/word_lanes.h"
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
  const U16x8 lumaShift = step >= 0 ? as<U16x8>(splat(kBrightestLevel) - luma) * splatUnsigned(step) >> 8
                                    : -((as<U16x8>(luma) * splatUnsigned(-step) + kBrightestLevel) >> 8);
  const auto chroma = [&](I16x8 c) {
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
  uint8_t rest[kWordLanes * kWorkingPixelBytes] = {};
  const size_t restBytes = (count - i) * kWorkingPixelBytes;
  std::memcpy(rest, pixels + i * kWorkingPixelBytes, restBytes);
  storeWordLanes(rest, brighten(loadWordLanes(rest), step));
  std::memcpy(pixels + i * kWorkingPixelBytes, rest, restBytes);
}

#ifdef FOTOQUEL_DISPATCH_AVX2

/// The same rule on a pixel's bytes as they lie, in pairs: each 16-bit lane holds A and Y, or Cb and Cr, and its two
/// bytes are moved apart, 8 pixels a step. Only worth running in a copy compiled for AVX2, where a vector is one
/// register; elsewhere brighten() serves, with the same bytes.
namespace wide {

using I16x16 [[gnu::vector_size(32)]] = int16_t;
using U16x16 [[gnu::vector_size(32)]] = uint16_t;

inline constexpr size_t kPixels = sizeof(U16x16) / kWorkingPixelBytes;

/// What one byte of each pair moves toward, how far, the bias of the shift and which bits of it count. Alpha does not
/// move; luma's products fit 16 bits only unsigned, so only the low byte of its shift counts.
struct Toward {
  U16x16 target;
  U16x16 step;
  U16x16 bias;
  U16x16 kept;
};

struct Rule {
  Toward high;  ///< Y, Cr.
  Toward low;   ///< A, Cb.
};

inline U16x16 pairs(int32_t first, int32_t second) {
  U16x16 lanes;
  for (size_t i = 0; i < sizeof lanes / sizeof lanes[0]; ++i)
    lanes[i] = static_cast<uint16_t>(i % 2 == 0 ? first : second);
  return lanes;
}

/// Brightening moves luma up by (255 - Y) x step / 256, rounded down; darkening down by Y x -step / 256, rounded up.
/// Chroma moves by (128 - C) x step / 256, rounded down, toward neutral either way.
inline Rule ruleOf(int32_t step) {
  constexpr int32_t kWholeByte = UINT8_MAX;
  constexpr int32_t kAllBits = UINT16_MAX;
  const bool brightens = step > 0;
  return {{pairs(brightens ? kBrightestLevel : 0, kNeutralChroma), pairs(step, step),
           pairs(brightens ? 0 : kWholeByte, 0), pairs(kWholeByte, kAllBits)},
          {pairs(0, kNeutralChroma), pairs(0, step), pairs(0, 0), pairs(0, kAllBits)}};
}

template <bool kBrightens>
[[gnu::always_inline]] inline U16x16 moved(U16x16 bytes, const Toward& toward) {
  const U16x16 product = (toward.target - bytes) * toward.step + toward.bias;
  const U16x16 shift = simd::as<U16x16>(simd::as<I16x16>(product) >> 8) & toward.kept;
  return kBrightens ? bytes + shift : bytes - shift;
}

template <bool kBrightens>
[[gnu::always_inline]] inline void brightenRun(uint8_t* run, const Rule& rule) {
  constexpr uint16_t kLowByte = UINT8_MAX;
  U16x16 words;
  std::memcpy(&words, run, sizeof words);
  words = moved<kBrightens>(words >> 8, rule.high) << 8 | moved<kBrightens>(words & kLowByte, rule.low);
  std::memcpy(run, &words, sizeof words);
}

template <bool kBrightens>
void brightenBlock(uint8_t* __restrict pixels, size_t count, const Rule& rule) {
  size_t i = 0;
  for (; i + kPixels <= count; i += kPixels) brightenRun<kBrightens>(pixels + i * kWorkingPixelBytes, rule);
  if (i == count) return;
  uint8_t rest[kPixels * kWorkingPixelBytes] = {};
  const size_t restBytes = (count - i) * kWorkingPixelBytes;
  std::memcpy(rest, pixels + i * kWorkingPixelBytes, restBytes);
  brightenRun<kBrightens>(rest, rule);
  std::memcpy(pixels + i * kWorkingPixelBytes, rest, restBytes);
}

}  // namespace wide

#endif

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
  level = std::clamp(level, -kMaxLevel, kMaxLevel);
  return ZOLERR_OK;
}

ZOLERROR IPLFBrightness_OnPreRender(IPLFilter* filter, IPL_PINRECORD*, IPL_PINRECORD*) {
  constexpr ZOLFIXED kLevelsPerPercent = 167117;  // 2.55
  Brightness& self = filterAs<Brightness>(filter);
  self.step = self.params * kLevelsPerPercent >> ZOLFIXED_SHIFT;
  return ZOLERR_OK;
}

ZOLERROR IPLFBrightness_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  const std::span<uint32_t> pixels = pixelsOf(*in);
  uint8_t* data = reinterpret_cast<uint8_t*>(pixels.data());
  const int32_t step = filterAs<Brightness>(filter).step;
#ifdef FOTOQUEL_DISPATCH_AVX2
  if (cpuHasAvx2()) {
    runWithAvx2([=, count = pixels.size()] {
      const wide::Rule rule = wide::ruleOf(step);
      step > 0 ? wide::brightenBlock<true>(data, count, rule) : wide::brightenBlock<false>(data, count, rule);
    });
    return passBlockOn(out, in);
  }
#endif
  withBestVectors([=, count = pixels.size()] { brightenBlock(data, count, step); });
  return passBlockOn(out, in);
}

ZOLERROR orba_beginBrightness(ORBA_SESSION* session) {
  return _genericBeginEffect(session, kBrightness, sizeof(IPLFBRIGHTNESS_PARAMS));
}

ZOLERROR orba_setBrightness(ORBA_SESSION* session, float brightness) {
  if (!isWithin(brightness, -1, 1)) return ZOLERR_BAD_ARGUMENT;
  return setEffect(session, kBrightness, static_cast<IPLFBRIGHTNESS_PARAMS>(brightness * kMaxLevel));
}

ZOLERROR orba_endBrightness(ORBA_SESSION* session) { return _genericEndEffect(session, kBrightness); }
