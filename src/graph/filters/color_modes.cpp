/*
 * Brightens or darkens red, green and blue separately, each by an amount from -1 to 1. OnPreRender
 * turns the amounts into one lookup table per channel, and OnRenderResponse runs the pixels of the
 * input block through them in place, taking AYUV pixels to RGB and back. Alpha is kept.
 */
#include <array>
#include <cmath>

#include "fotoquel/graph/pixel_filters.h"
#include "graph/filter_class.h"
#include "pixel/color_forms.h"

using namespace fotoquel;

namespace {

using Table = std::array<uint8_t, UINT8_MAX + 1>;

struct ColorModes : Filter<IPLFCOLORMODES_PARAMS> {
  Table red, green, blue;
  bool changesNothing;

  Argb map(Argb c) const { return {c.a, red[c.r], green[c.g], blue[c.b]}; }
};

bool areNumbers(const IPLFCOLORMODES_PARAMS& p) {
  return !std::isnan(p.red) && !std::isnan(p.green) && !std::isnan(p.blue);
}

Table scalingTable(float amount) {
  // The gain counts in 256ths and reaches 255 at most. An amount of 0.5 gives 127, so level 100
  // becomes 100 + 49 = 149, and level 200 would reach 299 and is clamped to 255. The shift rounds
  // down, so an amount of -1 takes every level to exactly 0.
  const auto gain = static_cast<int>(amount * UINT8_MAX);
  Table table;
  for (int i = 0; i <= UINT8_MAX; ++i) table[i] = clampToByte(i + ((i * gain) >> 8));
  return table;
}

}  // namespace

IPLFilter* IPLFColorModes_Construct() {
  return constructFilter<ColorModes>({.name = "Colormodes",
                                      .typeId = IPLFCOLORMODES_TYPEID,
                                      .slots = {.Destruct = IPLFColorModes_Destruct,
                                                .SetParams = IPLFColorModes_SetParams,
                                                .OnPreRender = IPLFColorModes_OnPreRender,
                                                .OnRenderResponse = IPLFColorModes_OnRenderResponse}});
}

void IPLFColorModes_Destruct(IPLFilter* filter) { destructFilter<ColorModes>(filter); }

ZOLERROR IPLFColorModes_SetParams(IPLFilter* filter, const void* params) {
  IPLFCOLORMODES_PARAMS& stored = storeParams<ColorModes>(filter, params).params;
  for (float* amount : {&stored.red, &stored.green, &stored.blue}) *amount = std::clamp(*amount, -1.0f, 1.0f);
  // std::clamp lets a NaN through unchanged, so it needs this check of its own.
  return areNumbers(stored) ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT;
}

ZOLERROR IPLFColorModes_OnPreRender(IPLFilter* filter, IPL_PINRECORD*, IPL_PINRECORD*) {
  ColorModes& self = filterAs<ColorModes>(filter);
  // Parameters that SetParams refused stay stored. The check is repeated because converting a NaN
  // to int in scalingTable would be undefined.
  if (!areNumbers(self.params)) return ZOLERR_BAD_ARGUMENT;
  self.red = scalingTable(self.params.red);
  self.green = scalingTable(self.params.green);
  self.blue = scalingTable(self.params.blue);
  // The way through RGB and back would move colours that RGB cannot hold, so tables that keep every level skip it.
  const Table same = scalingTable(0);
  // Comparing the tables also catches amounts that are too small to matter: 0.005 gives a gain of
  // 1, which adds 0 to every level.
  self.changesNothing = self.red == same && self.green == same && self.blue == same;
  return ZOLERR_OK;
}

ZOLERROR IPLFColorModes_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  const ColorModes& self = filterAs<ColorModes>(filter);
  if (self.changesNothing &&
      (self.workingMode == UTIL_COLORMODE_ARGB8888 || self.workingMode == UTIL_COLORMODE_AYUV4444))
    return passBlockOn(out, in);
  if (self.workingMode == UTIL_COLORMODE_ARGB8888) {
    for (Argb& pixel : pixelsOf<Argb>(*in)) pixel = self.map(pixel);
  } else if (self.workingMode == UTIL_COLORMODE_AYUV4444) {
    for (Ayuv& pixel : pixelsOf<Ayuv>(*in)) pixel = toAyuv(self.map(toArgb(pixel)));
  } else {
    return ZOLERR_FAILED;
  }
  return passBlockOn(out, in);
}
