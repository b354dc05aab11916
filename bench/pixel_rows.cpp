// Pixel conversion: planar YUV 4:2:0 to ARGB8888, against libyuv's conversion of full-range YUV.
#include <fotoquel/fotoquel.h>

#include <vector>

#include "bench/harness.h"

#ifdef FOTOQUEL_BENCH_LIBYUV
#include <libyuv/convert_argb.h>
#endif

namespace bench {
namespace {

/// Both sides write into a block of this kind, allocated alike and already in memory: a fresh block would have the
/// first pass pay for mapping its pages.
std::vector<uint8_t> argbFor(const Photo& photo) {
  // Four bytes a pixel, each set to zero, which touches the pages before timing starts. The cast
  // comes first so that the product is computed in size_t.
  return std::vector<uint8_t>(size_t(photo.width) * photo.height * 4);
}

void oursYuv(benchmark::State& state, const Photo& photo) {
  uint8_t* planes[3] = {const_cast<uint8_t*>(photo.yuv420.data()), const_cast<uint8_t*>(photo.u()),
                        const_cast<uint8_t*>(photo.v())};
  // Bytes per row of each plane: a photograph 640 wide gives 640, 320 and 320, the same strides
  // that peerYuv passes to libyuv.
  const uint32_t strides[3] = {uint32_t(photo.width), uint32_t(photo.width / 2), uint32_t(photo.width / 2)};
  std::vector<uint8_t> argb = argbFor(photo);
  QXBITMAP* source = nullptr;
  QXBITMAP* target = nullptr;
  if (ZOL_FAILED(
          qxbitmap_createFromDataPlanar(planes, strides, photo.width, photo.height, UTIL_COLORMODE_YUV420P, &source)) ||
      ZOL_FAILED(qxbitmap_createFromData(argb.data(), photo.width, photo.height, uint32_t(photo.width) * 4,
                                         UTIL_COLORMODE_ARGB8888, &target))) {
    // After this call the timed loop runs no pass, so the conversion never sees a bitmap that was
    // not made.
    state.SkipWithError("cannot make the bitmaps");
  }
  for (auto _ : state) {
    pixconv_YUV420PToARGB8888(source, 0, 0, photo.width, photo.height, target);
    // Makes the compiler treat the pixels as used, so that the writes cannot be dropped.
    benchmark::DoNotOptimize(argb.data());
  }
  qxbitmap_destroy(target);
  qxbitmap_destroy(source);
}

#ifdef FOTOQUEL_BENCH_LIBYUV
void peerYuv(benchmark::State& state, const Photo& photo) {
  std::vector<uint8_t> argb = argbFor(photo);
  for (auto _ : state) {
    libyuv::J420ToARGB(photo.yuv420.data(), photo.width, photo.u(), photo.width / 2, photo.v(), photo.width / 2,
                       argb.data(), photo.width * 4, photo.width, photo.height);
    benchmark::DoNotOptimize(argb.data());
  }
}
#endif

}  // namespace

// The lambdas hold the photograph by reference, so it must outlive the runs of these benchmarks.
void registerPixelRows(const Photo& photo) {
  addBenchmark("yuv420p_to_argb/fotoquel", [&photo](benchmark::State& state) { oursYuv(state, photo); });
#ifdef FOTOQUEL_BENCH_LIBYUV
  addBenchmark("yuv420p_to_argb/libyuv", [&photo](benchmark::State& state) { peerYuv(state, photo); });
#endif
  // The row finds its figures by name, so these strings must match those given to addBenchmark.
  // The peer's name stays in the row even when libyuv is not built in.
  addRow({"`pixconv_YUV420PToARGB8888`", "yuv420p_to_argb/fotoquel", "yuv420p_to_argb/libyuv", "libyuv J420ToARGB", 1.1,
          "at most 1.1 x"});
}

}  // namespace bench
