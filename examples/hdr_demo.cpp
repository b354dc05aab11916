// hdr_demo [FOLDER]: draws a dim room with a bright window, takes a bracket of three exposures two stops apart with
// a shaking hand, fuses them as the camera service would, and saves all four pictures as JPEG in FOLDER (build/demo).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "camera_service.h"

namespace {

struct Light {
  double r, g, b;
};

Light operator*(Light light, double k) { return {light.r * k, light.g * k, light.b * k}; }

bool inside(double x, double y, double left, double top, double right, double bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

/// What the window shows: sky, a sunlit hill and a tree, far brighter than the room.
Light garden(double x, double y) {
  const double hill = 215 + 25 * std::sin(x / 37.0);
  const double crownX = x - 505, crownY = y - 150;
  if (crownX * crownX + crownY * crownY < 42 * 42) return Light{0.10, 0.42, 0.08} * (2.0 + 0.6 * std::sin(x + y));
  if (inside(x, y, 499, 185, 511, 300)) return Light{0.35, 0.22, 0.10} * 1.6;
  if (y > hill) return Light{0.25, 0.60, 0.12} * (2.2 + 0.4 * std::sin(x / 5.0) * std::sin(y / 7.0));
  return Light{0.45, 0.65, 1.00} * (2.6 - (y - 60) / 400.0);
}

/// The light that reaches the camera from (x, y) of the scene, in linear units where 1 is white at the middle
/// exposure.
Light scene(double x, double y) {
  if (inside(x, y, 370, 70, 570, 290)) {
    const bool frame = std::abs(x - 470) < 5 || std::abs(y - 180) < 5;
    return frame ? Light{0.30, 0.20, 0.12} * 0.05 : garden(x, y);
  }
  if (inside(x, y, 360, 60, 580, 300)) return Light{0.30, 0.20, 0.12} * 0.06;  // The window frame.
  const double nearWindow = 1.0 + 1.5 * std::exp(-std::hypot(x - 470, y - 180) / 160.0);
  if (y > 380) {  // Floor boards.
    const bool seam = std::fmod(y, 24.0) < 1.5;
    return Light{0.55, 0.33, 0.16} * ((seam ? 0.03 : 0.07) * nearWindow);
  }
  if (inside(x, y, 80, 300, 300, 318)) return Light{0.45, 0.25, 0.12} * (0.06 * nearWindow);  // Table top.
  if (inside(x, y, 90, 318, 102, 400) || inside(x, y, 278, 318, 290, 400)) return Light{0.35, 0.20, 0.10} * 0.04;
  if (inside(x, y, 100, 110, 230, 200)) {  // A painting: a red sun over blue water.
    if (std::hypot(x - 165, y - 140) < 18) return Light{0.90, 0.20, 0.10} * (0.10 * nearWindow);
    return (y > 160 ? Light{0.10, 0.25, 0.80} : Light{0.85, 0.75, 0.45}) * (0.08 * nearWindow);
  }
  if (inside(x, y, 94, 104, 236, 206)) return Light{0.60, 0.45, 0.15} * (0.07 * nearWindow);  // Its gilt frame.
  const double stripes = std::fmod(x, 32.0) < 16 ? 1.0 : 0.92;                                // Wallpaper.
  return Light{0.90, 0.82, 0.70} * (0.07 * nearWindow * stripes);
}

/// One exposure: `stops` above or below the middle, the camera `shake` pixels away from its aim.
CameraFrame expose(int width, int height, double stops, int shakeX, int shakeY) {
  CameraFrame frame(width, height);
  const double gain = std::pow(2.0, stops);
  const auto encode = [&](double linear) { return std::clamp(255.0 * std::pow(linear * gain, 1 / 2.2), 0.0, 255.0); };
  std::vector<double> r(width * height), g(width * height), b(width * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Light light = scene(x + shakeX, y + shakeY);
      const size_t at = static_cast<size_t>(y) * width + x;
      r[at] = encode(light.r), g[at] = encode(light.g), b[at] = encode(light.b);
      frame.bytes[at] = static_cast<uint8_t>(std::lround(0.299 * r[at] + 0.587 * g[at] + 0.114 * b[at]));
    }
  }
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; x += 2) {
      const size_t at = static_cast<size_t>(y) * width + x;
      const double mr = (r[at] + r[at + 1] + r[at + width] + r[at + width + 1]) / 4;
      const double mg = (g[at] + g[at + 1] + g[at + width] + g[at + width + 1]) / 4;
      const double mb = (b[at] + b[at + 1] + b[at + width] + b[at + width + 1]) / 4;
      uint8_t* vu = &frame.bytes[frame.vuOffset() + static_cast<size_t>(y / 2) * width + x];
      vu[0] = static_cast<uint8_t>(std::clamp(std::lround(128 + 0.5 * mr - 0.418688 * mg - 0.081312 * mb), 0L, 255L));
      vu[1] = static_cast<uint8_t>(std::clamp(std::lround(128 - 0.168736 * mr - 0.331264 * mg + 0.5 * mb), 0L, 255L));
    }
  }
  return frame;
}

}  // namespace

constexpr char kProgram[] = "hdr_demo";

int main(int argc, char** argv) {
  if (argc > 2) return fail(kProgram, "usage: hdr_demo [FOLDER, build/demo by default]");
  const std::filesystem::path folder = argc == 2 ? argv[1] : "build/demo";
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) return fail(kProgram, "cannot make " + folder.string() + ": " + made.message());

  const struct {
    const char* name;
    double stops;
    int shakeX, shakeY;
  } shots[3] = {{"dark", -2, 0, 0}, {"middle", 0, 5, -3}, {"bright", 2, -4, 7}};
  CameraFrame exposures[3];
  std::string error;
  std::printf("A dim room with a bright window, three exposures two stops apart, taken with a shaking hand:\n");
  for (int i = 0; i < 3; ++i) {
    exposures[i] = expose(640, 480, shots[i].stops, shots[i].shakeX, shots[i].shakeY);
    const std::string path = (folder / (std::string(shots[i].name) + ".jpg")).string();
    if (!saveFrame(exposures[i], path, error)) return fail(kProgram, error);
    std::printf("  %-28s %+g stops, %+d, %+d pixels off\n", path.c_str(), shots[i].stops, shots[i].shakeX,
                shots[i].shakeY);
  }
  CameraFrame fused;
  if (!captureHdr(exposures, fused))
    return fail(kProgram, "the exposures could not be fused; run with FOTOQUEL_LOG=debug");
  const std::string path = (folder / "fused.jpg").string();
  if (!saveFrame(fused, path, error)) return fail(kProgram, error);
  std::printf("Fused by android::Fotoquel:\n  %-28s %d x %d, the area that all three cover\n", path.c_str(),
              fused.width, fused.height);
  return EXIT_SUCCESS;
}
