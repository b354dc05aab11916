/*
 * Each denoise test builds a noisy frame, sends it through the camera's post-processing and
 * compares the whole buffer with what direct calls to the noise reduction make of the same pixels.
 * The input is repeatable, so the comparison is exact and needs no tolerance. Two tests fail one
 * allocation after another and check that the frame and the number of live heap blocks are as
 * before the call. The last test covers the light boost, which works on a session and is judged by
 * brightness and by undo.
 */
#include <numeric>

#include "fotoquel/analysis/noise_reduction.h"
#include "fotoquel/session/effects.h"
#include "fotoquel/session/render.h"
#include "foundation/cpp_helpers/owned.h"
#include "tests/camera/camera_rig.h"
#include "tests/support/check.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

using Process = ZOLERROR (*)(const QXNOISEREDUCTION*, QXNOISEREDUCTION_IMAGE*);

// The generator starts from the same seed on each call, so equal arguments give equal noise. The
// noise goes on the picture before its conversion to a frame, and the clamp stops it from
// wrapping: 250 + 24 becomes 255, not 18.
Frame noisyFrame(int width, int height, int gap = 0) {
  Picture picture = scene(width, height, 5);
  Random random(9);
  for (uint8_t& byte : picture.bytes) byte = clampToByte(byte + random.between(-24, 24));
  return frameOf(picture, gap);
}

/// The frame as the noise reduction makes it when called directly.
Bytes denoisedDirectly(Frame frame, Process process, uint32_t level) {
  // The noise reduction gets one pointer, a width and a height, but no chroma offset, so the
  // planes have to be joined without the gap. For 256x264 with a gap of 48, chroma moves from byte
  // 67632 to byte 67584.
  Bytes contiguous(frame.lumaPlane().begin(), frame.lumaPlane().end());
  contiguous.insert(contiguous.end(), frame.chromaPlane().begin(), frame.chromaPlane().end());
  Owned<QXNOISEREDUCTION, qxnoisereduction_destroy> reduction;
  Owned<QXNOISEREDUCTION_IMAGE, qxnoisereduction_destroyNRImage> image;
  // The function returns a value, so GoogleTest's fatal assertions, which return nothing, can't be
  // used here.
  EXPECT_OK(qxnoisereduction_create(reduction.receive()));
  EXPECT_OK(qxnoisereduction_setLevel(reduction.get(), level));
  EXPECT_OK(
      qxnoisereduction_createNRImageFromYVU420SPBuffer(contiguous.data(), frame.width, frame.height, image.receive()));
  EXPECT_OK(process(reduction.get(), image.get()));
  EXPECT_OK(qxnoisereduction_setYVU420SPBufferFromNRImage(image.get(), contiguous.data()));
  // Only the two planes are written back. The gap keeps its captured bytes, so a caller that
  // compares whole buffers checks the gap as well.
  std::ranges::copy(contiguous.begin(), contiguous.begin() + frame.width * frame.height, frame.lumaPlane().begin());
  std::ranges::copy(contiguous.begin() + frame.width * frame.height, contiguous.end(), frame.chromaPlane().begin());
  return frame.bytes;
}

// A negative vuOffset stands for the frame's own offset, so this helper can't pass a negative one
// on. The frame is changed in place.
void autoEnhance(Frame& frame, int32_t iso, int32_t actionScreen = 0, int32_t vuOffset = -1) {
  android::postproc_data_type info{
      iso, frame.width, frame.height, actionScreen, vuOffset < 0 ? frame.vuOffset() : vuOffset, 0};
  android::Fotoquel fotoquel;
  fotoquel.handleAutoEnhance(frame.data(), &info);
}

TEST(Denoise, RunsAboveTheIsoThresholdWithTheLevelAndQualityOfTheSettings) {
  // Each row pairs settings, where nullptr leaves a property unset, with the call and level
  // expected from them. The threshold itself doesn't count as above it: 800 with no setting and
  // 400 with "400" leave the frame alone, while 801 runs. Levels end up within 1 to 10, so "0"
  // gives 1 and "15" gives 10. Cut to 32 bits, "4294967297" would be level 1, but 10 is expected.
  const struct {
    int32_t iso;
    const char *threshold, *level, *chromaOnly;
    int32_t actionScreen;
    Process process;  // NULL: the frame stays as captured.
    uint32_t usedLevel;
  } cases[] = {
      {800, nullptr, nullptr, nullptr, 0, nullptr, 0},
      {801, nullptr, nullptr, nullptr, 0, qxnoisereduction_processImageChrominance, 5},
      {1, "abc", nullptr, nullptr, 0, qxnoisereduction_processImageChrominance, 5},
      {400, "400", nullptr, nullptr, 0, nullptr, 0},
      {801, nullptr, "0", nullptr, 0, qxnoisereduction_processImageChrominance, 1},
      {801, nullptr, "15", nullptr, 0, qxnoisereduction_processImageChrominance, 10},
      // A negative level reads as a large unsigned one, which the noise reduction takes for its strongest.
      {801, nullptr, "-1", "0", 0, qxnoisereduction_processImage, 10},
      {801, nullptr, "-7", nullptr, 1, qxnoisereduction_processViewfinderImageChrominance, 10},
      {801, nullptr, "8", "0", 0, qxnoisereduction_processImage, 8},
      {801, nullptr, "8", "2", 1, qxnoisereduction_processViewfinderImageChrominance, 8},
      {801, nullptr, nullptr, "0", 1, qxnoisereduction_processViewfinderImage, 5},
      // Numbers beyond an int saturate: a huge threshold is above every ISO value, a huge level the strongest, and a
      // huge chroma-only switch is on.
      {100, "2147483648", nullptr, nullptr, 0, nullptr, 0},
      {INT32_MAX, "99999999999999999999", nullptr, nullptr, 0, nullptr, 0},
      {INT32_MIN + 1, "-99999999999999999999", nullptr, nullptr, 0, qxnoisereduction_processImageChrominance, 5},
      {801, nullptr, "4294967297", "0", 0, qxnoisereduction_processImage, 10},
      {801, nullptr, "-4294967295", "0", 0, qxnoisereduction_processImage, 10},
      {801, nullptr, nullptr, "4294967296", 0, qxnoisereduction_processImageChrominance, 5},
  };
  const Frame captured = noisyFrame(256, 264, 48);
  for (const auto& [iso, threshold, level, chromaOnly, actionScreen, process, usedLevel] : cases) {
    ScopedProperty thresholdProperty("postprocess.iso_midband", threshold),
        levelProperty("postprocess.denoise_level", level), chromaProperty("persist.camera.pp.denoise", chromaOnly);
    Frame frame = captured;
    autoEnhance(frame, iso, actionScreen);
    const Bytes expected = process != nullptr ? denoisedDirectly(captured, process, usedLevel) : captured.bytes;
    EXPECT_EQ(frame.bytes, expected) << "ISO " << iso << " threshold " << (threshold ? threshold : "unset");
    // Rows that expect no denoise end here, because the checks below require a changed frame.
    if (process == nullptr) continue;
    // Without this, a noise reduction that did nothing would pass the comparison above.
    EXPECT_NE(expected, captured.bytes);
    // The gap between luma and chroma is no part of the frame.
    EXPECT_TRUE(std::equal(frame.bytes.begin() + 256 * 264, frame.bytes.begin() + frame.vuOffset(),
                           captured.bytes.begin() + 256 * 264));
    // The temporary copies live until the end of the full expression, so the planes taken from
    // them stay valid during the comparison.
    const bool lumaChanged = !std::ranges::equal(Frame(frame).lumaPlane(), Frame(captured).lumaPlane());
    EXPECT_EQ(lumaChanged, chromaOnly != nullptr && std::string(chromaOnly) == "0");
  }
}

TEST(Denoise, AFailureLeavesTheFrameAsCaptured) {
  const struct {
    int width, height;
    int32_t vuOffset;  // -1: behind the luma.
    bool nullBuffer;
  } cases[] = {{200, 1000, -1, false}, {1000, 200, -1, false}, {257, 256, -1, false},
               {256, 256, -5, false},  {256, 256, -1, true},   {256, 0, -1, false}};
  for (const auto& [width, height, vuOffset, nullBuffer] : cases) {
    // The frame's buffer holds at least what the request names.
    Frame frame = noisyFrame(std::max(width + width % 2, 2), std::max(height, 2));
    const Bytes captured = frame.bytes;
    // Counted after the test's own buffers exist. The second count is taken while pp is still
    // alive, so postProcess itself must have released its memory, not pp's destructor.
    const size_t liveBefore = heap.liveBlocks;
    // Only -1 is replaced by the real offset; -5 reaches the call as it is.
    android::postproc_data_type info{1600, width, height, 0, vuOffset == -1 ? frame.vuOffset() : vuOffset, 1};
    android::QVD_PP pp;
    pp.postProcess(nullBuffer ? nullptr : frame.data(), &info);
    EXPECT_EQ(frame.bytes, captured) << width << "x" << height;
    EXPECT_EQ(pp.session, nullptr);
    EXPECT_EQ(pp.image, nullptr);
    EXPECT_EQ(heap.liveBlocks, liveBefore);
  }
}

TEST(Denoise, AnAllocationThatFailsLeavesTheFrameAsCaptured) {
  const Frame captured = noisyFrame(256, 256);
  const Bytes expected = denoisedDirectly(captured, qxnoisereduction_processImageChrominance, 5);
  android::QVD_PP pp;
  // Fails the first allocation, then the second, and so on, until a run has fewer than nth. With
  // 12 allocations, rounds 1 to 12 must leave the frame as captured, and round 13 must give the
  // denoised frame and end the loop. The same pp serves all rounds, so anything a failure leaves
  // behind would show in a later one.
  for (size_t nth = 1;; ++nth) {
    Frame frame = captured;
    android::postproc_data_type info{1600, 256, 256, 0, frame.vuOffset(), 0};
    const size_t liveBefore = heap.liveBlocks;
    const bool injected = withFailingAllocation(nth, [&] { pp.postProcess(frame.data(), &info); });
    ASSERT_EQ(heap.liveBlocks, liveBefore) << "leak when allocation " << nth << " fails";
    ASSERT_EQ(frame.bytes, injected ? captured.bytes : expected) << "allocation " << nth;
    if (!injected) break;
  }
}

TEST(Denoise, AfterAFailedAllocationTheSameCallSucceeds) {
  const struct {
    int32_t actionScreen;
    const char* chromaOnly;
    Process process;
    int gap;
  } cases[] = {{0, nullptr, qxnoisereduction_processImageChrominance, 0},
               {0, "0", qxnoisereduction_processImage, 48},
               {1, "0", qxnoisereduction_processViewfinderImage, 0},
               {1, "1", qxnoisereduction_processViewfinderImageChrominance, 48}};
  for (const auto& [actionScreen, chromaOnly, process, gap] : cases) {
    ScopedProperty chromaProperty("persist.camera.pp.denoise", chromaOnly);
    const Frame captured = noisyFrame(256, 258, gap);
    const Bytes expected = denoisedDirectly(captured, process, 5);
    android::Fotoquel fotoquel;
    for (size_t nth = 1;; ++nth) {
      // Both copies are made before the count and outside the injected call, so their own
      // allocations neither fail nor look like leaks.
      Frame frame = captured, again = captured;
      android::postproc_data_type info{1600, 256, 258, actionScreen, frame.vuOffset(), 0};
      const size_t liveBefore = heap.liveBlocks;
      const bool injected = withFailingAllocation(nth, [&] { fotoquel.handleAutoEnhance(frame.data(), &info); });
      ASSERT_EQ(heap.liveBlocks, liveBefore) << "leak when allocation " << nth << " fails";
      ASSERT_EQ(frame.bytes, injected ? captured.bytes : expected) << "allocation " << nth << ", case " << gap;
      if (!injected) break;
      // The retry uses the same object that has just failed, with no injection, and must give the
      // full result.
      fotoquel.handleAutoEnhance(again.data(), &info);
      ASSERT_EQ(again.bytes, expected) << "the call after allocation " << nth << " failed, case " << gap;
    }
  }
}

TEST(LightBoost, AppliesThreeEffectsOfOneUndoStepEach) {
  Picture picture = scene(64, 48);
  const QXBITMAP view = picture.view(UTIL_COLORMODE_ARGB8888);
  android::QVD_PP pp;
  EXPECT_EQ(pp.qvd_LightBoost(0), ZOLERR_BAD_ARGUMENT) << "without a session";
  ASSERT_OK(orba_newSessionWithBitmap(&view, &pp.session));
  ASSERT_OK(pp.qvd_LightBoost(0));

  Picture boosted{64, 48};
  const QXBITMAP target = boosted.view(UTIL_COLORMODE_ARGB8888);
  ASSERT_OK(orba_renderToBitmap(pp.session, &target, ORBA_OUTPUT_FIT));
  const auto sum = [](const Picture& p) { return std::accumulate(p.bytes.begin(), p.bytes.end(), int64_t{0}); };
  // At least five percent brighter: a sum of 2000000 must rise above 2100000. The multiplication
  // comes first, since 21 / 20 alone is 1 in integers.
  EXPECT_GT(sum(boosted), sum(picture) * 21 / 20);
  for (int step = 0; step < 3; ++step) {
    // Starts at the value that fails the check, so a call that writes nothing is noticed. The
    // check after the loop starts at 1 for the same reason.
    int canUndo = 0;
    EXPECT_OK(orba_canUndo(pp.session, &canUndo));
    EXPECT_EQ(canUndo, 1) << step;
    EXPECT_OK(orba_undo(pp.session));
  }
  int canUndo = 1;
  EXPECT_OK(orba_canUndo(pp.session, &canUndo));
  EXPECT_EQ(canUndo, 0);
}

}  // namespace
}  // namespace fotoquel::test
