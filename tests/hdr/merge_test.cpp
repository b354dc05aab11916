// The merge object: its sources, registration, valid area, sizes and renders.
#include "hdr/merge/merge.h"
#include "tests/hdr/hdr_rig.h"
#include "tests/session/session_rig.h"

namespace fotoquel::test {
namespace {

/// Exposures of one textured scene, each a crop of it at its own offset: a source cropped at (4, -2) from the first
/// one's corner shows at (u, v) what the first shows at (u + 4, v - 2).
struct ShiftedBracket {
  ShiftedBracket(int width, int height, std::initializer_list<UTIL_POINT> offsets,
                 UTIL_COLORMODE mode = UTIL_COLORMODE_YVU420SP) {
    // The scene reaches 16 pixels past the frame on every side, so offsets may run from -16 to 16;
    // a larger one would read outside the picture.
    constexpr int kMargin = 16;
    const Picture picture = scene(width + 2 * kMargin, height + 2 * kMargin, 7);
    // Factors in 1/256, taken in the order of the offsets: 150 darkens luma to about 0.59 of
    // itself, 256 keeps it, 420 brightens it to 1.64. Eleven factors allow at most eleven offsets.
    const int exposures[] = {150, 256, 420, 200, 300, 350, 100, 180, 220, 280, 320};
    int i = 0;
    for (const UTIL_POINT& offset : offsets) {
      frames.push_back(std::make_unique<Frame>(width, height, mode));
      fillFromPicture(*frames.back(), picture, kMargin + offset.x, kMargin + offset.y);
      expose(*frames.back(), exposures[i++]);
    }
  }

  // Adds the frames in the order of the offsets, so that the tests can look up sources[i] by its
  // offset. The checks are EXPECT because ASSERT cannot leave a function that returns a value.
  OwnedMerge merge(const QXIMAGEMERGE_WELLNESSIF& table = hdr2interface_3im_linear) {
    OwnedMerge made;
    EXPECT_OK(qximagemerge_create(made.receive(), &table));
    for (auto& frame : frames) EXPECT_OK(qximagemerge_addImage(made.get(), frame->image()));
    return made;
  }

  // Held by pointer because a Frame cannot be copied and its image points at its own buffer; the
  // addresses stay good while the vector grows.
  std::vector<std::unique_ptr<Frame>> frames;
};

UTIL_SIZE renderSize(QXIMAGEMERGE* merge) {
  UTIL_SIZE size{};
  EXPECT_OK(qximagemerge_getRenderSize(merge, &size));
  return size;
}

// The shared area starts at the largest offsets, x 4 and y 5, and ends at the smallest ends, 640 -
// 3 = 637 and 480 - 2 = 478, hence 633 x 473. Height limits the crop: 473 * 640 / 480 gives 630
// whole columns, and 473 rows are evened to 472.
TEST(Merge, ValidAreaIsCroppedToTheFirstSourcesAspect) {
  // Offsets (4, -2) and (-3, 5) leave (4, 5, 633, 473), which 640 : 480 crops to (5, 5, 630, 472).
  ShiftedBracket bracket(640, 480, {{0, 0}, {4, -2}, {-3, 5}});
  OwnedMerge merge = bracket.merge();
  const UTIL_SIZE size = renderSize(merge.get());
  EXPECT_EQ(size.width, 630);
  EXPECT_EQ(size.height, 472);
  EXPECT_EQ(merge->sources[1].dx, 4);
  EXPECT_EQ(merge->sources[1].dy, -2);
  EXPECT_EQ(merge->sources[2].dx, -3);
  EXPECT_EQ(merge->sources[2].dy, 5);

  struct Case {
    int width, height;
    ZOLERROR result;
  };
  // Of these only the exact render size passes: 628 x 471 is refused although it is 4 : 3 and
  // would fit inside. The good size comes last, so it also shows that the refusals leave the merge
  // able to render.
  for (const Case& c : {Case{632, 472, ZOLERR_BAD_SIZE}, Case{630, 474, ZOLERR_BAD_SIZE}, Case{14, 16, ZOLERR_BAD_SIZE},
                        Case{628, 471, ZOLERR_BAD_SIZE}, Case{630, 472, ZOLERR_OK}}) {
    Frame out(c.width, c.height, UTIL_COLORMODE_YUV420P);
    EXPECT_EQ(qximagemerge_renderToImage(merge.get(), out.image()), c.result) << c.width << "x" << c.height;
  }
}

TEST(Merge, FindsShiftsOfWidePictures) {
  // An eighth of the width would search further than the height allows.
  ShiftedBracket bracket(2048, 100, {{0, 0}, {6, -3}});
  OwnedMerge merge = bracket.merge(hdr2interface_linear);
  const UTIL_SIZE size = renderSize(merge.get());
  EXPECT_EQ(merge->sources[1].dx, 6);
  EXPECT_EQ(merge->sources[1].dy, -3);
  // (6, 0, 2042, 97) cropped to 2048 : 100.
  EXPECT_EQ(size.width, 1986);
  // The 97 shared rows allow 97 * 2048 / 100 = 1986 whole columns, and are themselves evened down
  // to 96.
  EXPECT_EQ(size.height, 96);
  // A preview need not have the render's exact aspect: 512 / 24 is 21.3, while 1986 / 96 is 20.7.
  Frame preview(512, 24);
  EXPECT_OK(qximagemerge_generatePreview(merge.get(), preview.image()));
}

TEST(Merge, RefusesSourcesItCannotTake) {
  Frame first(64, 48);
  Frame other(66, 48);
  Frame odd(101, 100);
  Frame argb(64, 48, UTIL_COLORMODE_ARGB8888);
  OwnedMerge merge;
  ASSERT_OK(qximagemerge_create(merge.receive(), &hdr2interface_linear));
  // Both are refused by an empty merge, so the rules on colour mode and odd sizes do not wait for
  // a first source to compare with.
  EXPECT_EQ(qximagemerge_addImage(merge.get(), argb.image()), ZOLERR_STEP_COLORMODE);
  EXPECT_EQ(qximagemerge_addImage(merge.get(), odd.image()), ZOLERR_BAD_SIZE);
  EXPECT_OK(qximagemerge_addImage(merge.get(), first.image()));
  EXPECT_EQ(qximagemerge_addImage(merge.get(), first.image()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(qximagemerge_addImage(merge.get(), other.image()), ZOLERR_BAD_SIZE);
  // Five calls with one success: a refused image is not counted. One source alone has no render
  // size yet.
  EXPECT_EQ(qximagemerge_getNrOfSource(merge.get()), 1u);
  UTIL_SIZE size{};
  EXPECT_EQ(qximagemerge_getRenderSize(merge.get(), &size), ZOLERR_WRONG_STATE);

  // Ten sources at most: the fusion keeps fixed arrays of ten.
  std::vector<std::unique_ptr<Frame>> more;
  // Starts at 1 because the first frame already counts; nine more fill the ten places.
  for (int i = 1; i < 10; ++i) {
    more.push_back(std::make_unique<Frame>(64, 48));
    EXPECT_OK(qximagemerge_addImage(merge.get(), more.back()->image()));
  }
  Frame eleventh(64, 48);
  EXPECT_EQ(qximagemerge_addImage(merge.get(), eleventh.image()), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(qximagemerge_getNrOfSource(merge.get()), 10u);
  // A null merge answers 3, as a merge of three sources does, so a caller has to rule out null
  // before using the count.
  EXPECT_EQ(qximagemerge_getNrOfSource(nullptr), 3u);

  // With all its entries null the table has no weight function, and neither the setter nor
  // creation takes it.
  QXIMAGEMERGE_WELLNESSIF noWellness{};
  EXPECT_EQ(qximagemerge_setWellnessIF(merge.get(), &noWellness), ZOLERR_FAILED);
  QXIMAGEMERGE* none = nullptr;
  EXPECT_EQ(qximagemerge_create(&none, &noWellness), ZOLERR_FAILED);
}

TEST(Merge, RefusesSizesUnder16) {
  // Sources of 14 x 14 can be added; it is the preview that refuses them, even into an image that
  // is itself large enough.
  ShiftedBracket small(14, 14, {{0, 0}, {0, 0}});
  OwnedMerge tiny = small.merge(hdr2interface_linear);
  Frame preview(16, 16);
  EXPECT_EQ(qximagemerge_generatePreview(tiny.get(), preview.image()), ZOLERR_BAD_SIZE);

  ShiftedBracket bracket(64, 48, {{0, 0}, {1, 1}});
  OwnedMerge merge = bracket.merge(hdr2interface_linear);
  Frame narrow(14, 16);
  Frame argb(15, 16, UTIL_COLORMODE_ARGB8888);
  Frame enough(16, 16);
  EXPECT_EQ(qximagemerge_generatePreview(merge.get(), narrow.image()), ZOLERR_BAD_SIZE);
  EXPECT_EQ(qximagemerge_generatePreview(merge.get(), argb.image()), ZOLERR_BAD_SIZE);
  EXPECT_OK(qximagemerge_generatePreview(merge.get(), enough.image()));
  // No columns at all is a bad argument, not just a size that is too small.
  Frame empty(0, 16);
  EXPECT_EQ(qximagemerge_generatePreview(merge.get(), empty.image()), ZOLERR_BAD_ARGUMENT);
}

TEST(Merge, SourcesThatShareNoAreaGiveNoPicture) {
  ShiftedBracket bracket(64, 48, {{0, 0}, {0, 0}});
  OwnedMerge merge = bracket.merge(hdr2interface_linear);
  MergeSource& second = merge->sources[1];
  // Marked as registered by hand, so that the search does not replace dx. Moved by 64, the second
  // source covers columns 64 to 127 and misses the first one's 0 to 63.
  second.registered = true;
  second.dx = 64;
  UTIL_SIZE size{};
  EXPECT_EQ(qximagemerge_getRenderSize(merge.get(), &size), ZOLERR_BAD_SIZE);
}

TEST(Merge, WritesOnlyIntoImagesThatHoldThePicture) {
  ShiftedBracket bracket(64, 48, {{0, 0}, {0, 0}, {0, 0}});
  OwnedMerge merge = bracket.merge();
  Frame out(64, 48, UTIL_COLORMODE_YVU420SP);
  // 3072 bytes hold the luma alone, while the whole 4:2:0 picture takes 4608. Only the stated size
  // shrinks, not the memory behind it.
  out.image()->buffer->size = 64 * 48;
  EXPECT_EQ(qximagemerge_generatePreview(merge.get(), out.image()), ZOLERR_BAD_ARGUMENT);
}

TEST(Merge, PreviewGoesStraightIntoCameraFramesAndIsFittedIntoOthers) {
  // Flat colour, so that each layout's bytes can be foretold: Y 127 at the three exposures' weights.
  constexpr uint8_t kU = 100;
  constexpr uint8_t kV = 160;
  std::vector<std::unique_ptr<Frame>> frames;
  OwnedHdr hdr;
  ASSERT_OK(qxhdr2_create(hdr.receive()));
  for (const uint8_t luma : {60, 128, 200}) {
    frames.push_back(std::make_unique<Frame>(1024, 768));
    // The three differ in luma only, so their chroma blends back to the same values whatever the
    // weights.
    frames.back()->fillFlat(luma, kU, kV);
    ASSERT_OK(qxhdr2_addLDRImage(hdr.get(), frames.back()->image()));
  }
  Frame camera(512, 384, UTIL_COLORMODE_YVU420SP);
  ASSERT_OK(qxhdr2_generatePreview(hdr.get(), camera.image()));
  const int luma = camera.y(0, 0);
  EXPECT_EQ(luma, 127);
  for (int y = 0; y < 384 / 2; ++y) {
    for (int x = 0; x < 512 / 2; ++x) {
      // V first, then U.
      ASSERT_EQ(camera.bytes()[512 * 384 + y * 512 + 2 * x], kV);
      ASSERT_EQ(camera.bytes()[512 * 384 + y * 512 + 2 * x + 1], kU);
    }
  }
  // Fitted into another image, the preview is what the camera frame itself renders to.
  OwnedSession session;
  ASSERT_OK(orba_newSessionWithRaw(camera.image(), session.receive()));
  const Picture expected = pixelsOf(session.get());
  ASSERT_EQ(expected.width, 512);
  const auto rgb = [&](int channel) { return expected.at(256, 200, 1 + channel); };
  for (const int width : {512, 513}) {
    SCOPED_TRACE(width);
    Picture picture{width, 384};
    ImageOver target(picture, UTIL_COLORMODE_ARGB8888);
    ASSERT_OK(qxhdr2_generatePreview(hdr.get(), &target.image));
    // At 384 rows a 4 : 3 picture fills 512 columns, so a width of 513 leaves one spare. The
    // outermost columns are therefore skipped: x runs from 1 to 494.
    for (int x = 1; x < 511; x += 17) {
      for (int channel = 0; channel < 3; ++channel) ASSERT_EQ(picture.at(x, 200, 1 + channel), rgb(channel)) << x;
    }
  }
}

/// Weights from the chroma of the views, as a table of the caller's may take them.
ZOLERROR chromaWellness(void*, const QXIMAGEMERGE_VIEW* view, uint32_t, QXBITMAP* weight) {
  // The chroma planes are half the view's size, hence x / 2 and y / 2 below. U and V count
  // differently, so swapped planes would change the weights: 100 and 160 give 140, the other way
  // round 120.
  const Plane<const uint8_t> u = planeOf(*view, 1), v = planeOf(*view, 2);
  const Plane<uint8_t> out = planeOf(*weight);
  for (int y = 0; y < view->height; ++y) {
    for (int x = 0; x < view->width; ++x)
      out.at(x, y) = static_cast<uint8_t>((u.at(x / 2, y / 2) + 2 * v.at(x / 2, y / 2)) / 3);
  }
  return ZOLERR_OK;
}

constexpr QXIMAGEMERGE_WELLNESSIF kChromaTable{chromaWellness, nullptr, nullptr, nullptr, nullptr};

// Semi-planar sources are read in place and a semi-planar picture is written directly, but a table that is not the
// library's own still sees planar chroma: every layout of sources and result gives the picture of planar ones.
TEST(Merge, FusesEveryLayoutAlikeAndShowsTablesPlanarChroma) {
  constexpr UTIL_COLORMODE kModes[] = {UTIL_COLORMODE_YUV420P, UTIL_COLORMODE_YUV420SP, UTIL_COLORMODE_YVU420SP};
  const std::initializer_list<UTIL_POINT> offsets{{0, 0}, {3, -2}, {-4, 5}};
  for (const QXIMAGEMERGE_WELLNESSIF* table : {&hdr2interface_3im_linear, &kChromaTable}) {
    // The offsets leave a shared area of 91 x 63 at (3, 5), so every source is read from a
    // different corner, with odd offsets among them.
    ShiftedBracket planar(98, 70, offsets, UTIL_COLORMODE_YUV420P);
    OwnedMerge reference = planar.merge(*table);
    // One size serves all the layouts; a merge that registered its sources differently would
    // refuse it.
    const UTIL_SIZE size = renderSize(reference.get());
    Frame expected(size.width, size.height);
    ASSERT_OK(qximagemerge_renderToImage(reference.get(), expected.image()));
    for (const UTIL_COLORMODE sources : kModes) {
      for (const UTIL_COLORMODE result : kModes) {
        SCOPED_TRACE(testing::Message() << (table == &kChromaTable ? "chroma weights, " : "") << "sources " << sources
                                        << ", result " << result);
        ShiftedBracket bracket(98, 70, offsets, sources);
        OwnedMerge merge = bracket.merge(*table);
        Frame fused(size.width, size.height, result);
        ASSERT_OK(qximagemerge_renderToImage(merge.get(), fused.image()));
        // Chroma is compared through u() and v(), which hide the byte order of each layout; the
        // raw bytes would differ between layouts even for equal pictures.
        ASSERT_TRUE(std::ranges::equal(fused.luma(), expected.luma()));
        for (int y = 0; y < size.height / 2; ++y) {
          for (int x = 0; x < size.width / 2; ++x) {
            ASSERT_EQ(fused.u(x, y), expected.u(x, y)) << x << ", " << y;
            ASSERT_EQ(fused.v(x, y), expected.v(x, y)) << x << ", " << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
