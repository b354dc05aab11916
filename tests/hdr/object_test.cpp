// The fusion object's options and tables, sessions as sources, and what failures leave behind.
#include "hdr/merge/merge.h"
#include "tests/hdr/hdr_rig.h"
#include "tests/session/session_rig.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

/// Three textured exposures of one scene, in camera frames.
struct Exposures {
  // The frames share one crop of the scene, so nothing is lost to shifts and a full render has the
  // frames' own size. Luma is scaled by 0.5, 1, 1.875 and 1.17 in turn; the four factors limit
  // count to 4.
  explicit Exposures(int width = 96, int height = 64, int count = 3) {
    const Picture picture = scene(width, height, 5);
    const int factors[] = {128, 256, 480, 300};
    for (int i = 0; i < count; ++i) {
      frames.push_back(std::make_unique<Frame>(width, height, UTIL_COLORMODE_YVU420SP));
      fillFromPicture(*frames.back(), picture);
      expose(*frames.back(), factors[i]);
    }
  }

  OwnedHdr fusion() {
    OwnedHdr hdr;
    EXPECT_OK(qxhdr2_create(hdr.receive()));
    for (auto& frame : frames) EXPECT_OK(qxhdr2_addLDRImage(hdr.get(), frame->image()));
    return hdr;
  }

  std::vector<std::unique_ptr<Frame>> frames;
};

TEST(Hdr, ChecksItsOptions) {
  OwnedHdr hdr;
  ASSERT_OK(qxhdr2_create(hdr.receive()));
  // Zero is taken as well, as the calls below show, so a blur is either 0 or a power of two up to
  // 128.
  for (uint32_t blur = 1; blur <= 128; blur *= 2) EXPECT_OK(qxhdr2_setOptions(hdr.get(), 0, 0, 0, blur, 0));
  struct Case {
    uint32_t blendMode, matched, strength, blur, threshold;
  };
  // Each case breaks one limit and leaves the other options at 0. A blur of 96 is within the range
  // but no power of two; 256 is a power of two but too large.
  for (const Case& c : {Case{3, 0, 0, 0, 0}, Case{0, 2, 0, 0, 0}, Case{0, 0, 101, 0, 0}, Case{0, 0, 0, 96, 0},
                        Case{0, 0, 0, 256, 0}, Case{0, 0, 0, 0, 256}}) {
    EXPECT_EQ(qxhdr2_setOptions(hdr.get(), c.blendMode, c.matched, c.strength, c.blur, c.threshold),
              ZOLERR_BAD_ARGUMENT);
  }
  // The upper limits of the blend mode, matching, strength and threshold are accepted together.
  EXPECT_OK(qxhdr2_setOptions(hdr.get(), 2, 1, 100, 0, 255));
  EXPECT_OK(qxhdr2_setExtendedOptions(hdr.get(), 9, QXHDR2_LIGHT_UNLINEAR));
  // Levels run from 1 to 9, so 0 and 10 fall just outside; the last pair has good levels and fails
  // by its model alone.
  for (const auto& [levels, model] : {std::pair{0u, 0u}, std::pair{10u, 0u}, std::pair{5u, 2u}}) {
    EXPECT_EQ(qxhdr2_setExtendedOptions(hdr.get(), levels, model), ZOLERR_BAD_ARGUMENT);
  }
  EXPECT_EQ(qxhdr2_setOptions(nullptr, 0, 0, 0, 0, 0), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(qxhdr2_create(nullptr), ZOLERR_BAD_ARGUMENT);
  qxhdr2_destroy(nullptr);
}

TEST(Hdr, NeedsTwoExposuresAndTakesThreeWithItsContext) {
  Exposures four(96, 64, 4);
  Frame out(96, 64);
  {
    OwnedHdr one;
    ASSERT_OK(qxhdr2_create(one.receive()));
    ASSERT_OK(qxhdr2_addLDRImage(one.get(), four.frames[0]->image()));
    EXPECT_EQ(qxhdr2_renderToImage(one.get(), out.image()), ZOLERR_WRONG_STATE);
  }
  // Adding a fourth exposure succeeds; it is the renders that refuse it.
  OwnedHdr hdr = four.fusion();
  // The three-exposure tables know three exposures.
  UTIL_SIZE size{};
  ASSERT_OK(qxhdr2_getRenderSize(hdr.get(), &size));
  // The image has exactly the render size, so that the number of exposures is the only reason left
  // for the refusal.
  Frame fitting(size.width, size.height);
  EXPECT_EQ(qxhdr2_renderToImage(hdr.get(), fitting.image()), ZOLERR_NOT_SUPPORTED);
  EXPECT_EQ(qxhdr2_generatePreview(hdr.get(), out.image()), ZOLERR_NOT_SUPPORTED);

  // Without a context, any number is fused by weight alone.
  OwnedMerge merge;
  ASSERT_OK(qximagemerge_create(merge.receive(), &hdr2interface_linear));
  for (auto& frame : four.frames) ASSERT_OK(qximagemerge_addImage(merge.get(), frame->image()));
  EXPECT_OK(qximagemerge_generatePreview(merge.get(), out.image()));
}

// A render refused for want of exposures, or one of two that fails, leaves the object as it was: the three exposures
// added afterwards fuse as in a fresh object, with their ghost masks.
TEST(Hdr, AFailedRenderLeavesTheWeightingOfTheNext) {
  Exposures exposures;
  // Asks the object for its size first, because a full render takes no other, and returns the raw
  // bytes for an exact comparison.
  const auto fullRender = [](QXHDR2* hdr) {
    UTIL_SIZE size{};
    EXPECT_OK(qxhdr2_getRenderSize(hdr, &size));
    Frame out(size.width, size.height, UTIL_COLORMODE_YVU420SP);
    EXPECT_OK(qxhdr2_renderToImage(hdr, out.image()));
    return out.bytes();
  };
  OwnedHdr fresh = exposures.fusion();
  const Bytes expected = fullRender(fresh.get());
  // The frames are 96 x 64, so a width of 96 fits and 98 is refused for its size.
  const auto full = [](int width) {
    return [=](QXHDR2* hdr) {
      Frame out(width, 64, UTIL_COLORMODE_YVU420SP);
      return qxhdr2_renderToImage(hdr, out.image());
    };
  };
  // 8 x 8 is under the least size of 16, so this preview fails even when there are enough
  // exposures.
  const auto preview = [](QXHDR2* hdr) {
    Frame out(8, 8);
    return qxhdr2_generatePreview(hdr, out.image());
  };
  const auto stream = [](QXHDR2* hdr) {
    Output jpeg;
    return qxhdr2_renderToStream(hdr, jpeg.stream());
  };
  // With one exposure the 8 x 8 preview reports the wrong state, with two the bad size: the number
  // of exposures is judged before the image.
  const struct {
    uint32_t exposuresBefore;
    std::function<ZOLERROR(QXHDR2*)> render;
    ZOLERROR result;
  } cases[] = {{0, full(96), ZOLERR_WRONG_STATE}, {1, full(96), ZOLERR_WRONG_STATE}, {1, preview, ZOLERR_WRONG_STATE},
               {1, stream, ZOLERR_WRONG_STATE},   {2, full(98), ZOLERR_BAD_SIZE},    {2, preview, ZOLERR_BAD_SIZE}};
  for (const auto& [exposuresBefore, render, result] : cases) {
    SCOPED_TRACE(testing::Message() << "after " << exposuresBefore << " exposures, " << result);
    OwnedHdr hdr;
    ASSERT_OK(qxhdr2_create(hdr.receive()));
    for (uint32_t i = 0; i < 3; ++i) {
      // Renders just before the exposure with this index is added, so that exactly exposuresBefore
      // are in. The loop then adds the rest, and each case ends with the same three as the fresh
      // object.
      if (i == exposuresBefore) {
        EXPECT_EQ(render(hdr.get()), result);
      }
      ASSERT_OK(qxhdr2_addLDRImage(hdr.get(), exposures.frames[i]->image()));
    }
    EXPECT_EQ(fullRender(hdr.get()), expected);
  }
}

TEST(Hdr, EveryTableAndRenderFuses) {
  Exposures exposures(128, 96);
  for (const uint32_t model : {0u, 1u}) {
    SCOPED_TRACE(model);
    OwnedHdr hdr = exposures.fusion();
    ASSERT_OK(qxhdr2_setExtendedOptions(hdr.get(), 3, model));
    Frame preview(64, 48, UTIL_COLORMODE_YUV420SP);
    EXPECT_OK(qxhdr2_generatePreview(hdr.get(), preview.image()));
    Output jpeg;
    ASSERT_OK(qxhdr2_renderToStream(hdr.get(), jpeg.stream()));
    const Bytes bytes = jpeg.bytes();
    // Guards the two reads below, which look for the marker that starts every JPEG, FF D8.
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    // The JPEG decodes to the full render.
    Editor editor(bytes);
    // Only the size is compared, since JPEG compression does not keep the pixels exactly.
    UTIL_SIZE size{};
    ASSERT_OK(qxhdr2_getRenderSize(hdr.get(), &size));
    EXPECT_EQ(currentSize(editor), size);
  }
  // This table is handed to a merge object directly, while the two above were chosen by model
  // number.
  OwnedMerge merge;
  ASSERT_OK(qximagemerge_create(merge.receive(), &hdr2ghostinterface));
  for (auto& frame : exposures.frames) ASSERT_OK(qximagemerge_addImage(merge.get(), frame->image()));
  Frame out(128, 96);
  EXPECT_OK(qximagemerge_renderToImage(merge.get(), out.image()));
}

TEST(Hdr, TakesTheCurrentPictureOfSessions) {
  // 101 x 75 pictures, cropped to 81 x 61 by their owners, give copies of 80 x 60.
  std::vector<std::unique_ptr<Editor>> editors;
  OwnedHdr hdr;
  ASSERT_OK(qxhdr2_create(hdr.receive()));
  const Picture picture = scene(101, 75, 9);
  for (const int factor : {140, 256, 450}) {
    Picture exposed = picture;
    for (uint8_t& byte : exposed.bytes) byte = clampToByte(byte * factor / 256);
    editors.push_back(std::make_unique<Editor>(exposed));
    ASSERT_OK(orba_doCrop(*editors.back(), {10, 7, 81, 61}));
    ASSERT_OK(qxhdr2_addLDRSession(hdr.get(), *editors.back()));
    // The session still shows its own odd size and can still undo the owner's crop, so evening the
    // copy to 80 x 60 has not touched it.
    EXPECT_EQ(currentSize(*editors.back()), (UTIL_SIZE{81, 61}));
    int canUndo = 0;
    ASSERT_OK(orba_canUndo(*editors.back(), &canUndo));
    EXPECT_EQ(canUndo, 1);
  }
  // A session counts once, like an image: adding it again is refused, and the size below still
  // comes from the three.
  EXPECT_EQ(qxhdr2_addLDRSession(hdr.get(), *editors[0]), ZOLERR_BAD_ARGUMENT);
  UTIL_SIZE size{};
  ASSERT_OK(qxhdr2_getRenderSize(hdr.get(), &size));
  EXPECT_EQ(size, (UTIL_SIZE{80, 60}));
}

TEST(Hdr, FailuresLeaveSessionsAsTheyWere) {
  Picture picture = scene(96, 64, 11);
  const QXBITMAP view = picture.view(UTIL_COLORMODE_ARGB8888);
  failEachAllocation([&] {
    OwnedSession editor;
    // A failure while setting up is returned at once; there is no source yet whose session could
    // have been changed.
    ZOL_TRY(orba_newSessionWithBitmap(&view, editor.receive()));
    OwnedMerge merge;
    ZOL_TRY(qximagemerge_create(merge.receive(), &hdr2interface_linear));
    // The result is kept instead of returned, so that the session is checked after a failure as
    // well as after a success.
    const ZOLERROR result = qximagemerge_addSession(merge.get(), editor.get());
    // Starts at the wrong answer, so that a call which wrote nothing would not pass.
    int canUndo = 1;
    EXPECT_OK(orba_canUndo(editor.get(), &canUndo));
    EXPECT_EQ(canUndo, 0);
    return result;
  });
}

// A render that fails halfway leaves no crop on the sources' sessions, so that the next one is right.
TEST(Hdr, RetriedRendersEqualFreshOnes) {
  Exposures exposures;
  const auto render = [&](QXIMAGEMERGE* merge, Frame& out, bool full) {
    return full ? qximagemerge_renderToImage(merge, out.image()) : qximagemerge_generatePreview(merge, out.image());
  };
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full);
    const int width = full ? 96 : 48;
    const int height = full ? 64 : 32;
    Frame fresh(width, height);
    Frame retried(width, height);
    // One merge makes both the fresh picture and all the retries, so anything a failed render left
    // behind would reach the next one.
    OwnedMerge merge;
    ASSERT_OK(qximagemerge_create(merge.receive(), &hdr2interface_3im_linear));
    for (auto& frame : exposures.frames) ASSERT_OK(qximagemerge_addImage(merge.get(), frame->image()));
    ASSERT_OK(render(merge.get(), fresh, full));
    // Lets the first allocation of a render fail, then the second, and so on. With 500 allocations
    // made so far and nth at 3, number 503 fails. Once a render needs fewer than nth allocations,
    // nothing is injected and the loop ends with a whole picture.
    for (size_t nth = 1;; ++nth) {
      heap.failAt = heap.allocations + nth;
      const ZOLERROR result = render(merge.get(), retried, full);
      // Has to be read before failAt returns to 0, as any count would reach 0. The reset in turn
      // comes before the checks, so that their own allocations do not fail.
      const bool injected = heap.allocations >= heap.failAt;
      heap.failAt = 0;
      if (!injected) {
        ASSERT_OK(result);
        break;
      }
      // Every injected failure must be reported; a render that swallowed one and returned a poorer
      // picture would stop here.
      ASSERT_EQ(result, ZOLERR_NO_MEMORY) << nth;
      for (const MergeSource& source : merge->added()) {
        int canUndo = 1;
        ASSERT_OK(orba_canUndo(source.session.get(), &canUndo));
        ASSERT_EQ(canUndo, 0) << nth;
      }
    }
    // The last pass was the only one without a failure, so retried holds a picture made after all
    // the failed attempts.
    EXPECT_EQ(retried.bytes(), fresh.bytes());
  }
}

}  // namespace
}  // namespace fotoquel::test
