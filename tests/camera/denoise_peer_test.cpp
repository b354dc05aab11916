// The still road's luma denoise on photographs, which ImageMagick reads, against the clean photograph itself.
#include "tests/camera/camera_rig.h"
#include "tests/support/magick_peer.h"

namespace fotoquel::test {
namespace {

/// The luma of a frame after the still road's luma and chroma denoise at the default level.
Bytes lumaDenoised(Frame frame) {
  ScopedProperty lumaToo("persist.camera.pp.denoise", "0");
  android::postproc_data_type info{1600, frame.width, frame.height, 0, frame.vuOffset(), 0};
  android::Fotoquel fotoquel;
  fotoquel.handleAutoEnhance(frame.data(), &info);
  return {frame.lumaPlane().begin(), frame.lumaPlane().end()};
}

/// Dead and hot pixels, one in about 200, as a sensor has them.
Frame withSpikes(Frame frame) {
  Random random(6);
  for (uint8_t& luma : frame.lumaPlane()) {
    const int roll = random.between(0, 399);
    if (roll < 2) luma = roll == 0 ? 0 : 255;
  }
  return frame;
}

// Photographs have lines, edges and fine texture everywhere: a denoise that takes them for spikes costs decibels.
TEST(DenoisePeer, PhotographsKeepTheirDetailAndLoseTheirSpikes) {
  if (corpusPath().empty()) GTEST_SKIP() << "FOTOQUEL_CORPUS names no folder";
  for (const char* name : {"kodak-5", "kodak-19", "kodak-23"}) {
    SCOPED_TRACE(name);
    const Picture photograph = readWithMagick(corpusPath(std::string("photos/") + name + ".png"));
    ASSERT_GT(photograph.width, 0);
    Frame clean = frameOf(photograph);
    const std::span<const uint8_t> reference = clean.lumaPlane();
    EXPECT_GE(psnr(lumaDenoised(clean), reference), 32.0);

    Frame spiked = withSpikes(clean);
    EXPECT_GE(psnr(lumaDenoised(spiked), reference), 32.0) << "from " << psnr(spiked.lumaPlane(), reference);
  }
}

}  // namespace
}  // namespace fotoquel::test
