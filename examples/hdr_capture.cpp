// hdr_capture DARK MIDDLE BRIGHT OUT.jpg: fuses a bracket of three pictures as the camera service would, and saves
// the result as JPEG.
#include <cstdio>
#include <cstdlib>

#include "camera_service.h"

constexpr char kProgram[] = "hdr_capture";

int main(int argc, char** argv) {
  if (argc != 5) return fail(kProgram, "usage: hdr_capture DARK MIDDLE BRIGHT OUT.jpg");
  CameraFrame exposures[3];
  std::string error;
  for (int i = 0; i < 3; ++i) {
    if (!loadFrame(argv[1 + i], exposures[i], error)) return fail(kProgram, error);
    if (exposures[i].width != exposures[0].width || exposures[i].height != exposures[0].height) {
      return fail(kProgram, std::string(argv[1 + i]) + " is " + std::to_string(exposures[i].width) + "x" +
                                std::to_string(exposures[i].height) + ", but " + argv[1] + " is " +
                                std::to_string(exposures[0].width) + "x" + std::to_string(exposures[0].height));
    }
  }

  CameraFrame fused;
  if (!captureHdr(exposures, fused))
    return fail(kProgram, "the frames could not be fused; run with FOTOQUEL_LOG=debug to see why");
  if (!saveFrame(fused, argv[4], error)) return fail(kProgram, error);
  return EXIT_SUCCESS;
}
