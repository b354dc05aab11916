// What three exposures know of each other: which is dark, middle and bright, which one each pixel should come from
// where they disagree, and the weights of the middle exposure's light.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "analysis/image_math/histogram.h"
#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/handles.h"
#include "foundation/simd/cpu.h"
#include "hdr/fusion/weighting.h"
#include "hdr/source_counts.h"

using namespace fotoquel;

namespace {

constexpr int kBins = 256;
constexpr int kSampleStep = 4;  ///< Histograms count every fourth column of every fourth row.
constexpr int kBright = 230;    ///< Above this the middle exposure counts as blown out.
constexpr int kBlockWidth = 16;
// An outer exposure counts as apart from the middle one when the ratio of their medians passes these.
constexpr float kBrighterApart = 0.8f;
constexpr float kDarkerApart = 1.2f;

// The weights of three useful exposures: the middle one's rises to full weight over the lower half of the levels
// and falls over the upper half, the bright one's falls over the lower half and the dark one's rises over the upper.
constexpr int kFullWeight = 255;
constexpr int kLowerHalfEnd = 126;    ///< The last level of the lower ramps.
constexpr int kUpperHalfStart = 129;  ///< The first level of the upper ramps; full weight for the middle between.
/// A ramp spans 127 levels and climbs 255 / 127 a level, truncated: 2, so that it stops 3 short of full weight.
constexpr int kRampLevels = kLowerHalfEnd + 1;
constexpr int kRampSlope = kFullWeight / kRampLevels;
static_assert(kRampSlope == 2 && kRampLevels == kBins - kUpperHalfStart);

/// Which exposure a pixel comes from, by rank.
enum Label : uint8_t { kUseDarkest = 0x00, kUseMiddle = 0x40, kUseBrightest = 0x80 };
constexpr std::array<uint8_t, kContextSources> kLabelOfRank{kUseDarkest, kUseMiddle, kUseBrightest};

struct HDR2_CONTEXT {
  std::array<Histogram, kContextSources> histograms{};
  std::array<uint32_t, kContextSources> ranks{};
  OwnedBitmap labels;  ///< One Label a pixel, of view 0's size.
  const QXIMAGEMERGE_VIEW* middle = nullptr;
  std::array<std::array<uint8_t, kBins>, kContextSources> weights{};  ///< By the middle exposure's luma.
};

/// The exposures in the order of their median luma, and the one closest to mid grey.
struct Order {
  uint32_t dark;
  uint32_t middle;
  uint32_t bright;
  uint32_t best;
};

Histogram sampledHistogram(Plane<const uint8_t> luma) {
  LevelCounter counter;
  const auto samplesOfRow = static_cast<size_t>(divideUp(luma.width, kSampleStep));
  for (int y = 0; y < luma.height; y += kSampleStep) counter.count<kSampleStep>(luma.row(y), samplesOfRow);
  return counter.total();
}

/// One past the bin in which half of the samples is reached.
int medianOf(const Histogram& histogram, Plane<const uint8_t> luma) {
  const uint32_t target =
      static_cast<uint32_t>(luma.width / kSampleStep) * static_cast<uint32_t>(luma.height / kSampleStep) / 2;
  uint32_t sum = 0;
  int median = 0;
  while (sum < target && median < kBins) sum += histogram[median++];
  return median;
}

/// The luma of the three exposures at a pixel, in lanes wide enough for the levels that they are compared with.
struct Lumas {
  int16_t dark;
  int16_t middle;
  int16_t bright;
};

/// Labels columns `begin` to `end` of a row by `rule(lumas)`.
template <class Rule>
void labelColumns(const std::array<const uint8_t*, kContextSources>& rows, int begin, int end, uint8_t* label,
                  Rule rule) {
  withBestVectors([=] {
    const auto [yd, ym, yb] = rows;
    uint8_t* __restrict out = label;
    for (int x = begin; x < end; ++x) out[x] = rule(Lumas{yd[x], ym[x], yb[x]});
  });
}

/// Fills `labels` for the rule of the exposure closest to mid grey; `tMD` and `tBM` are the darker exposure's
/// levels that match 230 of the next brighter one.
void labelPixels(const Order& order, const QXIMAGEMERGE_VIEW* views, int tMD, int tBM, QXBITMAP& labels) {
  const Plane<const uint8_t> dark = lumaOf(views[order.dark]);
  const Plane<const uint8_t> middle = lumaOf(views[order.middle]);
  const Plane<const uint8_t> bright = lumaOf(views[order.bright]);
  const Plane<uint8_t> out = planeOf(labels);
  const int blocks = out.width / kBlockWidth * kBlockWidth;
  // The levels lie in 0 to 256, and the luma in 0 to 255.
  const auto md = static_cast<int16_t>(tMD), bm = static_cast<int16_t>(tBM);
  constexpr int16_t kBlown = kBright;
  const auto chooseBrightFirst = [=](Lumas p) {
    return p.bright <= kBlown                  ? kUseBrightest
           : p.middle > kBlown && p.dark >= md ? kUseDarkest
           : p.middle < bm                     ? kUseBrightest
                                               : kUseMiddle;
  };
  // The rows' last columns, past the whole blocks of 16, weigh the dark test first.
  const auto chooseAroundMiddle = [=](Lumas p) {
    return p.middle < bm && p.bright < kBlown ? kUseBrightest
           : p.middle > kBlown && p.dark > md ? kUseDarkest
                                              : kUseMiddle;
  };
  const auto chooseAroundMiddleDarkFirst = [=](Lumas p) {
    return p.middle > kBlown && p.dark > md     ? kUseDarkest
           : p.middle < bm && p.bright < kBlown ? kUseBrightest
                                                : kUseMiddle;
  };
  const auto chooseDarkFirst = [=](Lumas p) {
    return p.dark >= md                          ? kUseDarkest
           : p.middle < bm && p.bright <= kBlown ? kUseBrightest
           : p.middle > kBlown                   ? kUseDarkest
                                                 : kUseMiddle;
  };
  for (int y = 0; y < out.height; ++y) {
    const std::array rows{dark.row(y), middle.row(y), bright.row(y)};
    uint8_t* label = out.row(y);
    if (order.best == order.bright) {
      labelColumns(rows, 0, out.width, label, chooseBrightFirst);
    } else if (order.best == order.middle) {
      labelColumns(rows, 0, blocks, label, chooseAroundMiddle);
      labelColumns(rows, blocks, out.width, label, chooseAroundMiddleDarkFirst);
    } else {
      labelColumns(rows, 0, out.width, label, chooseDarkFirst);
    }
  }
}

/// The weights of the unlinear light model, by how far the outer exposures lie from the middle one.
void fillWeights(const Order& order, const std::array<int, kContextSources>& medians, HDR2_CONTEXT& context) {
  const float q1 = static_cast<float>(medians[order.middle]) / static_cast<float>(medians[order.bright]);
  const float q2 = static_cast<float>(medians[order.middle]) / static_cast<float>(medians[order.dark]);
  auto& dark = context.weights[order.dark];
  auto& middle = context.weights[order.middle];
  auto& bright = context.weights[order.bright];
  for (int y = 0; y < kBins; ++y) {
    const auto luma = static_cast<uint8_t>(y);
    const auto inverse = static_cast<uint8_t>(kFullWeight - y);
    if (q1 < kBrighterApart && q2 >= kDarkerApart) {
      const bool lower = y <= kLowerHalfEnd, upper = y >= kUpperHalfStart;
      const int rise = kRampSlope * y, fall = kRampSlope * (y - kUpperHalfStart);
      middle[y] = static_cast<uint8_t>(lower ? rise : upper ? kFullWeight - fall : kFullWeight);
      bright[y] = static_cast<uint8_t>(lower ? kFullWeight - rise : 0);
      dark[y] = static_cast<uint8_t>(upper ? fall : 0);
    } else if (q1 < kBrighterApart) {
      bright[y] = inverse;
      middle[y] = luma;
    } else {
      dark[y] = luma;
      middle[y] = inverse;
    }
  }
}

Order orderOf(const std::array<int, kContextSources>& medians) {
  Order order{};
  for (uint32_t index = 1; index < kContextSources; ++index) {
    if (medians[index] < medians[order.dark]) order.dark = index;
    if (medians[index] > medians[order.bright]) order.bright = index;
    if (std::abs(medians[index] - 128) < std::abs(medians[order.best] - 128)) order.best = index;
  }
  order.middle = kContextSources - order.dark - order.bright;
  return order;
}

bool sameSize(const QXIMAGEMERGE_VIEW* views) {
  return std::all_of(views + 1, views + kContextSources, [&](const QXIMAGEMERGE_VIEW& view) {
    return view.width == views[0].width && view.height == views[0].height;
  });
}

HDR2_CONTEXT* contextOf(void* context, uint32_t index) {
  return index < kContextSources ? static_cast<HDR2_CONTEXT*>(context) : nullptr;
}

}  // namespace

int32_t hdr2_matchHistogramLevel(const uint32_t a[256], const uint32_t b[256], int32_t level) {
  int64_t count = 0;
  for (int32_t k = 0; k < std::min(level, kBins); ++k) count += a[k];
  int32_t k = 0;
  while (count > 0 && k < kBins) count -= b[k++];
  return k;
}

ZOLERROR hdr2_createContext(void** out, const QXIMAGEMERGE_VIEW* views) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  if (views == nullptr || !sameSize(views)) return ZOLERR_BAD_ARGUMENT;
  Owned<HDR2_CONTEXT> context = allocate<HDR2_CONTEXT>();
  if (!context) return ZOLERR_NO_MEMORY;
  ZOL_TRY(qxbitmap_create(views[0].width, views[0].height, UTIL_COLORMODE_GRAY8, context->labels.receive()));

  std::array<int, kContextSources> medians{};
  for (uint32_t index = 0; index < kContextSources; ++index) {
    context->histograms[index] = sampledHistogram(lumaOf(views[index]));
    medians[index] = medianOf(context->histograms[index], lumaOf(views[index]));
  }
  const Order order = orderOf(medians);
  if (order.dark == order.bright) return ZOLERR_BAD_ARGUMENT;

  const auto& histograms = context->histograms;
  const int tMD = hdr2_matchHistogramLevel(histograms[order.middle].data(), histograms[order.dark].data(), kBright);
  const int tBM = hdr2_matchHistogramLevel(histograms[order.bright].data(), histograms[order.middle].data(), kBright);
  context->ranks[order.dark] = 0;
  context->ranks[order.middle] = 1;
  context->ranks[order.bright] = 2;
  context->middle = &views[order.middle];
  labelPixels(order, views, tMD, tBM, *context->labels);
  fillWeights(order, medians, *context);
  *out = context.release();
  return ZOLERR_OK;
}

void hdr2_destroyContext(void* context) { destroy(static_cast<HDR2_CONTEXT*>(context)); }

ZOLERROR hdr2_ghostSelectionMask(void* context, const QXIMAGEMERGE_VIEW*, uint32_t index, QXBITMAP* mask) {
  const HDR2_CONTEXT* state = contextOf(context, index);
  if (state == nullptr) return ZOLERR_BAD_ARGUMENT;
  const Plane<const uint8_t> labels = planeOf(*state->labels);
  if (!holds(mask, labels)) return ZOLERR_BAD_ARGUMENT;
  const uint8_t wanted = kLabelOfRank[state->ranks[index]];
  mapLuma(labels, *mask, [wanted](uint8_t label) { return label == wanted ? uint8_t{255} : uint8_t{0}; });
  return ZOLERR_OK;
}

ZOLERROR hdr2_unlinearWellness(void* context, const QXIMAGEMERGE_VIEW*, uint32_t index, QXBITMAP* weight) {
  const HDR2_CONTEXT* state = contextOf(context, index);
  if (state == nullptr) return ZOLERR_BAD_ARGUMENT;
  const Plane<const uint8_t> middle = lumaOf(*state->middle);
  if (!holds(weight, middle)) return ZOLERR_BAD_ARGUMENT;
  const auto& table = state->weights[index];
  mapLuma(middle, *weight, [&table](uint8_t luma) { return table[luma]; });
  return ZOLERR_OK;
}

constexpr QXIMAGEMERGE_WELLNESSIF hdr2interface_3im_linear{hdr2_linearWellness, hdr2_ghostSelectionMask, nullptr,
                                                           hdr2_createContext, hdr2_destroyContext};
constexpr QXIMAGEMERGE_WELLNESSIF hdr2interface_3im_unlinear{hdr2_unlinearWellness, hdr2_ghostSelectionMask, nullptr,
                                                             hdr2_createContext, hdr2_destroyContext};
constexpr QXIMAGEMERGE_WELLNESSIF hdr2ghostinterface{hdr2_ghostSelectionMask, nullptr, nullptr, hdr2_createContext,
                                                     hdr2_destroyContext};
