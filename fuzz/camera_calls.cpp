// Plays a sequence of camera service calls on android::Fotoquel: HDR requests of every mode with odd, tiny and
// mismatched sizes and chroma offsets, automatic enhancements at any ISO, the tone steps, parameters, tuning and
// properties changed between calls. The camera API passes no lengths, so every buffer handed in holds exactly what
// its request names, and stays alive, as an exposure used in place must, until the front end is gone. No call may
// corrupt memory or leak.

#include <cstdlib>
#include <memory>
#include <vector>

#include "camera/capture.h"
#include "fotoquel/camera/hdr_capture.h"
#include "fuzz/support/fuzz_input.h"

using namespace fotoquel;

namespace {

constexpr const char* kProperties[] = {
    "persist.camera.pp.kpi",    "persist.camera.hdr.dotr",    "persist.camera.hdr.nocontrast",
    "persist.camera.hdr.debug", "persist.camera.hdr.condark", "persist.camera.hdr.conbright",
    "postprocess.iso_midband",  "postprocess.denoise_level",  "persist.camera.pp.denoise"};
constexpr const char* kPropertyValues[] = {"",    "0",    "1",   "2",    "-1",  "5",          "15",          "800",
                                           "0.1", "99.9", "100", "1e30", "abc", "2147483647", "-2147483648", "nan"};
constexpr const char* kSwitchValues[] = {nullptr, "on", "off", "On", ""};
constexpr int32_t kOddSides[] = {-1, -2, -16, -200, 256, 257, 258, 264, 288, 320};
constexpr int32_t kIsoValues[] = {0, 799, 800, 801, 1600, -1, INT32_MIN, INT32_MAX};
// A run's work is bounded, so that it stays well within the fuzzer's time limit: a dozen captures, or a few frames of
// the largest size denoised.
constexpr int kMostCalls = 48;
constexpr int64_t kMostEnhancedPixels = 6 * 320 * 320;

/// A frame or luma plane of the caller's, filled with a gradient and some noise so that exposures differ.
using Buffer = std::unique_ptr<uint8_t[]>;

struct Run {
  explicit Run(fuzz::FuzzInput& bytes) : input(bytes) {}

  fuzz::FuzzInput& input;
  std::unique_ptr<android::Fotoquel> fotoquel = std::make_unique<android::Fotoquel>();
  std::vector<Buffer> buffers;  // Every buffer handed in, alive until the front end is gone.
  int64_t enhancedPixels = 0;

  ~Run() {
    fotoquel.reset();
    for (const char* key : kProperties) unsetenv(key);
    hdrEXOptions = {5, QXHDR2_LIGHT_LINEAR};
    lowlightEnable = 0;
  }

  /// A side: up to 200 mostly, else one of a few that are negative or large enough for the denoise.
  int32_t side() {
    const uint32_t choice = input.below(201 + std::size(kOddSides));
    return choice <= 200 ? static_cast<int32_t>(choice) : kOddSides[choice - 201];
  }

  /// Where the chroma of a width x height frame lies: behind the luma, a little before or after, odd, negative, or
  /// far behind.
  int32_t vuOffset(int32_t width, int32_t height) {
    const int32_t luma = width > 0 && height > 0 ? width * height : 0;
    switch (input.below(6)) {
      case 0: return luma;
      case 1: return luma + static_cast<int32_t>(input.below(256));
      case 2: return luma - static_cast<int32_t>(input.below(256));
      case 3: return -1 - static_cast<int32_t>(input.below(1 << 16));
      case 4: return luma + static_cast<int32_t>(input.below(1 << 16));
      default: return static_cast<int32_t>(input.below(1 << 16));
    }
  }

  /// A buffer of `bytes` (none when it is not positive), or NULL.
  uint8_t* buffer(int64_t bytes) {
    if (input.below(16) == 0) return nullptr;
    const size_t size = static_cast<size_t>(std::max<int64_t>(bytes, 0));
    Buffer& owned = buffers.emplace_back(new uint8_t[size]);
    const int base = input.take<uint8_t>(), dx = input.below(8), dy = input.below(8), noise = input.below(64);
    uint32_t state = 1 + static_cast<uint32_t>(size);
    for (size_t i = 0; i < size; ++i) {
      state = state * 1103515245 + 12345;
      const int noisy = noise == 0 ? 0 : static_cast<int>(state >> 16) % noise;
      owned[i] =
          static_cast<uint8_t>(base + (static_cast<int>(i % 251) * dx + static_cast<int>(i / 251) * dy) / 16 + noisy);
    }
    return owned.get();
  }
};

int64_t frameBytes(int32_t width, int32_t height) {
  return width > 0 && height > 0 ? static_cast<int64_t>(width) * height * 3 / 2 : 0;
}

/// What a frame with its chroma at `vuOffset` occupies: the luma, and the width x height / 2 bytes of chroma.
int64_t exposureBytes(int32_t width, int32_t height, int32_t vuOffset) {
  if (width <= 0 || height <= 0) return 0;
  const int64_t luma = static_cast<int64_t>(width) * height;
  return vuOffset < 0 ? luma : std::max(luma, vuOffset + luma / 2);
}

void hdrRequest(Run& run) {
  fuzz::FuzzInput& in = run.input;
  const uint32_t modeChoice = in.below(5);
  android::hdr_data_type request{};
  request.mode = modeChoice < 3 ? static_cast<uint8_t>(modeChoice) : in.take<uint8_t>();
  request.pictureWidth = run.side();
  request.pictureHeight = in.below(4) == 0 ? run.side() : request.pictureWidth * 3 / 4;
  request.postviewWidth = run.side();
  request.postviewHeight = run.side();
  // Whatever the caller left in the output size, which only a full render writes.
  request.outWidth = static_cast<int32_t>(in.take<uint16_t>()) - 0x8000;
  request.outHeight = static_cast<int32_t>(in.take<uint16_t>()) - 0x8000;
  request.vuOffset = run.vuOffset(request.pictureWidth, request.pictureHeight);
  int64_t bytes = 0;
  switch (request.mode) {
    case android::HDR_MODE_ADD_EXPOSURE:
      bytes = exposureBytes(request.pictureWidth, request.pictureHeight, request.vuOffset);
      break;
    case android::HDR_MODE_POSTVIEW: bytes = frameBytes(request.postviewWidth, request.postviewHeight); break;
    default: bytes = frameBytes(request.pictureWidth, request.pictureHeight);
  }
  uint8_t* const buffer = run.buffer(bytes);
  run.fotoquel->handleHDRPicture(buffer, in.below(32) == 0 ? nullptr : &request);
}

void autoEnhance(Run& run) {
  fuzz::FuzzInput& in = run.input;
  android::postproc_data_type info{};
  info.isoValue = in.below(2) ? kIsoValues[in.below(std::size(kIsoValues))] : in.take<int16_t>();
  info.width = run.side();
  info.height = run.side();
  info.bActionScreen = static_cast<int32_t>(in.below(3));
  info.vuOffset = run.vuOffset(info.width, info.height);
  info.flashTorched = static_cast<int32_t>(in.below(2));
  uint8_t* const buffer = run.buffer(exposureBytes(info.width, info.height, info.vuOffset));
  const bool withRecord = in.below(32) != 0;
  if (info.width > 0 && info.height > 0) run.enhancedPixels += int64_t{info.width} * info.height;
  if (run.enhancedPixels <= kMostEnhancedPixels) run.fotoquel->handleAutoEnhance(buffer, withRecord ? &info : nullptr);
}

void step(Run& run) {
  fuzz::FuzzInput& in = run.input;
  switch (in.below(8)) {
    case 0:
    case 1: hdrRequest(run); break;
    case 2: autoEnhance(run); break;
    case 3: {
      const int32_t width = run.side(), height = run.side();
      run.fotoquel->handleContrastEnhance(run.buffer(width > 0 && height > 0 ? int64_t{width} * height : 0), width,
                                          height);
      break;
    }
    case 4: {
      const int32_t width = run.side(), height = run.side();
      run.fotoquel->handleLowlight(run.buffer(frameBytes(width, height)), width, height);
      break;
    }
    case 5: {
      const char* key = kProperties[in.below(std::size(kProperties))];
      const uint32_t value = in.below(std::size(kPropertyValues) + 1);
      value == std::size(kPropertyValues) ? unsetenv(key) : setenv(key, kPropertyValues[value], 1);
      break;
    }
    case 6: {
      android::CameraParameters params;
      for (const char* key : {"postproc-enable-imboost", "postproc-enable-denoise"}) {
        if (const char* value = kSwitchValues[in.below(std::size(kSwitchValues))]) params.set(key, value);
      }
      run.fotoquel->setParameters(params);
      hdrEXOptions = {static_cast<int32_t>(in.below(12)) - 1, static_cast<int32_t>(in.below(5)) - 1};
      break;
    }
    default:
      // A new front end, as after the camera service restarts: the old one ends what it began.
      run.fotoquel.reset();
      run.fotoquel = std::make_unique<android::Fotoquel>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  Run run(input);
  for (int calls = 0; !input.empty() && calls < kMostCalls; ++calls) step(run);
  return 0;
}
