// A real exposure bracket, as the camera would hand it over: decoded into camera frames, fused, and shaken.
#include <memory>

#include "foundation/cpp_helpers/rect.h"
#include "hdr/merge/merge.h"
#include "tests/hdr/hdr_rig.h"

namespace fotoquel::test {
namespace {

/// The corpus picture `name` of the house bracket, decoded into a camera frame of even sides, cropped to `rect`
/// (all of it when empty).
std::unique_ptr<Frame> cameraFrame(const char* name, UTIL_RECT rect = {}) {
  OwnedSession session;
  const std::string path = corpusPath(std::string("brackets/house/") + name);
  EXPECT_OK(orba_newSessionWithFile(path.c_str(), ORBA_IMAGEFORMAT_JPEG, session.receive()));
  if (!session) return nullptr;
  UTIL_SIZE size{};
  EXPECT_OK(orba_getCurrentImageSize(session.get(), &size));
  if (rect.width == 0) rect = {0, 0, size.width / 2 * 2, size.height / 2 * 2};
  EXPECT_OK(orba_doCrop(session.get(), rect));
  auto frame = std::make_unique<Frame>(rect.width, rect.height, UTIL_COLORMODE_YVU420SP);
  EXPECT_OK(orba_renderAsRawToBuffer(session.get(), frame->image(), ORBA_OUTPUT_FIT, nullptr));
  return frame;
}

struct HouseBracket {
  explicit HouseBracket(const UTIL_RECT (&rects)[3] = {}) {
    const char* names[] = {"B.jpg", "C.jpg", "D.jpg"};
    for (int i = 0; i < 3; ++i) frames[i] = cameraFrame(names[i], rects[i]);
    EXPECT_OK(qxhdr2_create(hdr.receive()));
    for (auto& frame : frames) EXPECT_OK(qxhdr2_addLDRImage(hdr.get(), frame->image()));
  }

  /// The full render at render size.
  std::unique_ptr<Frame> fuse() {
    UTIL_SIZE size{};
    EXPECT_OK(qxhdr2_getRenderSize(hdr.get(), &size));
    auto out = std::make_unique<Frame>(size.width, size.height, UTIL_COLORMODE_YVU420SP);
    EXPECT_OK(qxhdr2_renderToImage(hdr.get(), out->image()));
    return out;
  }

  std::unique_ptr<Frame> frames[3];
  OwnedHdr hdr;
};

double shareAtOrAbove(std::span<const uint8_t> luma, int level) {
  return static_cast<double>(std::ranges::count_if(luma, [&](uint8_t value) { return value >= level; })) /
         static_cast<double>(luma.size());
}

/// The fused luma at (x, y) of the first frame's coordinates.
uint8_t fusedAt(Frame& fused, const UTIL_RECT& area, int x, int y) { return fused.y(x - area.x, y - area.y); }

}  // namespace

TEST(Bracket, FusedHouseKeepsTheRoomAndTheGarden) {
  SKIP_WITHOUT_CORPUS();
  HouseBracket bracket;
  const std::unique_ptr<Frame> fused = bracket.fuse();
  const std::span<const uint8_t> middle = bracket.frames[1]->luma();
  // The window of the middle exposure is blown out; the fusion takes it from the dark one.
  EXPECT_LT(shareAtOrAbove(fused->luma(), 250), shareAtOrAbove(middle, 250) / 3);
  // And the room is lit from the bright one.
  const auto darkShare = [](std::span<const uint8_t> luma) { return 1.0 - shareAtOrAbove(luma, 20); };
  EXPECT_LT(darkShare(fused->luma()), darkShare(middle) / 2);
}

}  // namespace fotoquel::test

namespace fotoquel::test {

// A shaken camera: the second and third frames are shifted by up to 12 pixels. They are found where they are, and
// the fusion shows what the fusion of the steady frames shows.
TEST(Bracket, ShakenFramesFuseAsSteadyOnes) {
  SKIP_WITHOUT_CORPUS();
  const std::unique_ptr<Frame> probe = cameraFrame("B.jpg");
  const int width = probe->width() - 24;
  const int height = probe->height() - 24;
  const UTIL_POINT shifts[] = {{0, 0}, {12, -12}, {-12, 6}};
  const char* names[] = {"B.jpg", "C.jpg", "D.jpg"};
  std::unique_ptr<Frame> steady[3];
  std::unique_ptr<Frame> shaken[3];
  OwnedMerge steadyMerge;
  OwnedMerge shakenMerge;
  ASSERT_OK(qximagemerge_create(steadyMerge.receive(), &hdr2interface_3im_linear));
  ASSERT_OK(qximagemerge_create(shakenMerge.receive(), &hdr2interface_3im_linear));
  for (int i = 0; i < 3; ++i) {
    steady[i] = cameraFrame(names[i], {12, 12, width, height});
    shaken[i] = cameraFrame(names[i], {12 + shifts[i].x, 12 + shifts[i].y, width, height});
    ASSERT_OK(qximagemerge_addImage(steadyMerge.get(), steady[i]->image()));
    ASSERT_OK(qximagemerge_addImage(shakenMerge.get(), shaken[i]->image()));
  }
  UTIL_SIZE steadySize{};
  UTIL_SIZE shakenSize{};
  ASSERT_OK(qximagemerge_getRenderSize(steadyMerge.get(), &steadySize));
  ASSERT_OK(qximagemerge_getRenderSize(shakenMerge.get(), &shakenSize));
  EXPECT_EQ(steadySize, (UTIL_SIZE{width, height}));
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(shakenMerge->sources[i].dx, shifts[i].x) << i;
    EXPECT_EQ(shakenMerge->sources[i].dy, shifts[i].y) << i;
  }
  Frame steadyFused(steadySize.width, steadySize.height, UTIL_COLORMODE_YVU420SP);
  Frame shakenFused(shakenSize.width, shakenSize.height, UTIL_COLORMODE_YVU420SP);
  ASSERT_OK(qximagemerge_renderToImage(steadyMerge.get(), steadyFused.image()));
  ASSERT_OK(qximagemerge_renderToImage(shakenMerge.get(), shakenFused.image()));
  const UTIL_RECT area = shakenMerge->validArea;
  Bytes a;
  Bytes b;
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      a.push_back(steadyFused.y(x, y));
      b.push_back(fusedAt(shakenFused, area, x, y));
    }
  }
  EXPECT_GT(psnr(a, b), 30.0);
}

}  // namespace fotoquel::test
