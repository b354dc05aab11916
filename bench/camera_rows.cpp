// The camera's work: an HDR capture of a bracket, and the default denoise of a frame. The bracket is the photograph at
// -2, 0 and +2 stops, each frame shifted by a few pixels, at a half, the same and twice its sides.
#include <fotoquel/camera/front_end.h>
#include <malloc.h>
#include <png.h>

#include <cmath>
#include <cstring>

#include "bench/harness.h"

#ifdef FOTOQUEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif

namespace bench {
namespace {

// One exposure as tightly packed R, G, B bytes: row y starts at y * width * 3, with no padding.
// writePng, cameraFrame and opencvHdr index or wrap the pixels on that basis. expose makes both
// sides even, which cameraFrame needs for its 2 x 2 chroma blocks.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// Pairs of dx, dy in pixels of the finished frame. bracket pairs entry i with kStops[i], so the
// dark frame stays in place, the middle one moves by (5, -3) and the bright one by (-4, 6).
constexpr int kShifts[3][2] = {{0, 0}, {5, -3}, {-4, 6}};
constexpr double kStops[3] = {-2, 0, 2};

/// The even sides of the photograph resampled to `scale` times its own, as the camera's frames have.
int scaledSide(int side, double scale) { return int(side * scale) / 2 * 2; }

/// The photograph resampled to `scale` times its sides, exposed `stops` stops brighter and moved by (dx, dy).
Frame expose(const Photo& photo, double scale, double stops, int dx, int dy) {
  Frame frame{scaledSide(photo.width, scale), scaledSide(photo.height, scale), {}};
  frame.rgb.resize(size_t(frame.width) * frame.height * 3);
  // One table serves the three channels, so the powers are computed 256 times and not once a
  // pixel.
  uint8_t curve[256];
  for (int i = 0; i < 256; ++i) {
    // Stops multiply linear light, so the value leaves its 2.2 gamma first and returns to it
    // after. At +2 stops 128 becomes about 0.22 * 4 = 0.88 in linear light and 240 in the table;
    // from 136 up the product passes 1 and std::min holds the entry at 255, as a blown highlight.
    const double linear = std::pow(i / 255.0, 2.2) * std::exp2(stops);
    curve[i] = uint8_t(std::lround(255 * std::pow(std::min(linear, 1.0), 1 / 2.2)));
  }
  for (int y = 0; y < frame.height; ++y) {
    // Nearest sample, with the shift added before the division, so it counts pixels of the frame
    // at whatever scale. At scale 2 and dy = -3, row 10 reads int(3.5) = 3, and row 0 reads
    // int(-1.5) = -1, which the clamp turns into 0: the edge row repeats where the shift runs off
    // the photograph.
    const int sy = std::clamp(int((y + dy) / scale), 0, photo.height - 1);
    for (int x = 0; x < frame.width; ++x) {
      const int sx = std::clamp(int((x + dx) / scale), 0, photo.width - 1);
      const uint8_t* argb = &photo.argb[(size_t(sy) * photo.width + sx) * 4];
      uint8_t* out = &frame.rgb[(size_t(y) * frame.width + x) * 3];
      // Byte 0 of a source pixel is alpha, hence c + 1.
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
  // libpng reports an error by jumping back to this point, so it has to be set before the calls
  // that write. fail ends the process, so this branch has nothing to release.
  if (setjmp(png_jmpbuf(png)) != 0) fail("libpng cannot write " + path);
  png_init_io(png, file);
  // PNG loses nothing at any level; the lowest compressing level shortens the setup at the price
  // of larger files.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) png_write_row(png, &frame.rgb[size_t(y) * frame.width * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

/// A frame as the camera delivers it: full-range YVU 4:2:0 semi-planar, the V, U pairs behind the luma.
std::vector<uint8_t> cameraFrame(const Frame& frame) {
  const size_t w = size_t(frame.width), h = size_t(frame.height);
  // A byte of luma a pixel, plus two bytes of chroma for each 2 x 2 block: 4000 x 3000 takes
  // 18,000,000 bytes.
  std::vector<uint8_t> yvu(w * h * 3 / 2);
  const auto at = [&](size_t x, size_t y) { return &frame.rgb[(y * w + x) * 3]; };
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const uint8_t* p = at(x, y);
      // The three weights add up to 1, so white gives 255 and no clamp is needed here.
      yvu[y * w + x] = uint8_t(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
    }
  }
  for (size_t y = 0; y < h; y += 2) {
    for (size_t x = 0; x < w; x += 2) {
      double r = 0, g = 0, b = 0;
      // The mean of the block's four pixels. Reading x + 1 and y + 1 stays inside the frame
      // because both sides are even.
      for (const uint8_t* p : {at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)}) {
        r += p[0] / 4.0;
        g += p[1] / 4.0;
        b += p[2] / 4.0;
      }
      // A chroma row is w bytes long, w / 2 pairs, and x is even, so x itself is the byte offset
      // of the pair. The block at (6, 4) lands at w * h + 2 * w + 6.
      uint8_t* vu = &yvu[w * h + (y / 2) * w + x];
      // Pure red shows why the clamp is there: 128 + 127.5 rounds to 256, which would wrap to 0 in
      // a byte. The bounds are long because std::lround returns long and std::clamp wants one
      // type.
      vu[0] = uint8_t(std::clamp(std::lround(128 + 0.5 * r - 0.418688 * g - 0.081312 * b), 0L, 255L));
      vu[1] = uint8_t(std::clamp(std::lround(128 - 0.168736 * r - 0.331264 * g + 0.5 * b), 0L, 255L));
    }
  }
  return yvu;
}

// These sides size the postview buffer and go into the request, and the first table row of
// registerCameraRows spells them out in its text; change them together.
constexpr int kPostviewWidth = 640;
constexpr int kPostviewHeight = 480;

/// Modes 0, 0, 0, 1 and 2, with the contrast step that follows 1 and 2 by default. The peak counts what the library
/// holds beyond the three frames and the buffers of the postview and the picture, which are the camera's.
void oursHdr(benchmark::State& state, const Photo& photo, double scale) {
  std::vector<std::vector<uint8_t>> exposures;
  int width = 0, height = 0;
  // The frames share one scale and so one size, which lets the last one set width and height. The
  // RGB bracket is gone when this loop ends, before a meter takes its base.
  for (const Frame& frame : bracket(photo, scale)) {
    exposures.push_back(cameraFrame(frame));
    width = frame.width;
    height = frame.height;
  }
  // Both output buffers are allocated ahead of the meters, so their bytes belong to the base and
  // not to the peak.
  std::vector<uint8_t> postview(size_t(kPostviewWidth) * kPostviewHeight * 3 / 2);
  std::vector<uint8_t> picture(exposures[0].size());
  int64_t peak = 0, resident = 0;
  for (auto _ : state) {
    // Pages that the heap keeps from earlier rows would be touched again without growing the resident set.
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
    // A meter takes its base when it is constructed. Both therefore stand after the trim and
    // before the Fotoquel object, so that what the object allocates counts in full.
    const ResidentPeak touched;
    const HeapPeak heap;
    // A new object for every iteration, so no exposure of the iteration before is left in it.
    android::Fotoquel fotoquel;
    android::hdr_data_type request{};
    request.pictureWidth = width;
    request.pictureHeight = height;
    // The V, U pairs follow the luma directly, as cameraFrame lays them out.
    request.vuOffset = width * height;
    for (std::vector<uint8_t>& exposure : exposures) {
      request.mode = android::HDR_MODE_ADD_EXPOSURE;
      fotoquel.handleHDRPicture(exposure.data(), &request);
    }
    // The same request goes on to the next modes; the picture's sides and offset set above stay in
    // it, and just the mode and the postview's sides change.
    request.mode = android::HDR_MODE_POSTVIEW;
    request.postviewWidth = kPostviewWidth;
    request.postviewHeight = kPostviewHeight;
    fotoquel.handleHDRPicture(postview.data(), &request);
    request.mode = android::HDR_MODE_FULL_PICTURE;
    fotoquel.handleHDRPicture(picture.data(), &request);
    // The calls' results are not looked at; the output sides tell success. They start at 0 through
    // request{}, so a value still at 0 means that no picture came out.
    if (request.outWidth <= 0 || request.outHeight <= 0) {
      state.SkipWithError("no fused picture; run with FOTOQUEL_LOG=debug to see why");
      break;
    }
    peak = std::max(peak, heap.bytes());
    resident = std::max(resident, touched.bytes());
  }
  // printTable finds these counters by name, through the last field of a Row. A renamed counter
  // makes its rows read "not run".
  state.counters["peak_MB"] = double(peak) / (1 << 20);
  // Divided by the pixels, so that the three scales can be held to one limit: a peak of 72,000,000
  // bytes on 12 megapixels is 6.
  state.counters["bytes_per_pixel"] = double(peak) / (double(width) * height);
  state.counters["resident_per_pixel"] = double(resident) / (double(width) * height);
  state.counters["megapixels"] = double(width) * height / 1e6;
}

void oursDenoise(benchmark::State& state, const Photo& photo) {
  // Scale 1, no stops and no shift leave the colours as they are; the call just turns A, R, G, B
  // into a Frame.
  const Frame exposure = expose(photo, 1, 0, 0, 0);
  const int width = exposure.width, height = exposure.height;
  const std::vector<uint8_t> captured = cameraFrame(exposure);
  std::vector<uint8_t> frame(captured.size());
  android::Fotoquel fotoquel;
  android::postproc_data_type request{};
  request.isoValue = 1600;
  request.width = width;
  request.height = height;
  request.vuOffset = width * height;
  for (auto _ : state) {
    state.PauseTiming();
    // handleAutoEnhance works in place, so the captured bytes are put back, untimed, before every
    // run; otherwise the second run would filter the output of the first.
    std::copy(captured.begin(), captured.end(), frame.begin());
    state.ResumeTiming();
    fotoquel.handleAutoEnhance(frame.data(), &request);
  }
  // frame holds the output of the last run here. If it equals the input, the timing measured no
  // work, and the row is reported as failed.
  if (frame == captured) state.SkipWithError("the frame was not denoised");
}

/// The whole run of one fused picture; enfuse does not align, so its frames go unaligned.
void enfuse(benchmark::State& state, const std::vector<std::string>& inputs, const std::string& scratch) {
  double peak = 0;
  for (auto _ : state) {
    std::vector<std::string> command{"enfuse", "-o", scratch + "/enfused.tif"};
    command.insert(command.end(), inputs.begin(), inputs.end());
    // The row's time takes in starting the program, reading the PNG files and writing the TIFF. It
    // runs in another process, whose work shows in the wall time that addBenchmark selects and not
    // in this process's CPU time.
    const ProcessResult result = runProgram(command, scratch);
    if (result.status != 0) {
      state.SkipWithError(("enfuse failed; see " + scratch + "/peer.log").c_str());
      break;
    }
    peak = std::max(peak, result.peakMegabytes);
  }
  state.counters["peak_MB"] = peak;
}

#ifdef FOTOQUEL_BENCH_OPENCV
void opencvHdr(benchmark::State& state, const std::vector<Frame>& frames) {
  cv::setNumThreads(1);
  std::vector<cv::Mat> sources;
  for (const Frame& frame : frames) {
    // The matrix wraps the frame's bytes without copying them, so the frames have to outlive the
    // sources. The constructor takes a plain pointer, hence the cast.
    sources.emplace_back(frame.height, frame.width, CV_8UC3, const_cast<uint8_t*>(frame.rgb.data()));
  }
  int64_t peak = 0;
  for (auto _ : state) {
    const HeapPeak heap;
    std::vector<cv::Mat> aligned;
    // MergeMertens weighs the pixels at the same place of each exposure, so the shifts have to be
    // taken out before it.
    cv::createAlignMTB()->process(sources, aligned);
    cv::Mat fused, picture;
    cv::createMergeMertens()->process(aligned, fused);
    // The fusion yields floats around 0 to 1; times 255 they become bytes, and convertTo saturates
    // what falls outside.
    fused.convertTo(picture, CV_8UC3, 255);
    peak = std::max(peak, heap.bytes());
  }
  state.counters["peak_MB"] = double(peak) / (1 << 20);
}

void opencvDenoise(benchmark::State& state, const Photo& photo) {
  cv::setNumThreads(1);
  // Wraps the U plane inside photo.yuv420, half the photograph's sides each way; the luma is not
  // filtered on this side.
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

// The lambdas keep a reference to photo and run after this function has returned, so the caller
// has to keep the photograph alive until the benchmarks are done.
void registerCameraRows(const Photo& photo) {
  for (const double scale : {0.5, 1.0, 2.0}) {
    // A quick run skips the two other sizes. Their rows are still added below, and printTable
    // drops a row that has no result on either side.
    if (scale != 1 && quick()) continue;
    // Half the sides is a quarter of the pixels, and twice the sides four times as many. The rows
    // at the end look these names up, so both places have to agree.
    const std::string name = scale == 1  ? "hdr_capture/fotoquel"
                             : scale < 1 ? "hdr_capture_quarter"
                                         : "hdr_capture_fourfold";
    addBenchmark(
        name, [&photo, scale](benchmark::State& state) { oursHdr(state, photo, scale); }, true);
  }
  addBenchmark("denoise/fotoquel", [&photo](benchmark::State& state) { oursDenoise(state, photo); });
  // Static because the OpenCV benchmark reads the frames without a capture, long after this
  // function has returned.
  static std::vector<Frame> frames;
  frames = bracket(photo, 1);
  std::vector<std::string> files;
  for (size_t i = 0; i < frames.size(); ++i) {
    files.push_back(photo.scratch + "/exposure" + std::to_string(i) + ".png");
    writePng(frames[i], files.back());
  }
  // Without the program no benchmark is registered, and the rows that name it show the peer as
  // "not run".
  if (haveProgram("enfuse")) {
    // files is a local, so the lambda takes a copy; photo is held by reference.
    addBenchmark(
        "hdr_capture/enfuse", [files, &photo](benchmark::State& state) { enfuse(state, files, photo.scratch); }, true);
  }
#ifdef FOTOQUEL_BENCH_OPENCV
  addBenchmark(
      "hdr_capture/opencv", [](benchmark::State& state) { opencvHdr(state, frames); }, true);
  addBenchmark("denoise/opencv", [&photo](benchmark::State& state) { opencvDenoise(state, photo); });
#endif
  // Goes through scaledSide so that the text shows the sides really used: 4002 at scale 0.5 gives
  // int(2001) / 2 * 2 = 2000.
  const auto sides = [&](double scale) {
    return std::to_string(scaledSide(photo.width, scale)) + " x " + std::to_string(scaledSide(photo.height, scale));
  };
  addRow({"HDR capture: modes 0, 0, 0, 1 (640 x 480), 2, with the contrast step", "hdr_capture/fotoquel",
          "hdr_capture/enfuse", "enfuse", 1.0 / 25, "at most 1/25"});
  addRow({"the same", "hdr_capture/fotoquel", "hdr_capture/opencv", "OpenCV AlignMTB, MergeMertens", 1.0, ""});
  // With no peer, the reach of 6 is compared with our counter itself and not with a ratio.
  addRow({"its peak heap beyond the three frames", "hdr_capture/fotoquel", "", "", 6, "at most 6 bytes a pixel", "B/px",
          "bytes_per_pixel"});
  addRow({"its peak resident set beyond them", "hdr_capture/fotoquel", "", "", 6, "at most 6 bytes a pixel", "B/px",
          "resident_per_pixel"});
  addRow({"its peak heap, in all", "hdr_capture/fotoquel", "hdr_capture/enfuse", "enfuse (resident)", 1.0, "", "MB",
          "peak_MB"});
  addRow({"the same", "hdr_capture/fotoquel", "hdr_capture/opencv", "OpenCV (heap)", 1.0, "", "MB", "peak_MB"});
  for (const auto& [name, scale] : {std::pair{"hdr_capture_quarter", 0.5}, std::pair{"hdr_capture_fourfold", 2.0}}) {
    // An empty reach text leaves the verdict blank, so the reach of 0 is not compared.
    addRow({"HDR capture at " + sides(scale), name, "", "", 0, "", "ms"});
    addRow({"its peak heap beyond the three frames", name, "", "", 6, "at most 6 bytes a pixel", "B/px",
            "bytes_per_pixel"});
    addRow({"its peak resident set beyond them", name, "", "", 6, "at most 6 bytes a pixel", "B/px",
            "resident_per_pixel"});
  }
  addRow({"default denoise (`handleAutoEnhance`)", "denoise/fotoquel", "denoise/opencv",
          "OpenCV bilateralFilter, d = 9, both chroma planes", 1.0, "at most 1 x"});
}

}  // namespace bench
