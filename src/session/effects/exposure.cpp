#include <cmath>

#include "fotoquel/session/effect_filters.h"
#include "graph/filter_class.h"
#include "pixel/color_forms.h"
#include "session/effects/effect.h"
#include "session/effects/tone_curve.h"

using namespace fotoquel;

namespace {

constexpr EffectClass kExposure{IPLFEXPOSURE_TYPEID, IPLFExposure_Construct};

constexpr float kMaxExposure = 1.5f;
constexpr float kUnitGain = 166;  // The gain parameter at an exposure of 1.
constexpr float kMaxGain = kUnitGain * kMaxExposure;
constexpr float kMinGamma = 0.001f;
constexpr float kMaxGamma = 11;
constexpr ZOLFIXED kHalf = ZOLFIXED_ONE / 2;

struct Exposure : Filter<IPLFEXPOSURE_PARAMS> {
  ToneCurve curve;
};

bool isSound(const IPLFEXPOSURE_PARAMS& params) {
  return params.mode <= IPLFEXPOSURE_GAIN && !std::isnan(params.gain) && !std::isnan(params.gamma);
}

ToneCurve gammaCurve(float gamma) {
  const ZOLFIXED exponent = zolmath_ixOneOver(toFixed(gamma));
  return tabulate([=](int level) -> int {
    if (exponent == ZOLFIXED_ONE) return level;  // The power's rounding would darken most levels by one.
    const ZOLFIXED power = zolmath_ixPow(toFixed(static_cast<float>(level) / kBrightestLevel), exponent);
    return saturate<uint8_t>(int64_t{power} * kBrightestLevel >> ZOLFIXED_SHIFT);
  });
}

// A gain curve that steepens as its midpoint sinks. Beyond an exposure of 1 both run straight to their limits.
ToneCurve brighteningCurve(float gain) {
  constexpr uint32_t kSteepnessPerGain = 196;
  constexpr uint32_t kKnee = 65304;
  constexpr float kAboveKnee = ZOLFIXED_ONE - 1 - kKnee;
  constexpr float kExcessRange = kMaxGain - kUnitGain;
  constexpr uint32_t kGainPerHalving = 5;

  const auto fixedGain = static_cast<uint32_t>(toFixed(gain));
  uint32_t steepness = (kSteepnessPerGain * fixedGain >> ZOLFIXED_SHIFT) + kHalf;
  if (steepness > kKnee) steepness = static_cast<uint32_t>(kKnee + (gain - kUnitGain) / kExcessRange * kAboveKnee);
  uint32_t midpoint = (ZOLFIXED_ONE << 8) / ((fixedGain / kGainPerHalving + ZOLFIXED_ONE) >> 8);
  if (gain > kUnitGain)
    midpoint = static_cast<uint32_t>(static_cast<float>(midpoint) * ((kMaxGain - gain) / kExcessRange));

  return tabulate([=](int level) {
    // At no gain the curve is the identity, which the fixed-point gain would miss by one at four levels.
    if (gain == 0) return level;
    return clampToFraction(
               zolmath_ixGain(level << 8, static_cast<ZOLFIXED>(steepness), static_cast<ZOLFIXED>(midpoint))) >>
           8;
  });
}

// A bias curve mixed with the identity. Up to the knee the bias deepens; beyond it the identity fades out.
ToneCurve darkeningCurve(float loss) {
  constexpr float kKnee = 100;
  constexpr int64_t kBiasPerLoss = 301;
  constexpr int kBiasPerLog = 25;  // In 256ths.
  constexpr ZOLFIXED kIdentityShare = ZOLFIXED_ONE / 4;
  constexpr float kFadePerLoss = 248.24243f;

  const ZOLFIXED depth = toFixed(std::min(loss, kKnee));
  const auto drop =
      static_cast<ZOLFIXED>(kBiasPerLoss * depth >> ZOLFIXED_SHIFT) + (zolmath_ixLn(depth) * kBiasPerLog >> 8);
  const ZOLFIXED bias = std::min((ZOLFIXED_ONE - drop) >> 1, kHalf);  // The logarithm of a tiny loss would brighten.
  const ZOLFIXED identity = kIdentityShare - static_cast<ZOLFIXED>(std::max(loss - kKnee, 0.0f) * kFadePerLoss);

  return tabulate([=](int level) {
    const int biased = clampToFraction(zolmath_ixBias(bias, level << 8)) >> 8;
    return (level * identity + biased * (ZOLFIXED_ONE - identity)) >> ZOLFIXED_SHIFT;
  });
}

}  // namespace

IPLFilter* IPLFExposure_Construct(void) {
  return constructFilter<Exposure>({.name = "Exposure",
                                    .typeId = IPLFEXPOSURE_TYPEID,
                                    .modeMask = UTIL_COLORMODE_AYUV4444,
                                    .slots = {.Destruct = IPLFExposure_Destruct,
                                              .SetParams = IPLFExposure_SetParams,
                                              .OnPreRender = IPLFExposure_OnPreRender,
                                              .OnRenderResponse = IPLFExposure_OnRenderResponse}});
}

void IPLFExposure_Destruct(IPLFilter* filter) { destructFilter<Exposure>(filter); }

ZOLERROR IPLFExposure_SetParams(IPLFilter* filter, const void* params) {
  IPLFEXPOSURE_PARAMS& stored = storeParams<Exposure>(filter, params, {0, 1, IPLFEXPOSURE_GAMMA}).params;
  if (!isSound(stored)) return ZOLERR_BAD_ARGUMENT;
  stored.gain = std::clamp(stored.gain, -kUnitGain, kMaxGain);
  stored.gamma = std::clamp(stored.gamma, kMinGamma, kMaxGamma);
  return ZOLERR_OK;
}

ZOLERROR IPLFExposure_OnPreRender(IPLFilter* filter, IPL_PINRECORD*, IPL_PINRECORD*) {
  Exposure& self = filterAs<Exposure>(filter);
  const auto [gain, gamma, mode] = self.params;
  if (!isSound(self.params)) return ZOLERR_BAD_ARGUMENT;  // Refused, but stored.
  self.curve = mode == IPLFEXPOSURE_GAMMA ? gammaCurve(gamma)
               : gain >= 0                ? brighteningCurve(gain)
                                          : darkeningCurve(-gain);
  return ZOLERR_OK;
}

// The curve maps luma alone, on every target. Mapping R, G and B instead, where a render works in ARGB, gave a screen
// or a raw image another picture than the JPEG saved from it (where renders work in AYUV): up to 6 levels apart on
// average and 162 in single pixels, with other saturation. Luma is the rule of the brightness and local boost effects
// too, keeps the colours' saturation as the exposure changes, and is the form in which JPEG sources arrive.
ZOLERROR IPLFExposure_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  const ToneCurve& curve = filterAs<Exposure>(filter).curve;
  if (filter->workingMode == UTIL_COLORMODE_AYUV4444) {
    for (Ayuv& pixel : pixelsOf<Ayuv>(*in)) pixel.y = curve[pixel.y];
  }
  return passBlockOn(out, in);
}

ZOLERROR orba_beginExposure(ORBA_SESSION* session) {
  return _genericBeginEffect(session, kExposure, sizeof(IPLFEXPOSURE_PARAMS));
}

ZOLERROR orba_setExposure(ORBA_SESSION* session, float exposure) {
  if (!isWithin(exposure, -1, kMaxExposure)) return ZOLERR_BAD_ARGUMENT;
  return changeEffect<IPLFEXPOSURE_PARAMS>(session, kExposure, [=](IPLFEXPOSURE_PARAMS& params) {
    // Brightening gathers pace: its slope rises by one with every tenth.
    const float slope = exposure > 0 ? std::trunc(1 + 10 * exposure) : 1;
    params.gain = exposure * kUnitGain;
    params.gamma = 1 + slope * exposure;
  });
}

ZOLERROR orba_setExposureMode(ORBA_SESSION* session, int32_t mode) {
  if (mode != ORBA_EXPOSURE_GAMMA && mode != ORBA_EXPOSURE_GAIN) return ZOLERR_BAD_ARGUMENT;
  return changeEffect<IPLFEXPOSURE_PARAMS>(session, kExposure, [=](IPLFEXPOSURE_PARAMS& params) {
    params.mode = mode == ORBA_EXPOSURE_GAMMA ? IPLFEXPOSURE_GAMMA : IPLFEXPOSURE_GAIN;
  });
}

ZOLERROR orba_endExposure(ORBA_SESSION* session) { return _genericEndEffect(session, kExposure); }
