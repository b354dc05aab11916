#include "fotoquel/session/effect_filters.h"
#include "graph/filter_class.h"
#include "pixel/color_forms.h"
#include "session/effects/effect.h"
#include "session/effects/tone_curve.h"

using namespace fotoquel;

namespace {

constexpr EffectClass kBrightness{IPLFBRIGHTNESS_TYPEID, IPLFBrightness_Construct, true};
constexpr int32_t kMaxLevel = 100;

struct Brightness : Filter<IPLFBRIGHTNESS_PARAMS> {
  ToneCurve luma;
  ToneCurve chroma;
};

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
  const int k = self.params * kLevelsPerPercent >> ZOLFIXED_SHIFT;  // How far to go, in 256ths.
  self.luma = tabulate([k](int y) { return y + ((k > 0 ? kBrightestLevel - y : y) * k >> 8); });
  self.chroma = tabulate(
      [k](int c) { return k > 0 ? c + ((kNeutralChroma - c) * k >> 8) : c - ((kNeutralChroma - c) * k >> 8); });
  return ZOLERR_OK;
}

ZOLERROR IPLFBrightness_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  const Brightness& self = filterAs<Brightness>(filter);
  for (Ayuv& pixel : pixelsOf<Ayuv>(*in))
    pixel = {pixel.a, self.luma[pixel.y], self.chroma[pixel.u], self.chroma[pixel.v]};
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
