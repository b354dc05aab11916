// The local intensity boost. The analysis yields a small map of luma; smoothed, it says how bright each neighbourhood
// is, and so how to mix a curve made for the picture's dark regions with one made for its bright ones.
#include <numeric>

#include "fotoquel/session/effect_filters.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"
#include "pixel/color_forms.h"
#include "session/effects/effect.h"
#include "session/effects/tone_curve.h"

using namespace fotoquel;

namespace {

using Params = IPLFLOCALINTENSITYBOOST_PARAMS;
using Histogram = std::array<uint32_t, kToneLevels>;

constexpr EffectClass kLocalBoost{IPLFLOCALINTENSITYBOOST_TYPEID, IPLFLocalIntensityBoost_Construct};
constexpr uint32_t kFullStrength = IPLFLOCALINTENSITYBOOST_FULL_STRENGTH;
// In the order gamma, dark gain, bright gain, strength. The first three are Q16.16, the strength a
// plain integer.
constexpr Params kDefaults{toFixed(1.9f), toFixed(0.625f), toFixed(0.5f), kFullStrength};

constexpr int kMaxDecimation = 8;
constexpr int kPreferredMapSide = 200;
constexpr int kSmoothingRadius = 2;
constexpr int kHalfLevels = kToneLevels / 2;

// Both planes point into the one block of `maps`, luma first and brightness right behind it, so
// they must be set anew whenever `maps` is allocated. The curves and reciprocals are filled before
// each render and only read while blocks are rendered.
struct LocalBoost : Filter<Params> {
  OwnedArray<uint8_t> maps;
  Plane<uint8_t> luma;        // One cell more than the analysed picture, each way.
  Plane<uint8_t> brightness;  // 0 takes the dark curve, 255 the bright one.
  int decimation;
  ToneCurve darkCurve;
  ToneCurve brightCurve;
  // Entry h holds 1/h in Q16.16. Luma is halved to index it, which keeps the table at 128 entries.
  std::array<ZOLFIXED, kHalfLevels> reciprocals;
  uint32_t dataWord = 1;
};

// Levels from `low` to `high`, which are spread over [0, 1).
struct LevelRange {
  int low;
  int high;

  // Levels outside the range clamp to its ends, and an empty or inverted range gives 0 instead of
  // dividing by zero. With low 50 and high 150 a step is 65536 / 100 = 655, so level 100 gives
  // 32750, about a half.
  ZOLFIXED spread(int level) const {
    return high > low ? clampToFraction((level - low) * (ZOLFIXED_ONE / (high - low))) : 0;
  }
  // With equal ends, spread() would give 0 for every level and so a constant curve. The full range
  // turns level L into L * 256 instead.
  LevelRange orAllIfFlat() const { return low != high ? *this : LevelRange{0, kToneLevels}; }
};

struct MapStatistics {
  // Starts inverted, so that the first cell sets both ends. A map without counted cells leaves it
  // so, and spread() then yields 0.
  LevelRange brightness{kBrightestLevel, 0};
  Histogram dark{};  // Cumulative, as is the next.
  Histogram bright{};
};

// A box mean over 5 by 5 cells. At the border the window is cut to the map and the sum divided by
// the cells really in it, 9 in the corner of a large map, so edges do not darken. The planes must
// be distinct, because later cells still read the unsmoothed values of earlier ones.
void smooth(Plane<const uint8_t> luma, Plane<uint8_t> mean) {
  constexpr int kSide = 2 * kSmoothingRadius + 1;
  for (int y = 0; y < luma.height; ++y) {
    for (int x = 0; x < luma.width; ++x) {
      const Plane<const uint8_t> window = luma.crop(
          intersection({x - kSmoothingRadius, y - kSmoothingRadius, kSide, kSide}, {0, 0, luma.width, luma.height}));
      int sum = 0;
      for (int row = 0; row < window.height; ++row)
        sum = std::accumulate(window.row(row), window.row(row) + window.width, sum);
      mean.at(x, y) = static_cast<uint8_t>(sum / (window.width * window.height));
    }
  }
}

// Needs `brightness` to hold the smoothed means, so it must run after smooth() and before the
// means are replaced by weights. The last column and row are left out: they repeat their
// neighbours and would count those cells twice.
MapStatistics gatherStatistics(const LocalBoost& self) {
  MapStatistics statistics;
  LevelRange& range = statistics.brightness;
  for (int y = 0; y < self.luma.height - 1; ++y) {
    for (int x = 0; x < self.luma.width - 1; ++x) {
      const int around = self.brightness.at(x, y);
      // The neighbourhood picks the histogram, but the cell's own luma is counted: a cell of 200
      // amid a mean of 90 counts as dark.
      ++(around >= kHalfLevels ? statistics.bright : statistics.dark)[self.luma.at(x, y)];
      range = {std::min(range.low, around), std::max(range.high, around)};
    }
  }
  // From here on entry L counts the cells of luma L or less, and the last entry is the total.
  for (Histogram* counts : {&statistics.dark, &statistics.bright})
    std::partial_sum(counts->begin(), counts->end(), counts->begin());
  return statistics;
}

// A binary search, which works because cumulative counts never fall. A count of 0 gives level 0.
// The count must not exceed the total, or the result would be 256, one past the last level.
int firstLevelReaching(const Histogram& cumulative, uint32_t count) {
  return static_cast<int>(std::ranges::lower_bound(cumulative, count) - cumulative.begin());
}

// Nearly a step, at a quarter of the range: only the truly dark takes the dark curve.
ToneCurve brightnessCurve(LevelRange range) {
  constexpr ZOLFIXED kSteepness = 64881;
  // One over five makes the power below a fifth root, which lifts small weights strongly: 0.1
  // becomes about 0.63.
  const ZOLFIXED exponent = zolmath_ixOneOver(5 * ZOLFIXED_ONE);
  return tabulate([=](int level) {
    // The shift takes Q16.16 to 256ths. A result of exactly one would be 256, hence the clamp to a
    // byte.
    return clampToByte(zolmath_ixPow(zolmath_ixGain(range.spread(level), kSteepness, ZOLFIXED_ONE / 4), exponent) >> 8);
  });
}

// Mixes a curve whose results are Q16.16 with the identity.
template <class Curve>
ToneCurve atStrength(uint32_t strength, Curve curve) {
  return tabulate([&](int level) {
    // The weights add up to kFullStrength, so strength 0 leaves only the identity and full
    // strength only the curve. The strength must not exceed kFullStrength, as the unsigned
    // difference would wrap.
    const uint32_t mixed = (level << 8) * (kFullStrength - strength) + strength * static_cast<uint32_t>(curve(level));
    // The limit keeps a result above 255 from wrapping when it is stored as a byte.
    return std::min<uint32_t>(mixed >> ZOLFIXED_SHIFT, kBrightestLevel);
  });
}

// Derives both curves from the levels found in the map. The dark range skips roughly the darkest
// 512th of the dark cells, so that a few outliers do not stretch it: of 5120 cells, it starts at
// the level by which 10 are counted. With fewer than 512 dark cells the count is 0 and the range
// starts at level 0.
void buildLumaCurves(LocalBoost& self, const MapStatistics& statistics) {
  constexpr uint32_t kOutlierShare = 512;
  const Params params = self.params;
  const uint32_t darkCells = statistics.dark.back();
  const LevelRange dark = LevelRange{firstLevelReaching(statistics.dark, darkCells / kOutlierShare),
                                     firstLevelReaching(statistics.dark, darkCells)}
                              .orAllIfFlat();
  const int brightest = firstLevelReaching(statistics.bright, statistics.bright.back());
  // Without bright cells, or with only black ones among them, `brightest` is 0 and the dark range
  // lends its upper end. That end is above 0, as orAllIfFlat() has replaced a flat range, so the
  // bright range is not empty.
  const LevelRange bright{0, brightest != 0 ? brightest : dark.high};

  // The inverse of gamma is the exponent: 1.9 gives about 0.53, which brightens, as a power below
  // one lifts fractions.
  const ZOLFIXED exponent = zolmath_ixOneOver(params.gamma);
  self.darkCurve = atStrength(params.strength, [&](int level) {
    return zolmath_ixPow(zolmath_ixGain(dark.spread(level), params.darkGain, ZOLFIXED_ONE / 4), exponent);
  });
  self.brightCurve = atStrength(params.strength, [&](int level) {
    return zolmath_ixGain(bright.spread(level), params.brightGain, 3 * ZOLFIXED_ONE / 4);
  });
}

// A place on one axis of the map: the cells on either side, and the weight of the second.
struct MapPosition {
  int cell;
  int next;
  int weight;

  // Takes a Q16.16 position counted in cells. 163840 is 2.5, so cell 2, next 3 and weight 128. At
  // the last cell `next` stays on that cell, so no read leaves the map. `next` is computed from
  // `cell`, which must therefore stay declared before it.
  MapPosition(int64_t position, int cells)
      : cell(static_cast<int>(std::clamp<int64_t>(position >> ZOLFIXED_SHIFT, 0, cells - 1))),
        next(std::min(cell + 1, cells - 1)),
        weight(static_cast<int>(position >> 8 & 0xFF)) {}

  int along(const uint8_t* row) const { return mixIn256ths(row[cell], row[next], weight); }
};

// Chroma grows with luma, up to twice, so that lifted shadows keep their colour.
Ayuv boost(const LocalBoost& self, Ayuv pixel, int brightness) {
  // The weight comes from the map, where 0 takes the dark curve alone.
  const int y = mixIn256ths(self.darkCurve[pixel.y], self.brightCurve[pixel.y], brightness);
  // New luma over old, held between 1 and 2 and rounded to 256ths. Luma 80 raised to 120 gives 60
  // / 40, so 384, which is 1.5. The lower limit means that darkening leaves the chroma as it was.
  const int gain =
      (std::clamp<ZOLFIXED>(self.reciprocals[pixel.y / 2] * (y / 2), ZOLFIXED_ONE, 2 * ZOLFIXED_ONE) + 128) >> 8;
  // A weight above 256 carries the chroma past its old value, away from neutral: at 384 a distance
  // of 20 becomes 30. The clamp catches strong colours that would leave the byte.
  const auto amplify = [gain](int chroma) { return clampToByte(mixIn256ths(kNeutralChroma, chroma, gain)); };
  return {pixel.a, static_cast<uint8_t>(y), amplify(pixel.u), amplify(pixel.v)};
}

// Up to level 8 only the strength grows. From there on, gamma rises and the dark curve flattens.
Params paramsOfLevel(int32_t level) {
  constexpr int32_t kLastPlainLevel = 8;
  constexpr uint32_t kStrengthPerLevel = 27;
  // Lines in Q16.16 that leave the defaults (1.9 and 0.625) by less than 0.03 at level 9.
  constexpr ZOLFIXED kGammaAtLevel0 = 99196, kGammaPerLevel = 2979;
  constexpr ZOLFIXED kDarkGainAtLevel0 = 51092, kDarkGainPerLevel = 1192;
  Params params = kDefaults;
  params.strength = std::min(kStrengthPerLevel * level, kFullStrength);
  if (level > kLastPlainLevel) {
    params.gamma = kGammaAtLevel0 + kGammaPerLevel * level;
    params.darkGain = kDarkGainAtLevel0 - kDarkGainPerLevel * level;
  }
  return params;
}

}  // namespace

IPLFilter* IPLFLocalIntensityBoost_Construct(void) {
  return constructFilter<LocalBoost>({.name = "LocalIntensityBoost",
                                      .typeId = IPLFLOCALINTENSITYBOOST_TYPEID,
                                      .modeMask = UTIL_COLORMODE_AYUV4444,
                                      .analyzeScale = ZOLFIXED_ONE / kMaxDecimation,
                                      .slots = {.Destruct = IPLFLocalIntensityBoost_Destruct,
                                                .GetData = IPLFLocalIntensityBoost_GetData,
                                                .SetParams = IPLFLocalIntensityBoost_SetParams,
                                                .OnSetViewport = IPLFLocalIntensityBoost_OnSetViewport,
                                                .OnAnalyze = IPLFLocalIntensityBoost_OnAnalyze,
                                                .OnPostAnalyze = IPLFLocalIntensityBoost_OnPostAnalyze,
                                                .OnPreRender = IPLFLocalIntensityBoost_OnPreRender,
                                                .OnRenderResponse = IPLFLocalIntensityBoost_OnRenderResponse}});
}

void IPLFLocalIntensityBoost_Destruct(IPLFilter* filter) { destructFilter<LocalBoost>(filter); }

// Hands out the address of a member, which is valid only as long as the filter lives.
uintptr_t IPLFLocalIntensityBoost_GetData(IPLFilter* filter, uintptr_t, uintptr_t) {
  return reinterpret_cast<uintptr_t>(&filterAs<LocalBoost>(filter).dataWord);
}

ZOLERROR IPLFLocalIntensityBoost_SetParams(IPLFilter* filter, const void* params) {
  storeParams<LocalBoost>(filter, params, kDefaults);
  return ZOLERR_OK;
}

// Chooses the size of the map. The decimation doubles until the longer side fits in 200 cells or
// the decimation reaches 8: 1000 by 600 is tried as 1000, 500 and 250, then settles at 125, which
// gives a map of 126 by 76.
ZOLERROR IPLFLocalIntensityBoost_OnSetViewport(IPLFilter* filter) {
  LocalBoost& self = filterAs<LocalBoost>(filter);
  int decimation = 1;
  while (decimation < kMaxDecimation &&
         std::max(self.viewport.width, self.viewport.height) / decimation > kPreferredMapSide) {
    decimation *= 2;
  }
  const int width = self.viewport.width / decimation + 1;
  const int height = self.viewport.height / decimation + 1;
  // A viewport that gives the same map size keeps the block and its contents.
  if (width != self.luma.width || height != self.luma.height) {
    ZOL_TRY(self.maps.allocateZeroed(sizeProduct(width, height, 2)));
    // The stride equals the width, so the planes have no gaps and the second starts where the
    // first ends. OnPreRender relies on this when it walks `brightness` as one span.
    self.luma = {self.maps.data(), width, height, width};
    self.brightness = {self.luma.row(height), width, height, width};
  }
  self.decimation = decimation;
  // Must match the decimation, because OnAnalyze stores one analysed pixel per cell.
  self.analyzeScale = ZOLFIXED_ONE / decimation;
  return ZOLERR_OK;
}

// Copies the luma of one block to its place in the map. `in->rect` places the block in the
// analysed picture, while the block's own pixels count from 0. Pixels beyond the map are dropped
// by the intersection.
ZOLERROR IPLFLocalIntensityBoost_OnAnalyze(IPLFilter* filter, IPL_PINRECORD* in) {
  const Plane<uint8_t> luma = filterAs<LocalBoost>(filter).luma;
  const Plane<Ayuv> block = blockOf<Ayuv>(*in);
  const UTIL_RECT cells = intersection(in->rect, {0, 0, luma.width, luma.height});
  for (int y = cells.y; y < cells.y + cells.height; ++y) {
    for (int x = cells.x; x < cells.x + cells.width; ++x) luma.at(x, y) = block.at(x - in->rect.x, y - in->rect.y).y;
  }
  return ZOLERR_OK;
}

// Fills the extra column and row by repeating the last analysed ones, so that interpolation at the
// right and bottom edges has a neighbour. The column goes first, so that the row copied after it
// brings the corner along. The conditions cover maps only one cell wide or high.
ZOLERROR IPLFLocalIntensityBoost_OnPostAnalyze(IPLFilter* filter) {
  const Plane<uint8_t> luma = filterAs<LocalBoost>(filter).luma;
  const int right = luma.width - 1;
  const int bottom = luma.height - 1;
  for (int y = 0; y < bottom && right > 0; ++y) luma.at(right, y) = luma.at(right - 1, y);
  if (bottom > 0) std::copy_n(luma.row(bottom - 1), luma.width, luma.row(bottom));
  return ZOLERR_OK;
}

// The order matters: the statistics need the smoothed means, and the weights then overwrite those
// means in place. `luma` is left alone, so this can run again with other parameters on the same
// analysis.
ZOLERROR IPLFLocalIntensityBoost_OnPreRender(IPLFilter* filter, IPL_PINRECORD*, IPL_PINRECORD*) {
  LocalBoost& self = filterAs<LocalBoost>(filter);
  smooth(self.luma, self.brightness);
  const MapStatistics statistics = gatherStatistics(self);
  const ToneCurve weights = brightnessCurve(statistics.brightness.orAllIfFlat());
  // `brightness` is the second half of `maps`, so the end of the block is also the end of the
  // plane.
  for (uint8_t& cell : std::span(self.brightness.data, self.maps.end())) cell = weights[cell];
  buildLumaCurves(self, statistics);
  // The first stays 0, which leaves the chroma of black alone.
  for (int half = 1; half < kHalfLevels; ++half) self.reciprocals[half] = zolmath_ixOneOver(half * ZOLFIXED_ONE);
  return ZOLERR_OK;
}

// Reads the filter's curves and map and changes the pixels of the incoming block in place before
// passing it on. Blocks in another colour mode pass unchanged.
ZOLERROR IPLFLocalIntensityBoost_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  if (filter->workingMode != UTIL_COLORMODE_AYUV4444) return passBlockOn(out, in);
  const LocalBoost& self = filterAs<LocalBoost>(filter);
  const Plane<Ayuv> block = blockOf<Ayuv>(*in);
  const Plane<uint8_t> map = self.brightness;
  const UTIL_RECT rect = in->rect;
  // Map cells per rendered pixel, in Q16.16. An inverse scale of one and a decimation of 8 give
  // 8192, so pixel 20 lies at 163840, which is cell 2.5.
  const int64_t step = in->inverseScale / self.decimation;
  for (int y = 0; y < block.height; ++y) {
    // Positions count from the picture's origin, not the block's, so the map runs on smoothly
    // across block borders. The 64-bit product keeps large coordinates from overflowing.
    const MapPosition down((int64_t{rect.y} + y) * step, map.height);
    const uint8_t* above = map.row(down.cell);
    const uint8_t* below = map.row(down.next);
    Ayuv* pixels = block.row(y);
    for (int x = 0; x < block.width; ++x) {
      const MapPosition across((int64_t{rect.x} + x) * step, map.width);
      // Bilinear: first along the two rows, then between them.
      pixels[x] = boost(self, pixels[x], mixIn256ths(across.along(above), across.along(below), down.weight));
    }
  }
  return passBlockOn(out, in);
}

ZOLERROR orba_beginLocalBoost(ORBA_SESSION* session) {
  return _genericBeginEffect(session, kLocalBoost, sizeof(Params));
}

// Takes either a level alone or all four values without a level; any other mix is refused. The
// null pointers are counted first, so none is followed before it is known to be set.
ZOLERROR orba_setLocalBoost(ORBA_SESSION* session, const float* gamma, const float* darkGain, const float* brightGain,
                            const float* strength, const uint32_t* level) {
  const std::array values{gamma, darkGain, brightGain, strength};
  const auto absent = std::ranges::count(values, nullptr);
  if (level != nullptr) {
    if (absent != std::ssize(values) || *level > ORBA_LOCALBOOST_MAX_LEVEL) return ZOLERR_BAD_ARGUMENT;
    return setEffect(session, kLocalBoost, paramsOfLevel(static_cast<int32_t>(*level)));
  }
  // Written as tests for being inside the range, so that a NaN fails them and is refused. The same
  // holds for the gains.
  const auto isGamma = [](float value) { return value >= 0.1f && value < 5; };
  const auto isGain = [](float value) { return value >= 0.5f && value < 1; };
  if (absent != 0 || !isGamma(*gamma) || !isGain(*darkGain) || !isGain(*brightGain) ||
      !isWithin(*strength, 0, kFullStrength)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  // The strength loses its fraction: 100.7 becomes 100.
  return setEffect(session, kLocalBoost,
                   Params{toFixed(*gamma), toFixed(*darkGain), toFixed(*brightGain), static_cast<uint32_t>(*strength)});
}

ZOLERROR orba_endLocalBoost(ORBA_SESSION* session) { return _genericEndEffect(session, kLocalBoost); }
