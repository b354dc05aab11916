/*
 * Holds the tone functions to reference models that work in plain steps, and checks that they
 * refuse oversized pictures before touching memory. The functions under test change the picture in
 * place, so a test computes the model's answer from a copy of the input and then compares byte for
 * byte. Truncation and float rounding are therefore part of what is expected. The low-light model
 * leans on powAcc itself, whose own values are pinned in a separate test.
 */
#include <sys/mman.h>

#include <cmath>
#include <functional>

#include "fotoquel/camera/tone.h"
#include "tests/camera/camera_rig.h"

namespace fotoquel::test {
namespace {

// Runs are laid down in the order given. The case {200, 4}, {20, 2} depends on it, as its dark
// bytes must be the last two.
Bytes levels(std::initializer_list<std::pair<int, int>> countOfLevel) {
  Bytes luma;
  for (const auto& [level, count] : countOfLevel) luma.insert(luma.end(), count, static_cast<uint8_t>(level));
  return luma;
}

/// The stretch as its description reads, level by level.
Bytes modelContrast(Bytes luma, double dark, double bright) {
  const auto n = static_cast<double>(luma.size());
  const int gmin = *std::ranges::min_element(luma), gmax = *std::ranges::max_element(luma), range = gmax - gmin;
  const auto share = [&](int from, int to) {  // Percent of the pixels in [from, to].
    return std::ranges::count_if(luma, [&](int p) { return p >= from && p <= to; }) * 100.0 / n;
  };
  // The dark limit climbs until it has passed its share of pixels or 5 % of the range, and the
  // bright one descends likewise with a cap of 10 %. For levels 20 to 220 in equal numbers, each
  // level holds 0.4975 %, so the limits stop at 21 and 219, at the second level from either end.
  int cmin = gmin, cmax = gmax;
  while (cmin < gmax && !(share(gmin, cmin) > dark || cmin >= static_cast<int>(gmin + range * 0.05))) ++cmin;
  while (cmax > gmin && !(share(cmax, gmax) > bright || cmax <= static_cast<int>(gmax - range * 0.1))) --cmax;
  for (uint8_t& p : luma) {
    // The added 1 keeps the divisor above zero when both limits meet, as in a flat picture. The
    // sum is narrowed to float before it is truncated, which can decide the final byte.
    const double spread =
        static_cast<float>(range) * static_cast<float>(p - cmin) / static_cast<float>(cmax - cmin + 1);
    p = static_cast<uint8_t>(p < cmin ? gmin : p > cmax ? gmax : static_cast<int>(static_cast<float>(gmin + spread)));
  }
  return luma;
}

TEST(ContrastStretch, SpreadsThePercentilesOverTheRange) {
  Bytes ramp;
  for (int level = 20; level <= 220; ++level) ramp.insert(ramp.end(), 100, static_cast<uint8_t>(level));
  Bytes luma = ramp;
  contrastAutoEnhance(luma.data(), 201, 100);
  // Below 21 and above 219 lie less than 0.5 % each.
  EXPECT_EQ(luma[100 * (20 - 20)], 20);
  EXPECT_EQ(luma[100 * (21 - 20)], 20);
  // With limits 21 and 219 the divisor is 199: 20 + 200 * 198 / 199 = 218.99, which truncates to
  // 218. Level 220 lies above the limit and goes straight to the maximum.
  EXPECT_EQ(luma[100 * (219 - 20)], 218);
  EXPECT_EQ(luma[100 * (220 - 20)], 220);
  EXPECT_EQ(luma, modelContrast(ramp, 0.5, 0.5));

  Bytes flat(64 * 64, 100);
  contrastAutoEnhance(flat.data(), 64, 64);
  EXPECT_EQ(flat, Bytes(64 * 64, 100));
}

TEST(ContrastStretch, TakesItsLimitsFromTheProperties) {
  Frame frame = frameOf(scene(64, 48));
  const Bytes luma(frame.lumaPlane().begin(), frame.lumaPlane().end());
  // Missing, zero, negative and unreadable texts all fall back to 0.5, and each side does so by
  // itself.
  const struct {
    const char *dark, *bright;
    double darkPercent, brightPercent;
  } cases[] = {{nullptr, nullptr, 0.5, 0.5}, {"3", "1.5", 3, 1.5}, {"-2", "0", 0.5, 0.5}, {"abc", "4", 0.5, 4}};
  for (const auto& [dark, bright, darkPercent, brightPercent] : cases) {
    ScopedProperty darkLimit("persist.camera.hdr.condark", dark), brightLimit("persist.camera.hdr.conbright", bright);
    Bytes stretched = luma;
    contrastAutoEnhance(stretched.data(), 64, 48);
    EXPECT_EQ(stretched, modelContrast(luma, darkPercent, brightPercent)) << darkPercent << " " << brightPercent;
  }
}

TEST(LowlightDetection, FiresWhenTheDarkOutweighTheMiddle) {
  const struct {
    Bytes luma;
    int width, height, dark;
  } cases[] = {
      {Bytes(64, 20), 8, 8, 1},
      {Bytes(64, 200), 8, 8, 0},
      {levels({{30, 16}, {31, 84}}), 10, 10, 1},  // 16 % at 30 or below.
      {levels({{30, 15}, {31, 85}}), 10, 10, 0},  // 15 % is not enough.
      {levels({{200, 4}, {20, 2}}), 3, 2, 0},     // Bytes are counted four at a time, and the last two are not.
      {levels({{20, 3}}), 3, 1, 0},
  };
  for (const auto& [luma, width, height, dark] : cases) {
    Bytes copy = luma;
    EXPECT_EQ(lowlightDetection(copy.data(), width, height), dark) << width << "x" << height;
  }
}

/// The low-light mapping as its description reads, pixel by pixel.
Bytes modelLowlight(Bytes frame, int width, int height) {
  const int n = width * height;
  const Bytes input(frame.begin(), frame.begin() + n);
  double logSum = 0;
  std::array<int, 256> histogram{};
  for (const uint8_t p : input) logSum += std::log(p + 1.0), ++histogram[p];
  const int mn = *std::ranges::min_element(input), mx = *std::ranges::max_element(input);
  // Walks down from the brightest level until at least 3 % of the pixels are covered. It ends
  // because the count finally reaches n. Four burnt-out rows of 64 x 48 are 256 of 3072 pixels, or
  // 8 %, so white stays at 255 there.
  int white = mx;
  for (int count = histogram[mx]; 100 * count / n < 3;) count += histogram[--white];
  // The geometric mean of the levels, each raised by 1 so that black has a logarithm.
  const double k = std::exp(logSum / n), ln2 = 0.6931471805599453;
  const auto lg = [&](double x) { return std::log(x) / ln2; };
  // The exponent is 0, and alpha 0.27, when the mean lies midway between darkest and brightest on
  // the log scale; a darker mean lowers alpha. A flat picture would make the divisor zero.
  const double alpha = 0.27 * std::pow(4.0, (2 * lg(k + 1) - lg(mn + 1) - lg(mx + 1)) / (lg(mx + 1) - lg(mn + 1)));
  const double lw = alpha * mx / k;
  // Fixed point with 4096 as 1.0, truncated at each step. For l = 4096 and lw = 1, t1 is 127 and
  // t2 is 8192, which gives 127 * 8192 >> 12 = 254.
  const auto tone = [&](int i) {
    const auto l = static_cast<uint32_t>(i * 4096 * alpha / k);
    const auto t1 = static_cast<uint32_t>(l * 255.0 / (l + 4096)),
               t2 = static_cast<uint32_t>(4096.0 + l * (1 / lw / lw));
    return std::min<int>(255, (t1 * t2) >> 12);
  };
  // When white lies above the curve's top, the loop stretches the curve so that tmin lands on low
  // and tmax on white; otherwise the curve's own value is kept.
  const int tmin = tone(mn), tmax = tone(mx), low = std::min(tmin, mn);
  for (int i = 0; i < n; ++i) {
    const int t = tone(input[i]);
    frame[i] =
        static_cast<uint8_t>(white > tmax ? low + static_cast<unsigned>(t - tmin) * (white - low) / (tmax - tmin) : t);
  }
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; x += 2) {
      // One chroma pair serves a block of 2 x 2 pixels, and its gain comes from the top left one.
      // By now frame holds the mapped luma, which is why input kept the old values.
      const int gain = static_cast<int>(powAcc(frame[y * width + x] / (input[y * width + x] + 1.0), 0.6) * 4096.0);
      // The mark covers the last nine chroma rows and nine pairs at the right: for 64 x 48 these
      // are rows 15 to 23 and x from 46 to 62. Pictures under 20 on either side get none.
      const bool marked = y / 2 > height / 2 - 10 && x > width - 20 && height / 2 >= 10 && width >= 20;
      for (uint8_t& c : std::span(&frame[n + y / 2 * width + x], 2))
        c = marked ? 0 : clampToByte(((gain * (c - 128)) >> 12) + 128);
    }
  }
  return frame;
}

TEST(Lowlight, MapsLumaAndChromaAndMarksTheCorner) {
  const struct { int width, height, clippedRows; } cases[] = {{64, 48, 0}, {18, 18, 0}, {40, 22, 0}, {64, 48, 4}};
  for (const auto& [width, height, clippedRows] : cases) {
    Frame frame = frameOf(scene(width, height, 3));
    for (uint8_t& p : frame.lumaPlane()) p = static_cast<uint8_t>(p / 4 + 3);  // Dim, and no pure black.
    // A burnt-out window, so that the brightest 3 % lie above the tone curve's top, which is then stretched.
    std::fill_n(frame.data(), clippedRows * width, 255);
    const Bytes expected = modelLowlight(frame.bytes, width, height);
    real_lowlight(frame.data(), width, height);
    EXPECT_EQ(frame.bytes, expected) << width << "x" << height;
    EXPECT_EQ(frame.chroma(width - 2, height - 2) == 0, width >= 20 && height >= 20) << width << "x" << height;
  }
}

TEST(Lowlight, LeavesWhatItCannotMapAsItIs) {
  Frame black{32, 32}, flat{32, 32}, odd{33, 32};
  for (Frame* frame : {&flat, &odd}) std::ranges::fill(frame->bytes, 90);
  for (Frame* frame : {&black, &flat, &odd}) {
    const Bytes before = frame->bytes;
    real_lowlight(frame->data(), frame->width, frame->height);
    EXPECT_EQ(frame->bytes, before) << frame->width;
  }
}

TEST(ToneHelpers, PowersAndGamma) {
  // powAcc is an approximation: exact powers would be 1 and 0.65975. Putting std::pow in its place
  // would shift the chroma of the low-light mapping.
  EXPECT_NEAR(powAcc(1.0, 0.6), 0.98840, 1e-5);
  EXPECT_NEAR(powAcc(0.5, 0.6), 0.68840, 1e-5);
  // The ends stay put while the middle is lifted: 128 becomes 146 and 64 becomes 84.
  Bytes luma{0, 128, 255, 64};
  gammaStd(luma.data(), 2, 2);
  EXPECT_EQ(luma, (Bytes{0, static_cast<uint8_t>(std::pow(128 / 255.0, 0.8) * 255.0), 255,
                         static_cast<uint8_t>(std::pow(64 / 255.0, 0.8) * 255.0)}));
}

// No buffer length comes with a picture: a side beyond the image limit is refused, and logged, before a byte is
// read. The pictures lie over a mapping with no pages behind it, so that any read would fault.
TEST(ToneHelpers, RefuseSidesBeyondTheImageLimitBeforeReadingAnything) {
  const size_t bytes = 1 << 20;
  void* const mapping = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  auto* const nothing = static_cast<unsigned char*>(mapping);
  using Call = std::function<void(int, int)>;
  android::Fotoquel fotoquel;
  // The logged prefix tells which function has to do the refusing, beside the size text that is
  // common to them all.
  const struct {
    const char* name;
    Call call;
    const char* logged;
  } calls[] = {
      {"contrast", [&](int w, int h) { contrastAutoEnhance(nothing, w, h); }, "E/TR: [VELTA] contrast: "},
      {"detection", [&](int w, int h) { EXPECT_EQ(lowlightDetection(nothing, w, h), 0); }, "E/TR: [VELTA] detection: "},
      {"low light", [&](int w, int h) { real_lowlight(nothing, w, h); }, "E/TR: [VELTA][HDR] TR: "},
      {"gamma", [&](int w, int h) { gammaStd(nothing, w, h); }, "E/TR: [VELTA] gamma: "},
      {"handleContrastEnhance", [&](int w, int h) { fotoquel.handleContrastEnhance(nothing, w, h); }, "E/TR: "},
      {"handleLowlight", [&](int w, int h) { fotoquel.handleLowlight(nothing, w, h); }, "E/TR: "},
      // The tone steps followed even a postview that was not made.
      {"postview without exposures",
       [&](int w, int h) {
         android::hdr_data_type request{.mode = android::HDR_MODE_POSTVIEW, .postviewWidth = w, .postviewHeight = h};
         fotoquel.handleHDRPicture(nothing, &request);
       },
       "E/QVD_PP: [HDR] @ handleHDRPicture: postview size "},
      {"exposure",
       [&](int w, int h) {
         android::hdr_data_type request{.mode = 0, .pictureWidth = w, .pictureHeight = h, .vuOffset = 0};
         fotoquel.handleHDRPicture(nothing, &request);
       },
       "E/QVD_PP: [HDR] @ handleHDRPicture: picture size "},
      {"denoise",
       [&](int w, int h) {
         android::postproc_data_type info{1600, w, h, 0, 0, 0};
         fotoquel.handleAutoEnhance(nothing, &info);
       },
       "E/QVD_PP: postProcess, size "},
  };
  // Over 2^31 pixels, over 2^32 (which wraps to 0 in 32 bits), and one side just too long.
  const UTIL_SIZE sizes[] = {{46342, 46342}, {65536, 65536}, {ZOLIMAGE_MAX_SIDE + 2, 16}, {16, ZOLIMAGE_MAX_SIDE + 2}};
  for (const auto& [name, call, logged] : calls) {
    // The sides are all even, so that an odd size cannot be what stops a call.
    for (const UTIL_SIZE size : sizes) {
      // A fresh capture for each call, so that an earlier refusal cannot stand in for a silent
      // one.
      CapturedLog log;
      call(size.width, size.height);
      const std::string text = log.text();
      const std::string expected =
          std::to_string(size.width) + " x " + std::to_string(size.height) + " is beyond the image limit of 16384";
      EXPECT_NE(text.find(logged), std::string::npos) << name << "\n" << text;
      EXPECT_NE(text.find(expected), std::string::npos) << name << "\n" << text;
    }
  }
  munmap(mapping, bytes);
}

}  // namespace
}  // namespace fotoquel::test
