#include "foundation/cpp_helpers/percent.h"
#include "graph/engine/resampler.h"
#include "graph/filter_class.h"
#include "graph/filters/axis_mapping.h"

using namespace fotoquel;

namespace {

struct Adjust : Filter<IPLFADJUST_PARAMS> {
  UTIL_SIZE inputSize;  ///< Before decimation.
  AxisMapping columns;
  AxisMapping rows;
  BlockResampler resampler;

  bool passesThrough() const { return columns.step() == ZOLFIXED_ONE && rows.step() == ZOLFIXED_ONE; }
  bool isPlanar() const { return workingMode == UTIL_COLORMODE_YUV422P; }
};

int64_t ratioOf(int32_t size, int32_t to) { return int64_t{size} * ZOLFIXED_ONE / to; }

/// For a picture whose width is the tighter fit. A zoom lets it grow until it fills the frame.
UTIL_SIZE fitByWidth(UTIL_SIZE picture, UTIL_SIZE frame, int32_t zoom) {
  constexpr int kSnapDistance = 5;
  const auto zoomed = [zoom](int64_t size, int32_t limit) {
    return static_cast<int32_t>(std::min<int64_t>((size * zoom + kPercent / 2) / kPercent, limit));
  };
  const int32_t height = std::max(
      toCoordinate((picture.height * ratioOf(frame.width, picture.width) + ZOLFIXED_ONE / 2) >> ZOLFIXED_SHIFT), 1);
  const int32_t width = toCoordinate(int64_t{picture.width} * height / picture.height);
  return {zoom == 0 || frame.width - width < kSnapDistance ? frame.width : zoomed(width, frame.width),
          zoom >= kPercent ? zoomed(height, frame.height) : height};
}

UTIL_SIZE fitInto(UTIL_SIZE picture, UTIL_SIZE frame, int32_t zoom) {
  if (ratioOf(frame.width, picture.width) <= ratioOf(frame.height, picture.height))
    return fitByWidth(picture, frame, zoom);
  return transposed(fitByWidth(transposed(picture), transposed(frame), zoom));
}

int32_t centered(int32_t position, int32_t size, int32_t frameSize) {
  return toCoordinate(position + (((int64_t{frameSize} + 1 - size) >> 1) & ~1));
}

/// The engine would decimate for the whole picture, of which a zoom shows only a part.
uint8_t decimationLimit(const Adjust& self) {
  constexpr uint64_t kAreaOne = 256, kSideOne = 16;
  const uint64_t inputArea = sizeProduct(self.inputSize.width, self.inputSize.height);
  const uint64_t area = sizeProduct(self.viewport.width, self.viewport.height);
  const uint64_t ratio = inputArea > sizeProduct(area, kAreaOne) ? sizeProduct(inputArea / area, kAreaOne)
                                                                 : sizeProduct(inputArea, kAreaOne) / area;
  // Quicker renders may decimate further, so that the input holds 2/3 or 3/4 of the detail that the zoom shows.
  constexpr uint64_t kFastSlackPercent = 150, kNormalSlackPercent = 133;
  const uint64_t slackPercent = self.renderOptions == IPL_RENDER_FAST     ? kFastSlackPercent
                                : self.renderOptions == IPL_RENDER_NORMAL ? kNormalSlackPercent
                                                                          : kPercent;
  const uint64_t limit =
      (slackPercent * zolmath_sqrt(saturate<uint32_t>(ratio)) / self.params.zoom + kSideOne / 2 - 1) / kSideOne;
  return std::max<uint8_t>(saturate<uint8_t>(limit), 1);
}

/// Decimated input pixels for one output pixel along each axis, in Q16.16.
struct Steps {
  int64_t x;
  int64_t y;
};

/// `inset` is how many pixels at the far edges of the input stay uncovered.
Steps stepsToCover(const Adjust& self, int32_t inset = 0) {
  const int64_t scale = self.inputRecords[0].scale;
  return {std::max(self.inputSize.width - inset, 1) * scale / self.scaledViewport.width,
          std::max(self.inputSize.height - inset, 1) * scale / self.scaledViewport.height};
}

// Each axis covers the picture exactly, so that the last output pixels sample its last pixels and nothing beyond.
// A strong enlargement ends on the last input pixel, where the mirrored edge would otherwise widen it.
Steps unzoomedSteps(const Adjust& self) {
  const Steps steps = stepsToCover(self);
  return std::max(steps.x, steps.y) < ZOLFIXED_ONE / 4 ? stepsToCover(self, 1) : steps;
}

int64_t zoomedStep(const Adjust& self, int32_t zoom) {
  constexpr int64_t kLargeStep = INT64_C(655) * ZOLFIXED_ONE;  // Beyond this, the fraction is not worth keeping.
  const Steps steps = stepsToCover(self);
  const int64_t larger = std::max(steps.x, steps.y);
  return larger > kLargeStep ? larger / zoom * kPercent : larger * kPercent / zoom;
}

ZOLERROR mapAxes(Adjust& self, Steps steps) {
  if (steps.x <= 0 || steps.y <= 0) return ZOLERR_EMPTY_AREA;
  self.columns = AxisMapping(self.inputSize.width, saturate<ZOLFIXED>(steps.x));
  self.rows = AxisMapping(self.inputSize.height, saturate<ZOLFIXED>(steps.y));
  return ZOLERR_OK;
}

ZOLERROR mapZoomedAxes(Adjust& self, int32_t zoom, ZOLFIXED outputInverse) {
  constexpr int kHalfShift = ZOLFIXED_SHIFT / 2;
  const int64_t factor = zoomedStep(self, zoom);
  if (factor > int64_t{IPL_MAX_DECIMATION} * ZOLFIXED_ONE) return ZOLERR_BAD_ARGUMENT;
  const int64_t step = ((outputInverse >> kHalfShift) * factor) >> kHalfShift;
  ZOL_TRY(mapAxes(self, {step, step}));
  if (!self.params.center) return ZOLERR_OK;

  const auto zoomed = [&](int64_t size) {
    return toCoordinate((size * self.inputRecords[0].scale + ZOLFIXED_ONE / 2) / factor);
  };
  const UTIL_RECT& visible = self.downstream->scaledViewport;
  self.columns.center(zoomed(self.inputSize.width), visible.width, self.params.pan.x);
  self.rows.center(zoomed(self.inputSize.height), visible.height, self.params.pan.y);
  return ZOLERR_OK;
}

/// A picture that is fitted, or zoomed to 100 percent, fills the adjust filter's viewport, which lies centred on an
/// even position of the frame.
ZOLERROR mapFittedAxes(Adjust& self) {
  ZOL_TRY(mapAxes(self, unzoomedSteps(self)));
  if (!self.params.center) return ZOLERR_OK;
  const UTIL_RECT& visible = self.downstream->scaledViewport;
  self.columns.center(self.scaledViewport.width, visible.width, 0);
  self.rows.center(self.scaledViewport.height, visible.height, 0);
  return ZOLERR_OK;
}

/// The first input pixel of a run of output pixels, and how many it needs.
std::pair<int32_t, int32_t> inputRun(const AxisMapping& axis, int32_t start, int32_t length) {
  constexpr int kMargin = 3;
  return {toCoordinate(axis.position(start) >> ZOLFIXED_SHIFT), scaleLength(length, axis.step()) + kMargin};
}

SampleRun samplingOf(const AxisMapping& axis, int32_t start) {
  return {static_cast<ZOLFIXED>(axis.position(start) & (ZOLFIXED_ONE - 1)), axis.step()};
}

ZOLERROR chooseKernel(const Adjust& self, Kernel& kernel) {
  if (self.columns.step() < ZOLFIXED_ONE && self.rows.step() < ZOLFIXED_ONE) {
    kernel = Kernel::kEnlarge;
  } else if (self.params.sampling == IPLFADJUST_SAMPLE_FOUR_POINTS) {
    kernel = Kernel::kFourPoints;
  } else if (self.params.sampling == IPLFADJUST_SAMPLE_BILINEAR) {
    kernel = Kernel::kBilinear;
  } else {
    return ZOLERR_BAD_ARGUMENT;
  }
  return ZOLERR_OK;
}

}  // namespace

IPLFilter* IPLFAdjust_Construct() {
  return constructFilter<Adjust>({.name = "Adjust",
                                  .typeId = IPLFADJUST_TYPEID,
                                  .modeMask = IPL_MODES_ALL,
                                  .scaling = true,
                                  .slots = {.Destruct = IPLFAdjust_Destruct,
                                            .SetParams = IPLFAdjust_SetParams,
                                            .OnTransformCoordinate = IPLFAdjust_OnTransformCoordinate,
                                            .OnModifyViewport = IPLFAdjust_OnModifyViewport,
                                            .OnPreRender = IPLFAdjust_OnPreRender,
                                            .OnRenderRequest = IPLFAdjust_OnRenderRequest,
                                            .OnRenderResponse = IPLFAdjust_OnRenderResponse,
                                            .OnPostRender = IPLFAdjust_OnPostRender}});
}

void IPLFAdjust_Destruct(IPLFilter* filter) { destructFilter<Adjust>(filter); }

ZOLERROR IPLFAdjust_SetParams(IPLFilter* filter, const void* params) {
  IPLFADJUST_PARAMS& stored =
      storeParams<Adjust>(filter, params, {.fit = 1, .sampling = IPLFADJUST_SAMPLE_FOUR_POINTS}).params;
  stored.pan = {AxisMapping::clampPan(stored.pan.x), AxisMapping::clampPan(stored.pan.y)};
  if (!stored.fit && (stored.center || stored.zoom != 0)) return ZOLERR_BAD_ARGUMENT;
  stored.zoom = std::max(stored.zoom, 0);
  // Unless a zoom below 100 percent leaves a margin, the viewport is the picture, or the part of it in view: pixels
  // next to its edges sample mirrored edges, not the background.
  filter->wantsEdgeExtension = stored.zoom == 0 || stored.zoom >= kPercent;
  return ZOLERR_OK;
}

ZOLERROR IPLFAdjust_OnModifyViewport(IPLFilter* filter) {
  Adjust& self = filterAs<Adjust>(filter);
  if (self.downstream == nullptr) return ZOLERR_WRONG_STATE;
  UTIL_RECT& viewport = self.viewport;
  const UTIL_SIZE frame{self.downstream->viewport.width, self.downstream->viewport.height};
  self.maxDecimation = IPL_MAX_DECIMATION;
  self.inputSize = {toCoordinate(viewport.width), toCoordinate(viewport.height)};
  if (isEmpty(viewport) || isEmpty(self.downstream->viewport)) return ZOLERR_EMPTY_AREA;

  const UTIL_SIZE size = self.params.fit ? fitInto(self.inputSize, frame, self.params.zoom) : frame;
  viewport = {viewport.x, viewport.y, size.width, size.height};
  if (self.params.center) {
    viewport.x = centered(viewport.x, size.width, frame.width);
    viewport.y = centered(viewport.y, size.height, frame.height);
  }
  if (self.params.zoom > kPercent && !isEmpty(viewport)) self.maxDecimation = decimationLimit(self);
  return ZOLERR_OK;
}

ZOLERROR IPLFAdjust_OnPreRender(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD*) {
  Adjust& self = filterAs<Adjust>(filter);
  if (self.downstream == nullptr) return ZOLERR_WRONG_STATE;
  if (isEmpty(self.scaledViewport)) return ZOLERR_EMPTY_AREA;
  // Without a zoom, or at 100 percent, the whole picture is in view and fills the viewport.
  const int32_t zoom = self.params.zoom;
  const bool fills = zoom == 0 || zoom == kPercent;
  ZOL_TRY(fills ? mapFittedAxes(self) : mapZoomedAxes(self, zoom, out->inverseScale));
  return self.passesThrough() ? ZOLERR_OK : self.resampler.prepare(self.scaledViewport.width);
}

ZOLERROR IPLFAdjust_OnRenderRequest(IPLFilter* filter, IPL_PINRECORD* in) {
  const Adjust& self = filterAs<Adjust>(filter);
  UTIL_RECT& rect = in->rect;
  if (self.passesThrough()) {
    rect.x = toCoordinate(int64_t{rect.x} - self.columns.offset());
    rect.y = toCoordinate(int64_t{rect.y} - self.rows.offset());
    return ZOLERR_OK;
  }
  const auto [x, width] = inputRun(self.columns, rect.x, rect.width);
  const auto [y, height] = inputRun(self.rows, rect.y, rect.height);
  const int32_t toPair = self.isPlanar() ? x & 1 : 0;
  rect = {x - toPair, y, width + toPair, height};
  return ZOLERR_OK;
}

ZOLERROR IPLFAdjust_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  Adjust& self = filterAs<Adjust>(filter);
  if (self.passesThrough()) return passBlockOn(out, in);
  Kernel kernel;
  ZOL_TRY(chooseKernel(self, kernel));
  SampleRun columns = samplingOf(self.columns, out->rect.x);
  const SampleRun rows = samplingOf(self.rows, out->rect.y);
  if (!self.isPlanar()) {
    self.resampler.run(kernel, blockOf(*in), blockOf(*out), columns, rows);
    return ZOLERR_OK;
  }
  columns.start += (inputRun(self.columns, out->rect.x, 0).first - in->rect.x) * ZOLFIXED_ONE;
  for (int i = 0; i < kYuvPlanes; ++i) {
    self.resampler.run(kernel, planeOfBlock(*in, i), planeOfBlock(*out, i),
                       {columns.start >> chromaShift(i), columns.step}, rows);
  }
  return ZOLERR_OK;
}

ZOLERROR IPLFAdjust_OnPostRender(IPLFilter* filter) {
  filterAs<Adjust>(filter).resampler.release();
  return ZOLERR_OK;
}

void IPLFAdjust_OnTransformCoordinate(IPLFilter* filter, const UTIL_POINT* in, UTIL_POINT* out) {
  const Adjust& self = filterAs<Adjust>(filter);
  *out = {self.columns.mapPoint(in->x), self.rows.mapPoint(in->y)};
}

ZOLERROR iplfAdjustGetPlaneImage(const IPL_PINRECORD* record, int32_t plane, QXBITMAP* image) {
  constexpr UTIL_COLORMODE kPlaneModes[kYuvPlanes] = {UTIL_COLORMODE_Y8, UTIL_COLORMODE_U8, UTIL_COLORMODE_V8};
  if (record == nullptr || image == nullptr || plane < 0 || plane >= kYuvPlanes) return ZOLERR_BAD_ARGUMENT;
  const Plane<uint8_t> view = planeOfBlock(*record, plane);
  *image = {kPlaneModes[plane], view.width, view.height, {{static_cast<uint32_t>(view.stride), view.data}}};
  return ZOLERR_OK;
}

ZOLERROR IPLFAdjust_GetPanDelta(const IPLFilter* filter, UTIL_POINT* pan, UTIL_POINT* delta, int even) {
  if (filter == nullptr || filter->typeId != IPLFADJUST_TYPEID || pan == nullptr || delta == nullptr)
    return ZOLERR_BAD_ARGUMENT;
  const auto& self = *static_cast<const Adjust*>(filter);
  *delta = {self.columns.panDelta(self.params.pan.x, pan->x, even != 0),
            self.rows.panDelta(self.params.pan.y, pan->y, even != 0)};
  return ZOLERR_OK;
}
