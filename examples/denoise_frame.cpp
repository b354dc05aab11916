// denoise_frame IN OUT.jpg [ISO]: denoises a picture as the camera service's automatic enhancement would, and saves
// it as JPEG. The ISO value is 1600 unless given; the property "postprocess.iso_midband" (800) is the threshold.
#include <fotoquel/camera/front_end.h>

#include <cstdio>
#include <cstdlib>

#include "camera_service.h"

constexpr char kProgram[] = "denoise_frame";

int main(int argc, char** argv) {
  char* end = nullptr;
  const long iso = argc == 4 ? std::strtol(argv[3], &end, 10) : 1600;
  if (argc < 3 || argc > 4 || (end != nullptr && (end == argv[3] || *end != '\0')) || iso < 0 || iso > 1000000) {
    return fail(kProgram, "usage: denoise_frame IN OUT.jpg [ISO, 1600 by default]");
  }
  CameraFrame frame;
  std::string error;
  if (!loadFrame(argv[1], frame, error)) return fail(kProgram, error);

  const std::vector<uint8_t> captured = frame.bytes;
  android::postproc_data_type info{};
  info.isoValue = static_cast<int32_t>(iso);
  info.width = frame.width;
  info.height = frame.height;
  info.vuOffset = frame.vuOffset();
  android::Fotoquel fotoquel;
  fotoquel.handleAutoEnhance(frame.bytes.data(), &info);
  if (frame.bytes == captured) {
    std::fprintf(stderr, "denoise_frame: %s is saved as captured (sides under 256, or ISO at the threshold or below)\n",
                 argv[1]);
  }
  if (!saveFrame(frame, argv[2], error)) return fail(kProgram, error);
  return EXIT_SUCCESS;
}
