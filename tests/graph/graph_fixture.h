// A stream of filters that a test builds and renders in a few lines.
#pragma once

#include <vector>

#include "fotoquel/graph/geometry_filters.h"
#include "fotoquel/graph/pins.h"
#include "fotoquel/graph/pixel_filters.h"
#include "fotoquel/graph/sinks.h"
#include "fotoquel/graph/sources.h"
#include "fotoquel/graph/undo.h"
#include "foundation/cpp_helpers/rect.h"
#include "tests/support/check.h"
#include "tests/support/heap.h"
#include "tests/support/picture.h"

namespace fotoquel::test {

inline constexpr UTIL_COLORMODE kArgb = UTIL_COLORMODE_ARGB8888;
inline constexpr UTIL_COLORMODE kAyuv = UTIL_COLORMODE_AYUV4444;
inline constexpr uint8_t kBackground[4] = {9, 20, 130, 240};
inline constexpr IPLFADJUST_PARAMS kStretch{.sampling = IPLFADJUST_SAMPLE_BILINEAR};

inline Picture noise(int width, int height, uint64_t seed = 1) {
  return {width, height, 4, Random(seed).bytes(static_cast<size_t>(width) * height * 4)};
}

/// The picture whose sample (x, y, channel) is what `sample` answers.
template <class Sample>
Picture drawn(int width, int height, Sample sample) {
  Picture picture{width, height};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) picture.at(x, y, c) = static_cast<uint8_t>(sample(x, y, c));
    }
  }
  return picture;
}

/// A crop that may reach beyond the picture, where it shows the background.
inline Picture cutOut(const Picture& picture, const UTIL_RECT& rect) {
  return drawn(rect.width, rect.height, [&](int x, int y, int c) {
    x += rect.x;
    y += rect.y;
    return x >= 0 && y >= 0 && x < picture.width && y < picture.height ? picture.at(x, y, c) : kBackground[c];
  });
}

template <class Params>
ZOLERROR setParams(MHA_FILTER* handle, const Params& params) {
  return mha_setParams(handle, &params);
}

class Graph {
 public:
  Graph();

  /// Begins with a source over its own copy of `picture`, on kBackground.
  explicit Graph(const Picture& picture, UTIL_COLORMODE mode = kArgb);
  Graph(const Graph&) = delete;
  ~Graph();

  /// A filter that is in no stream yet.
  MHA_FILTER* make(IPL_CONSTRUCT* construct);
  MHA_FILTER* add(IPL_CONSTRUCT* construct);

  template <class Params>
  MHA_FILTER* add(IPL_CONSTRUCT* construct, const Params& params) {
    MHA_FILTER* handle = add(construct);
    EXPECT_OK(setParams(handle, params));
    return handle;
  }

  MHA_STREAM* addStream();

  /// Ends the stream in a sink over `canvas`, which gets this size and the source's mode.
  IPLFilter* addSink(int width, int height);

  /// Renders into a canvas of this size; adds the sink if there is none.
  const Picture& render(int width, int height);
  const Picture& render();

  MHA_CONTEXT* context = nullptr;
  MHA_STREAM* stream = nullptr;
  MHA_FILTER* source = nullptr;
  MHA_FILTER* sink = nullptr;
  Picture canvas;

 private:
  Picture picture_;
  UTIL_COLORMODE mode_ = kArgb;
  std::vector<MHA_FILTER*> handles_;
  std::vector<MHA_STREAM*> streams_;
};

}  // namespace fotoquel::test
