#include <array>
#include <cmath>
#include <functional>
#include <semaphore>
#include <thread>

#include "fotoquel/analysis/hdr_pyramid.h"
#include "fotoquel/camera/hdr_capture.h"
#include "fotoquel/camera/tone.h"
#include "fotoquel/session/images.h"
#include "tests/camera/camera_rig.h"
#include "tests/hdr/label_model.h"
#include "tests/support/check.h"
#include "tests/support/heap.h"
#include "tests/support/roads.h"

namespace fotoquel::test {
namespace {

constexpr int kWidth = 320, kHeight = 240, kMargin = 24;

/// One exposure, `stops` from the middle, of a scene whose brightest parts burn out in the middle exposure, seen
/// (dx, dy) pixels off.
Frame exposure(int stops, int dx, int dy, int gap = 0, int width = kWidth, int height = kHeight, uint32_t seed = 1) {
  const Picture scenery = scene(width + 2 * kMargin, height + 2 * kMargin, seed);
  Picture shot{width, height};
  const double gain = std::pow(2.0, stops);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      shot.at(x, y, 0) = 255;
      for (int c = 1; c < 4; ++c) {
        const double radiance = 3.0 * std::pow(scenery.at(x + kMargin + dx, y + kMargin + dy, c) / 255.0, 2.2);
        shot.at(x, y, c) = static_cast<uint8_t>(std::lround(255 * std::pow(std::min(1.0, radiance * gain), 1 / 2.2)));
      }
    }
  }
  return frameOf(shot, gap);
}

struct Bracket {
  Frame frames[3];
};

Bracket shakenBracket(int gap = 0) {
  return {{exposure(-2, 0, 0, gap), exposure(0, 3, -2, gap), exposure(2, -4, 5, gap)}};
}

/// What the camera service gets back from a capture.
struct Result {
  Bytes postview;
  Bytes picture;
  int32_t outWidth = -1, outHeight = -1;
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& result, std::ostream* out) { *out << result.outWidth << "x" << result.outHeight; }

constexpr int kPostviewWidth = 80, kPostviewHeight = 60;

void addExposures(android::Fotoquel& fotoquel, Bracket& bracket) {
  for (Frame& frame : bracket.frames) {
    android::hdr_data_type request{.mode = android::HDR_MODE_ADD_EXPOSURE,
                                   .pictureWidth = frame.width,
                                   .pictureHeight = frame.height,
                                   .vuOffset = frame.vuOffset()};
    fotoquel.handleHDRPicture(frame.data(), &request);
  }
}

Result finishCapture(android::Fotoquel& fotoquel, int width, int height, int postviewWidth = kPostviewWidth,
                     int postviewHeight = kPostviewHeight) {
  Result result{Bytes(postviewWidth * postviewHeight * 3 / 2), Bytes(width * height * 3 / 2)};
  android::hdr_data_type request{.mode = android::HDR_MODE_POSTVIEW,
                                 .outWidth = -1,
                                 .outHeight = -1,
                                 .postviewWidth = postviewWidth,
                                 .postviewHeight = postviewHeight,
                                 .pictureWidth = width,
                                 .pictureHeight = height};
  fotoquel.handleHDRPicture(result.postview.data(), &request);
  request.mode = android::HDR_MODE_FULL_PICTURE;
  fotoquel.handleHDRPicture(result.picture.data(), &request);
  result.outWidth = request.outWidth, result.outHeight = request.outHeight;
  return result;
}

Result capture(android::Fotoquel& fotoquel, Bracket bracket) {
  addExposures(fotoquel, bracket);
  return finishCapture(fotoquel, bracket.frames[0].width, bracket.frames[0].height);
}

void expectNoCapture() {
  for (ZOLIMAGE* image : qvdHDRSrcImage) EXPECT_EQ(image, nullptr);
  EXPECT_EQ(pHdrObject, nullptr);
  EXPECT_EQ(qvdHDRPostviewImage, nullptr);
  EXPECT_EQ(qvdOutputImage, nullptr);
}

/// An image of the camera's layout over a frame's bytes.
struct FrameImage {
  explicit FrameImage(Frame& frame)
      : buffer{static_cast<uint32_t>(frame.bytes.size()), frame.data()},
        image{&buffer, frame.width, frame.height, static_cast<uint32_t>(frame.width * 3 / 2), UTIL_COLORMODE_YVU420SP} {
  }
  UTIL_BUFFER buffer;
  ZOLIMAGE image;
};

/// The same capture through the fusion object itself, and the contrast stretch after each render.
Result fusedDirectly(Bracket bracket) {
  Owned<QXHDR2, qxhdr2_destroy> hdr;
  EXPECT_OK(qxhdr2_create(hdr.receive()));
  FrameImage images[3] = {FrameImage(bracket.frames[0]), FrameImage(bracket.frames[1]), FrameImage(bracket.frames[2])};
  for (FrameImage& image : images) EXPECT_OK(qxhdr2_addLDRImage(hdr.get(), &image.image));
  EXPECT_OK(qxhdr2_setExtendedOptions(hdr.get(), 5, QXHDR2_LIGHT_LINEAR));
  Frame postview{kPostviewWidth, kPostviewHeight};
  FrameImage postviewImage(postview);
  EXPECT_OK(qxhdr2_generatePreview(hdr.get(), &postviewImage.image));
  contrastAutoEnhance(postview.data(), postview.width, postview.height);

  UTIL_SIZE size{};
  EXPECT_OK(qxhdr2_getRenderSize(hdr.get(), &size));
  EXPECT_GE(size.width, kWidth * 0.9);
  EXPECT_GE(size.height, kHeight * 0.9);
  Frame picture{size.width / 16 * 16, size.height / 16 * 16};
  FrameImage pictureImage(picture);
  EXPECT_OK(qxhdr2_renderToImage(hdr.get(), &pictureImage.image));
  contrastAutoEnhance(picture.data(), picture.width, picture.height);
  Result result{postview.bytes, Bytes(kWidth * kHeight * 3 / 2), picture.width, picture.height};
  std::ranges::copy(picture.bytes, result.picture.begin());
  return result;
}

double burntShare(std::span<const uint8_t> luma) {
  return static_cast<double>(std::ranges::count_if(luma, [](uint8_t p) { return p >= 250; })) / luma.size();
}

TEST(Capture, FusesAShakenBracketAsTheFusionObjectDoes) {
  const Bracket bracket = shakenBracket();
  android::Fotoquel fotoquel;
  const Result result = capture(fotoquel, bracket);
  EXPECT_EQ(result, fusedDirectly(bracket));
  EXPECT_EQ(result.outWidth % 16, 0);
  EXPECT_EQ(result.outHeight % 16, 0);

  const std::span<const uint8_t> fusedLuma(result.picture.data(),
                                           static_cast<size_t>(result.outWidth) * result.outHeight);
  const double middleShare = burntShare(Frame(bracket.frames[1]).lumaPlane()), fusedShare = burntShare(fusedLuma);
  EXPECT_GT(middleShare, 0.05);
  EXPECT_LT(fusedShare * 3, middleShare) << fusedShare << " of the fused picture, " << middleShare << " of the middle";
}

TEST(Capture, ExposuresInPlaceAndCopiedGiveTheSamePicture) {
  android::Fotoquel fotoquel;
  const Result inPlace = capture(fotoquel, shakenBracket());
  const Result copied = capture(fotoquel, shakenBracket(64));
  EXPECT_EQ(copied, inPlace);
  EXPECT_GT(inPlace.outWidth, 0);
}

// The fusion writes straight into the buffer of the full picture. A camera service may hand back the buffer of an
// exposure that is read in place, and the picture must come out as it does in a buffer of its own.
TEST(Capture, APictureAskedForOverAnExposureIsTheSameAsInABufferOfItsOwn) {
  android::Fotoquel fotoquel;
  const Result fresh = capture(fotoquel, shakenBracket());
  ASSERT_GT(fresh.outWidth, 0);
  const auto pictureBytes = static_cast<size_t>(fresh.outWidth) * fresh.outHeight * 3 / 2;
  for (const int slot : {0, 1, 2}) {
    Bracket bracket = shakenBracket();
    addExposures(fotoquel, bracket);
    Bytes postview(fresh.postview.size());
    android::hdr_data_type request{.mode = android::HDR_MODE_POSTVIEW,
                                   .postviewWidth = kPostviewWidth,
                                   .postviewHeight = kPostviewHeight,
                                   .pictureWidth = kWidth,
                                   .pictureHeight = kHeight};
    fotoquel.handleHDRPicture(postview.data(), &request);
    request.mode = android::HDR_MODE_FULL_PICTURE;
    fotoquel.handleHDRPicture(bracket.frames[slot].data(), &request);
    EXPECT_EQ(request.outWidth, fresh.outWidth) << "over exposure " << slot;
    EXPECT_EQ(request.outHeight, fresh.outHeight) << "over exposure " << slot;
    EXPECT_TRUE(std::ranges::equal(std::span(bracket.frames[slot].bytes).first(pictureBytes),
                                   std::span(fresh.picture).first(pictureBytes)))
        << "over exposure " << slot;
  }
}

// A postview written over an exposure that is read in place would take the exposure's pixels before the full render
// reads them, and a postview that cannot be made would lose the picture with it.
TEST(Capture, APostviewOverAnExposureOrOfAnOddSizeCostsThePictureNothing) {
  android::Fotoquel fotoquel;
  const Result fresh = capture(fotoquel, shakenBracket());
  ASSERT_GT(fresh.outWidth, 0);
  const struct {
    int slot;  // The exposure whose buffer takes the postview, or -1 for a buffer of its own.
    int postviewWidth, postviewHeight;
  } cases[] = {{0, kPostviewWidth, kPostviewHeight},
               {1, kPostviewWidth, kPostviewHeight},
               {2, kPostviewWidth, kPostviewHeight},
               {-1, 127, 95},
               {-1, 80, 61},
               {1, 127, 95}};
  for (const auto& [slot, postviewWidth, postviewHeight] : cases) {
    SCOPED_TRACE(testing::Message() << "postview " << postviewWidth << " x " << postviewHeight << " over " << slot);
    Bracket bracket = shakenBracket();
    addExposures(fotoquel, bracket);
    Bytes own(static_cast<size_t>(postviewWidth) * postviewHeight * 3 / 2);
    uint8_t* const postview = slot < 0 ? own.data() : bracket.frames[slot].data();
    android::hdr_data_type request{.mode = android::HDR_MODE_POSTVIEW,
                                   .postviewWidth = postviewWidth,
                                   .postviewHeight = postviewHeight,
                                   .pictureWidth = kWidth,
                                   .pictureHeight = kHeight};
    fotoquel.handleHDRPicture(postview, &request);
    if (postviewWidth == kPostviewWidth && postviewHeight == kPostviewHeight) {
      // The postview is the one that a buffer of its own gets.
      EXPECT_TRUE(std::ranges::equal(std::span(postview, fresh.postview.size()), fresh.postview));
    } else if (slot < 0) {
      EXPECT_TRUE(std::ranges::all_of(own, [](uint8_t byte) { return byte == 0; }));
    }
    Bytes picture(fresh.picture.size());
    request.mode = android::HDR_MODE_FULL_PICTURE;
    fotoquel.handleHDRPicture(picture.data(), &request);
    EXPECT_EQ(request.outWidth, fresh.outWidth);
    EXPECT_EQ(request.outHeight, fresh.outHeight);
    EXPECT_EQ(picture, fresh.picture);
  }

  // The postview's image or the copy of the exposure that cannot be made costs the postview alone, too. Those are
  // its first allocations; the general test fails every one of a capture's.
  size_t keptPictures = 0;
  for (size_t nth = 1; nth <= 8; ++nth) {
    const size_t liveBefore = heap.liveBlocks;
    bool injected = false;
    {
      Bracket bracket = shakenBracket();
      addExposures(fotoquel, bracket);
      android::hdr_data_type request{.mode = android::HDR_MODE_POSTVIEW,
                                     .postviewWidth = kPostviewWidth,
                                     .postviewHeight = kPostviewHeight,
                                     .pictureWidth = kWidth,
                                     .pictureHeight = kHeight};
      const std::span<const uint8_t> postview = std::span(bracket.frames[1].bytes).first(fresh.postview.size());
      const Bytes before(postview.begin(), postview.end());
      injected = withFailingAllocation(nth, [&] { fotoquel.handleHDRPicture(bracket.frames[1].data(), &request); });
      EXPECT_TRUE(std::ranges::equal(postview, before) || std::ranges::equal(postview, fresh.postview))
          << "allocation " << nth;
      Bytes picture(fresh.picture.size());
      request.mode = android::HDR_MODE_FULL_PICTURE;
      fotoquel.handleHDRPicture(picture.data(), &request);
      // The fusion object, which the postview makes for the picture too, ends the capture when it cannot be made.
      const bool kept = picture == fresh.picture && request.outWidth == fresh.outWidth;
      ASSERT_TRUE(kept || (request.outWidth == 0 && std::ranges::all_of(picture, [](uint8_t b) { return b == 0; })))
          << "allocation " << nth;
      keptPictures += injected && kept ? 1 : 0;
    }
    ASSERT_EQ(heap.liveBlocks, liveBefore) << "allocation " << nth;
    if (!injected) break;
  }
  EXPECT_GE(keptPictures, 4u);
}

/// The requests of a capture over `bracket`: its three exposures, the postview and the full picture.
void fillCaptureRequests(const Bracket& bracket, int width, int height, android::hdr_data_type (&requests)[5]) {
  for (int i = 0; i < 3; ++i) {
    const Frame& frame = bracket.frames[i];
    requests[i] = {.mode = android::HDR_MODE_ADD_EXPOSURE,
                   .pictureWidth = frame.width,
                   .pictureHeight = frame.height,
                   .vuOffset = frame.vuOffset()};
  }
  requests[3] = {.mode = android::HDR_MODE_POSTVIEW,
                 .outWidth = -1,
                 .outHeight = -1,
                 .postviewWidth = kPostviewWidth,
                 .postviewHeight = kPostviewHeight,
                 .pictureWidth = width,
                 .pictureHeight = height};
  requests[4] = requests[3];
  requests[4].mode = android::HDR_MODE_FULL_PICTURE;
}

/// The five requests of a capture over a bracket, one at a time, and what they write.
struct CaptureSteps {
  CaptureSteps() { fillCaptureRequests(bracket, kWidth, kHeight, requests); }

  void run(android::Fotoquel& fotoquel, int step) {
    uint8_t* const buffers[5] = {bracket.frames[0].data(), bracket.frames[1].data(), bracket.frames[2].data(),
                                 result.postview.data(), result.picture.data()};
    fotoquel.handleHDRPicture(buffers[step], &requests[step]);
    if (step == 4) result.outWidth = requests[4].outWidth, result.outHeight = requests[4].outHeight;
  }

  /// Whether every request was refused: nothing written, and the full picture's request says so.
  bool refused() const {
    return result.outWidth == 0 && result.outHeight == 0 &&
           std::ranges::all_of(result.postview, [](uint8_t byte) { return byte == 0; }) &&
           std::ranges::all_of(result.picture, [](uint8_t byte) { return byte == 0; });
  }

  Bracket bracket = shakenBracket();
  android::hdr_data_type requests[5];
  Result result{Bytes(kPostviewWidth * kPostviewHeight * 3 / 2), Bytes(kWidth* kHeight * 3 / 2)};
};

// The process holds one capture. A second camera's requests while it is in progress must not reach it, nor touch
// their buffers, and once it ends the second camera captures as a lone one does.
TEST(Capture, ASecondCameraIsRefusedWhileTheFirstCaptures) {
  Result lone;
  {
    android::Fotoquel fotoquel;
    lone = capture(fotoquel, shakenBracket());
  }
  ASSERT_GT(lone.outWidth, 0);
  android::Fotoquel first, second;
  CaptureSteps firsts, seconds;
  CapturedLog log;
  for (int step = 0; step < 5; ++step) {
    firsts.run(first, step);
    seconds.run(second, step);
  }
  const std::string text = log.text();
  EXPECT_EQ(firsts.result, lone);
  EXPECT_TRUE(seconds.refused());
  const Bracket unused = shakenBracket();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seconds.bracket.frames[i].bytes, unused.frames[i].bytes);
  EXPECT_NE(text.find("E/QVD_PP: [HDR] @ handleHDRPicture: another object's capture is in progress, refused"),
            std::string::npos);
  EXPECT_EQ(capture(second, shakenBracket()), lone);

  // The capture belongs to the camera that began it: a later camera's destruction does not end it.
  {
    android::Fotoquel third;
    CaptureSteps thirds, fourths;
    for (int step = 0; step < 3; ++step) thirds.run(third, step);
    {
      android::Fotoquel fourth;
      for (int step = 0; step < 5; ++step) fourths.run(fourth, step);
    }
    for (int step = 3; step < 5; ++step) thirds.run(third, step);
    EXPECT_EQ(thirds.result, lone);
    EXPECT_TRUE(fourths.refused());
  }
  expectNoCapture();
}

TEST(Capture, TwoCamerasOnTwoThreadsEachGetTheirOwnPictureOrNone) {
  Result lone;
  {
    android::Fotoquel fotoquel;
    lone = capture(fotoquel, shakenBracket());
  }
  // One thread's capture is in progress while the other's runs whole.
  std::binary_semaphore firstBegun(0), secondDone(0);
  CaptureSteps firsts, seconds;
  std::thread firstThread([&] {
    android::Fotoquel fotoquel;
    for (int step = 0; step < 3; ++step) firsts.run(fotoquel, step);
    firstBegun.release();
    secondDone.acquire();
    for (int step = 3; step < 5; ++step) firsts.run(fotoquel, step);
  });
  std::thread secondThread([&] {
    android::Fotoquel fotoquel;
    firstBegun.acquire();
    for (int step = 0; step < 5; ++step) seconds.run(fotoquel, step);
    secondDone.release();
  });
  firstThread.join();
  secondThread.join();
  EXPECT_EQ(firsts.result, lone);
  EXPECT_TRUE(seconds.refused());

  // Both free-running: every capture is the lone one's or refused whole, and whichever calls first gets its own.
  constexpr int kRounds = 3;
  std::array<std::array<CaptureSteps, kRounds>, 2> runs;
  std::array<std::thread, 2> threads;
  for (size_t t = 0; t < threads.size(); ++t) {
    threads[t] = std::thread([&runs, t] {
      for (CaptureSteps& steps : runs[t]) {
        android::Fotoquel fotoquel;
        for (int step = 0; step < 5; ++step) steps.run(fotoquel, step);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int pictures = 0;
  for (const auto& thread : runs) {
    for (const CaptureSteps& steps : thread) {
      EXPECT_TRUE(steps.result == lone || steps.refused());
      pictures += steps.result == lone ? 1 : 0;
    }
  }
  EXPECT_GE(pictures, 1);
  expectNoCapture();
}

TEST(Capture, AShiftOfOverATenthOfASideGivesNoPicture) {
  Bracket bracket = {{exposure(-2, 0, 0), exposure(0, 20, 0), exposure(2, -20, 0)}};
  android::Fotoquel fotoquel;
  CapturedLog log;
  const Result result = capture(fotoquel, bracket);
  const std::string text = log.text();
  EXPECT_EQ(result.outWidth, 0);
  EXPECT_EQ(result.outHeight, 0);
  EXPECT_NE(text.find("is too small!!!"), std::string::npos);
  EXPECT_NE(text.find("render size w 320 h 240\n"), std::string::npos);
  EXPECT_NE(text.find("render Raw failed, res: 14"), std::string::npos);
  EXPECT_EQ(pHdrObject, nullptr);
}

TEST(Capture, AfterAnyMishapTheNextCaptureIsRight) {
  const size_t liveBefore = heap.liveBlocks;
  Result fresh;
  {
    android::Fotoquel fotoquel;
    fresh = capture(fotoquel, shakenBracket());
  }
  ASSERT_GT(fresh.outWidth, 0);
  const auto otherBracket = [](int width = kWidth, int height = kHeight) {
    return Bracket{{exposure(-2, 0, 0, 0, width, height, 7), exposure(0, 1, 1, 0, width, height, 7),
                    exposure(2, 2, 0, 0, width, height, 7)}};
  };
  using Mishap = std::function<void(android::Fotoquel&)>;
  const struct {
    const char* name;
    Mishap mishap;
  } cases[] = {
      {"abandoned bracket",
       [&](android::Fotoquel& f) {
         Bracket other = otherBracket();
         addExposures(f, other);
       }},
      {"postview only",
       [&](android::Fotoquel& f) {
         Bracket other = otherBracket();
         addExposures(f, other);
         Bytes postview(kPostviewWidth * kPostviewHeight * 3 / 2);
         android::hdr_data_type request{.mode = 1, .postviewWidth = kPostviewWidth, .postviewHeight = kPostviewHeight};
         f.handleHDRPicture(postview.data(), &request);
       }},
      {"two postviews",
       [&](android::Fotoquel& f) {
         Bracket other = otherBracket();
         addExposures(f, other);
         Bytes postview(64 * 48 * 3 / 2);
         android::hdr_data_type request{.mode = 1, .postviewWidth = 64, .postviewHeight = 48};
         f.handleHDRPicture(postview.data(), &request);
         f.handleHDRPicture(postview.data(), &request);
       }},
      {"fourth frame",
       [&](android::Fotoquel& f) {
         Bracket other = otherBracket();
         addExposures(f, other);
         Frame fourth = exposure(1, 0, 0);
         android::hdr_data_type request{
             .mode = 0, .pictureWidth = kWidth, .pictureHeight = kHeight, .vuOffset = fourth.vuOffset()};
         f.handleHDRPicture(fourth.data(), &request);
         finishCapture(f, kWidth, kHeight);
       }},
      {"NULL buffers",
       [&](android::Fotoquel& f) {
         android::hdr_data_type request{
             .mode = 0, .pictureWidth = kWidth, .pictureHeight = kHeight, .vuOffset = kWidth * kHeight};
         f.handleHDRPicture(nullptr, &request);
         Bracket other = otherBracket();
         addExposures(f, other);
         request = {
             .mode = 1, .postviewWidth = 32, .postviewHeight = 32, .pictureWidth = kWidth, .pictureHeight = kHeight};
         f.handleHDRPicture(nullptr, &request);
         request.mode = 2;
         f.handleHDRPicture(nullptr, &request);
       }},
      {"garbage output size",
       [&](android::Fotoquel& f) {
         Bytes small(64 * 64 * 3 / 2);
         android::hdr_data_type request{
             .mode = 3, .outWidth = 1 << 30, .outHeight = 1 << 30, .pictureWidth = 64, .pictureHeight = 64};
         f.handleHDRPicture(small.data(), &request);
         Bracket other = otherBracket();
         addExposures(f, other);
         request = {.mode = 2, .outWidth = 100000, .outHeight = 3, .pictureWidth = kWidth, .pictureHeight = 7};
         f.handleHDRPicture(small.data(), &request);
       }},
      {"black frames",
       [&](android::Fotoquel& f) {
         Bracket black = {{Frame{kWidth, kHeight}, Frame{kWidth, kHeight}, Frame{kWidth, kHeight}}};
         for (Frame& frame : black.frames) std::ranges::fill(frame.chromaPlane(), 128);
         capture(f, black);
       }},
      {"2048 x 100", [&](android::Fotoquel& f) { capture(f, otherBracket(2048, 100)); }},
      {"16 x 16 postview",
       [&](android::Fotoquel& f) {
         Bracket other = otherBracket();
         addExposures(f, other);
         finishCapture(f, kWidth, kHeight, 16, 16);
       }},
  };
  for (const auto& [name, mishap] : cases) {
    {
      android::Fotoquel fotoquel;
      mishap(fotoquel);
      EXPECT_EQ(capture(fotoquel, shakenBracket()), fresh) << "after " << name;
    }
    EXPECT_EQ(heap.liveBlocks, liveBefore) << "after " << name;
  }
}

// The camera service keeps one record for every capture. After a good capture, one that fuses nothing (three equal
// frames have no order) must say so, and leave the buffers that it did not write as they were.
TEST(Capture, AFailedCaptureAfterAGoodOneWithTheSameRecordWritesNoSizeAndTouchesNothing) {
  android::Fotoquel fotoquel;
  android::hdr_data_type request{.postviewWidth = kPostviewWidth,
                                 .postviewHeight = kPostviewHeight,
                                 .pictureWidth = kWidth,
                                 .pictureHeight = kHeight};
  const auto run = [&](Bracket bracket, Frame& postview, Frame& picture) {
    for (Frame& frame : bracket.frames) {
      request.mode = android::HDR_MODE_ADD_EXPOSURE;
      request.vuOffset = frame.vuOffset();
      fotoquel.handleHDRPicture(frame.data(), &request);
    }
    request.mode = android::HDR_MODE_POSTVIEW;
    fotoquel.handleHDRPicture(postview.data(), &request);
    request.mode = android::HDR_MODE_FULL_PICTURE;
    fotoquel.handleHDRPicture(picture.data(), &request);
  };
  // What the buffers held before: pictures with a range to stretch.
  const Frame oldPostview = frameOf(scene(kPostviewWidth, kPostviewHeight, 8)), oldPicture = exposure(0, 0, 0);

  Frame postview = oldPostview, picture = oldPicture;
  run(shakenBracket(), postview, picture);
  ASSERT_GT(request.outWidth, 0);
  ASSERT_NE(postview.bytes, oldPostview.bytes);

  const Frame same = exposure(0, 0, 0);
  postview = oldPostview, picture = oldPicture;
  CapturedLog log;
  run({{same, same, same}}, postview, picture);
  const std::string text = log.text();
  EXPECT_NE(text.find("render Raw failed, res: 3"), std::string::npos) << text;
  EXPECT_EQ(text.find("ToneCurve"), std::string::npos);
  EXPECT_EQ(request.outWidth, 0);
  EXPECT_EQ(request.outHeight, 0);
  EXPECT_EQ(postview.bytes, oldPostview.bytes);
  EXPECT_EQ(picture.bytes, oldPicture.bytes);
  EXPECT_EQ(pHdrObject, nullptr);
}

/// The full picture of a bracket whose exposures differ by a luma offset alone, as the capture's steps read. With
/// equal differences between neighbours the exposures' direction fields are equal at every level, so that the
/// registration keeps every offset at 0 and the valid area is the whole frame. The sums of the weighted pyramids
/// come from the accumulation pyramid, which its own tests hold to a model of its rules.
Bytes modelFullPicture(std::array<Frame, 3>& frames, int outWidth, int outHeight) {
  constexpr int kTextureLevels = 5;
  const int width = frames[0].width, halfWidth = outWidth / 2, halfHeight = outHeight / 2;
  // The valid area, cropped to the aspect of the output and rounded down to even, gives its top left.
  UTIL_RECT area{0, 0, width, frames[0].height};
  if (outWidth <= area.width * outHeight / area.height) {
    const int cropped = outWidth * area.height / outHeight;
    area.x += (area.width - cropped) / 2, area.width = cropped;
  } else {
    const int cropped = outHeight * area.width / outWidth;
    area.y += (area.height - cropped) / 2, area.height = cropped;
  }
  // The views: that part of each frame, its chroma split into U and V planes.
  std::array<Plane<const uint8_t>, 3> lumas;
  std::array<Bytes, 3> us, vs;
  for (int i = 0; i < 3; ++i) {
    lumas[i] = Plane<const uint8_t>{&frames[i].luma(area.x, area.y), outWidth, outHeight, width};
    for (int y = 0; y < halfHeight; ++y) {
      for (int x = 0; x < halfWidth; ++x) {
        const uint8_t* vu = &frames[i].chroma(area.x / 2 * 2 + 2 * x, area.y / 2 * 2 + 2 * y);
        vs[i].push_back(vu[0]);
        us[i].push_back(vu[1]);
      }
    }
  }
  const LabelModel labels(lumas);
  Owned<ZOLHDRPYRAMID, zolhdrpyramid_destroy> sums;
  EXPECT_OK(
      zolhdrpyramid_create_clear(outWidth, outHeight, UTIL_COLORMODE_GRAY16, UTIL_COLORMODE_GRAY16, sums.receive()));
  const auto planarView = [&](uint8_t* y, ptrdiff_t yScanline, uint8_t* u, uint8_t* v) {
    QXBITMAP view{UTIL_COLORMODE_YUV420P, outWidth, outHeight};
    view.planes[0] = {static_cast<uint32_t>(yScanline), y};
    view.planes[1] = {static_cast<uint32_t>(halfWidth), u};
    view.planes[2] = {static_cast<uint32_t>(halfWidth), v};
    return view;
  };
  for (int i = 0; i < 3; ++i) {
    Bytes weight, ghost;
    for (int y = 0; y < outHeight; ++y) {
      for (int x = 0; x < outWidth; ++x) {
        weight.push_back(static_cast<uint8_t>(129 - std::abs(lumas[i].at(x, y) - 128)));
        ghost.push_back(labels.labels[static_cast<size_t>(y) * outWidth + x] == labels.rank[i] * 0x40 ? 255 : 0);
      }
    }
    const QXBITMAP weightMap{
        UTIL_COLORMODE_GRAY8, outWidth, outHeight, {{static_cast<uint32_t>(outWidth), weight.data()}}};
    const QXBITMAP ghostMap{
        UTIL_COLORMODE_GRAY8, outWidth, outHeight, {{static_cast<uint32_t>(outWidth), ghost.data()}}};
    const QXBITMAP view = planarView(&frames[i].luma(area.x, area.y), width, us[i].data(), vs[i].data());
    EXPECT_OK(zolhdrpyramid_addLaplacianPyramid(&view, &weightMap, &ghostMap, kTextureLevels, sums.get()));
  }
  // The camera's layout: the luma, then V and U in pairs.
  Bytes fused(static_cast<size_t>(outWidth) * outHeight * 3 / 2), u(fused.size() / 6), v(fused.size() / 6);
  QXBITMAP result = planarView(fused.data(), outWidth, u.data(), v.data());
  EXPECT_OK(zolhdrpyramid_collapse_multiScaled(sums.get(), &result));
  uint8_t* const chroma = fused.data() + static_cast<size_t>(outWidth) * outHeight;
  for (size_t i = 0; i < u.size(); ++i) chroma[2 * i] = v[i], chroma[2 * i + 1] = u[i];
  return fused;
}

TEST(Capture, FusesSmallFramesAsTheStepsOfTheCaptureRead) {
  ScopedProperty noContrast("persist.camera.hdr.nocontrast", "1");
  // The full picture's sides are the frame's rounded down to 16: all of it, or a part of another aspect.
  for (const UTIL_SIZE size : {UTIL_SIZE{96, 64}, {100, 70}, {132, 80}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const Frame scenery = frameOf(scene(size.width, size.height, 6));
    std::array<Frame, 3> frames;
    const int offsets[] = {-40, 0, 55};  // Nothing clips: the middle exposure spans 45 to 195.
    for (int i = 0; i < 3; ++i) {
      frames[i] = scenery;
      for (uint8_t& luma : frames[i].lumaPlane()) luma = static_cast<uint8_t>(45 + luma * 150 / 255 + offsets[i]);
    }
    const int outWidth = size.width / 16 * 16, outHeight = size.height / 16 * 16;
    std::array<Frame, 3> copies = frames;
    const Bytes expected = modelFullPicture(copies, outWidth, outHeight);

    android::Fotoquel fotoquel;
    Bracket bracket{{frames[0], frames[1], frames[2]}};
    addExposures(fotoquel, bracket);
    const Result result = finishCapture(fotoquel, size.width, size.height, 32, 24);
    ASSERT_EQ(result.outWidth, outWidth);
    ASSERT_EQ(result.outHeight, outHeight);
    EXPECT_EQ(Bytes(result.picture.begin(), result.picture.begin() + expected.size()), expected);
    // Past the picture the buffer is as it was.
    EXPECT_TRUE(
        std::all_of(result.picture.begin() + expected.size(), result.picture.end(), [](uint8_t b) { return b == 0; }));
  }
}

/// Whether `bytes` are all zero, as the caller's buffers are before a request.
bool untouched(std::span<const uint8_t> bytes) {
  return std::ranges::all_of(bytes, [](uint8_t byte) { return byte == 0; });
}

TEST(Capture, AnAllocationThatFailsEndsCleanlyAndTheSameCaptureThenSucceeds) {
  constexpr int kSmallWidth = 160, kSmallHeight = 120;
  // One exposure copied, two used in place.
  const Bracket captured = {{exposure(-2, 0, 0, 0, kSmallWidth, kSmallHeight),
                             exposure(0, 3, -2, 32, kSmallWidth, kSmallHeight),
                             exposure(2, -4, 5, 0, kSmallWidth, kSmallHeight)}};
  Result fresh;
  {
    android::Fotoquel fotoquel;
    fresh = capture(fotoquel, captured);
  }
  ASSERT_GT(fresh.outWidth, 0);
  ASSERT_FALSE(untouched(fresh.postview));

  size_t failures = 0;
  for (size_t nth = 1;; ++nth) {
    const size_t liveBefore = heap.liveBlocks;
    bool injected = false;
    {
      android::Fotoquel fotoquel;
      Bracket bracket = captured;
      android::hdr_data_type requests[5];
      fillCaptureRequests(bracket, kSmallWidth, kSmallHeight, requests);
      Result result{Bytes(fresh.postview.size()), Bytes(fresh.picture.size())};
      uint8_t* const buffers[5] = {bracket.frames[0].data(), bracket.frames[1].data(), bracket.frames[2].data(),
                                   result.postview.data(), result.picture.data()};

      // Nothing but the library allocates while the failure is armed.
      injected = withFailingAllocation(nth, [&] {
        for (int i = 0; i < 5; ++i) fotoquel.handleHDRPicture(buffers[i], &requests[i]);
      });
      result.outWidth = requests[4].outWidth, result.outHeight = requests[4].outHeight;

      for (int i = 0; i < 3; ++i) ASSERT_EQ(bracket.frames[i].bytes, captured.frames[i].bytes) << "allocation " << nth;
      ASSERT_TRUE(untouched(result.postview) || result.postview == fresh.postview) << "allocation " << nth;
      const bool pictureWritten = result.outWidth != 0;
      ASSERT_TRUE(pictureWritten ? result.picture == fresh.picture && result.outHeight == fresh.outHeight
                                 : untouched(result.picture) && result.outHeight == 0)
          << "allocation " << nth;
      if (!injected) {
        ASSERT_EQ(result, fresh);
        break;
      }
      failures += pictureWritten ? 0 : 1;
      ASSERT_EQ(capture(fotoquel, captured), fresh) << "the capture after allocation " << nth << " failed";
    }
    ASSERT_EQ(heap.liveBlocks, liveBefore) << "leak when allocation " << nth << " fails";
  }
  // The postview's allocations cost only the postview; most of the rest lose the picture.
  EXPECT_GT(failures, 100u);
}

// A fusion object asked for before the bracket is whole cannot take the missing exposure; the capture must not then
// go on with what it took, but fuse all three as if it had never been asked for.
TEST(Capture, AFusionObjectAskedForEarlyIsMadeAgainOverAllThreeExposures) {
  const auto run = [](int askedAfter) {
    android::QVD_PP pp;
    CaptureSteps steps;
    for (int step = 0; step < 5; ++step) {
      if (step == askedAfter) {
        QXHDR2* hdr = nullptr;
        EXPECT_EQ(pp.getHdrObject(&hdr), ZOLERR_BAD_ARGUMENT);
        EXPECT_EQ(hdr, nullptr);
      }
      uint8_t* const buffers[5] = {steps.bracket.frames[0].data(), steps.bracket.frames[1].data(),
                                   steps.bracket.frames[2].data(), steps.result.postview.data(),
                                   steps.result.picture.data()};
      pp.processHDRPicture(buffers[step], &steps.requests[step]);
    }
    steps.result.outWidth = steps.requests[4].outWidth, steps.result.outHeight = steps.requests[4].outHeight;
    return steps.result;
  };
  const Result fresh = run(-1);
  ASSERT_GT(fresh.outWidth, 0);
  for (const int askedAfter : {1, 2}) EXPECT_EQ(run(askedAfter), fresh) << "asked for after " << askedAfter;
  expectNoCapture();
}

}  // namespace
}  // namespace fotoquel::test

namespace fotoquel::test {
namespace {

// Fusion, its postview and the denoiser give the same bytes with every copy of the kernels and on every processor.
TEST(CameraOutput, IsTheSameOnEveryProcessor) {
  expectSameOnEveryRoad("camera-fused", [] {
    android::Fotoquel fotoquel;
    const Result fused = capture(fotoquel, shakenBracket());
    Bytes both = fused.postview;
    both.insert(both.end(), fused.picture.begin(), fused.picture.end());
    return both;
  });
  expectSameOnEveryRoad("camera-denoised", [] {
    android::Fotoquel fotoquel;
    Picture noisy = scene(256, 256, 3);
    Random random(5);
    for (uint8_t& byte : noisy.bytes) byte = clampToByte(byte + random.between(-30, 30));
    Bytes denoised;
    for (const char* chromaOnly : {"1", "0"}) {
      ScopedProperty property("persist.camera.pp.denoise", chromaOnly);
      Frame frame = frameOf(noisy);
      android::postproc_data_type info{1600, 256, 256, 0, frame.vuOffset(), 0};
      fotoquel.handleAutoEnhance(frame.data(), &info);
      denoised.insert(denoised.end(), frame.bytes.begin(), frame.bytes.end());
    }
    return denoised;
  });
}

}  // namespace
}  // namespace fotoquel::test
