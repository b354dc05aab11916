// The camera's work: an HDR capture of a bracket, and the default denoise of a frame. The bracket is the photograph at
// -2, 0 and +2 stops, each frame shifted by a few pixels, at a half, the same and twice its sides.
#include <png.h>

#include <cmath>
#include <cstring>

#include "bench/harness.h"

#if FOTOQUEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif

namespace bench {
namespace {

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

constexpr int kShifts[3][2] = {{0, 0}, {5, -3}, {-4, 6}};
constexpr double kStops[3] = {-2, 0, 2};

/// The photograph resampled to `scale` times its sides, exposed `stops` stops brighter and moved by (dx, dy).
Frame expose(const Photo& photo, double scale, double stops, int dx, int dy) {
  Frame frame{int(photo.width * scale) / 16 * 16, int(photo.height * scale) / 16 * 16, {}};
  frame.rgb.resize(size_t(frame.width) * frame.height * 3);
  uint8_t curve[256];
  for (int i = 0; i < 256; ++i) {
    const double linear = std::pow(i / 255.0, 2.2) * std::exp2(stops);
    curve[i] = uint8_t(std::lround(255 * std::pow(std::min(linear, 1.0), 1 / 2.2)));
  }
  for (int y = 0; y < frame.height; ++y) {
    const int sy = std::clamp(int((y + dy) / scale), 0, photo.height - 1);
    for (int x = 0; x < frame.width; ++x) {
      const int sx = std::clamp(int((x + dx) / scale), 0, photo.width - 1);
      const uint8_t* argb = &photo.argb[(size_t(sy) * photo.width + sx) * 4];
      uint8_t* out = &frame.rgb[(size_t(y) * frame.width + x) * 3];
      for (int c = 0; c < 3; ++c) out[c] = curve[argb[c + 1]];
    }
  }
  return frame;
}

std::vector<Frame> bracket(const Photo& photo, double scale) {
  std::vector<Frame> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(expose(photo, scale, kStops[i], kShifts[i][0], kShifts[i][1]));
  return frames;
}

void writePng(const Frame& frame, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) fail("libpng cannot write " + path);
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) png_write_row(png, &frame.rgb[size_t(y) * frame.width * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

/// The whole run of one fused picture; enfuse does not align, so its frames go unaligned.
void enfuse(benchmark::State& state, const std::vector<std::string>& inputs, const std::string& scratch) {
  double peak = 0;
  for (auto _ : state) {
    std::vector<std::string> command{"enfuse", "-o", scratch + "/enfused.tif"};
    command.insert(command.end(), inputs.begin(), inputs.end());
    const ProcessResult result = runProgram(command, scratch);
    if (result.status != 0) {
      state.SkipWithError(("enfuse failed; see " + scratch + "/peer.log").c_str());
      break;
    }
    peak = std::max(peak, result.peakMegabytes);
  }
  state.counters["peak_MB"] = peak;
}

#if FOTOQUEL_BENCH_OPENCV
void opencvHdr(benchmark::State& state, const std::vector<Frame>& frames) {
  cv::setNumThreads(1);
  std::vector<cv::Mat> sources;
  for (const Frame& frame : frames) {
    sources.emplace_back(frame.height, frame.width, CV_8UC3, const_cast<uint8_t*>(frame.rgb.data()));
  }
  int64_t peak = 0;
  for (auto _ : state) {
    const HeapPeak heap;
    std::vector<cv::Mat> aligned;
    cv::createAlignMTB()->process(sources, aligned);
    cv::Mat fused, picture;
    cv::createMergeMertens()->process(aligned, fused);
    fused.convertTo(picture, CV_8UC3, 255);
    peak = std::max(peak, heap.bytes());
  }
  state.counters["peak_MB"] = double(peak) / (1 << 20);
}

void opencvDenoise(benchmark::State& state, const Photo& photo) {
  cv::setNumThreads(1);
  const cv::Mat u(photo.height / 2, photo.width / 2, CV_8UC1, const_cast<uint8_t*>(photo.u()));
  const cv::Mat v(photo.height / 2, photo.width / 2, CV_8UC1, const_cast<uint8_t*>(photo.v()));
  cv::Mat outU, outV;
  for (auto _ : state) {
    cv::bilateralFilter(u, outU, 9, 75, 75);
    cv::bilateralFilter(v, outV, 9, 75, 75);
    benchmark::DoNotOptimize(outV.data);
  }
}
#endif

}  // namespace

void registerCameraRows(const Photo& photo) {
  static std::vector<Frame> frames;
  frames = bracket(photo, 1);
  std::vector<std::string> files;
  for (size_t i = 0; i < frames.size(); ++i) {
    files.push_back(photo.scratch + "/exposure" + std::to_string(i) + ".png");
    writePng(frames[i], files.back());
  }
  if (haveProgram("enfuse")) {
    addBenchmark(
        "hdr_capture/enfuse", [files, &photo](benchmark::State& state) { enfuse(state, files, photo.scratch); }, true);
  }
#if FOTOQUEL_BENCH_OPENCV
  addBenchmark(
      "hdr_capture/opencv", [](benchmark::State& state) { opencvHdr(state, frames); }, true);
  addBenchmark("denoise/opencv", [&photo](benchmark::State& state) { opencvDenoise(state, photo); });
#endif
  addRow({"HDR capture: modes 0, 0, 0, 1 (640 x 480), 2, with the contrast step", "hdr_capture/fotoquel",
          "hdr_capture/enfuse", "enfuse", 0.1, "at most 1/10"});
  addRow({"the same", "hdr_capture/fotoquel", "hdr_capture/opencv", "OpenCV AlignMTB, MergeMertens", 1.0, ""});
  addRow({"default denoise (`handleAutoEnhance`)", "denoise/fotoquel", "denoise/opencv",
          "OpenCV bilateralFilter, d = 9, both chroma planes", 1.0, "at most 1 x"});
}

}  // namespace bench
