/*
 * Drives the HDR entry point with single requests and inspects the process-wide capture state that
 * they leave: the exposure slots, the fusion object, and the postview and output images. Exposures
 * fill the slots in order, and a later request or the end of the object that began the capture
 * clears them. The remaining tests check when the tone steps may change a buffer, comparing its
 * bytes and reading the log. Frames used in place must outlive the capture, so they are declared
 * before the object or outside its scope.
 */
#include <array>

#include "fotoquel/camera/hdr_capture.h"
#include "fotoquel/camera/tone.h"
#include "tests/camera/camera_rig.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

// The chroma offset includes the frame's gap, which is how a request reveals that luma and chroma
// are not contiguous.
android::hdr_data_type exposureRequest(Frame& frame) {
  return {.mode = android::HDR_MODE_ADD_EXPOSURE,
          .pictureWidth = frame.width,
          .pictureHeight = frame.height,
          .vuOffset = frame.vuOffset()};
}

void expectNoCapture() {
  for (ZOLIMAGE* image : qvdHDRSrcImage) EXPECT_EQ(image, nullptr);
  EXPECT_EQ(pHdrObject, nullptr);
  EXPECT_EQ(qvdHDRPostviewImage, nullptr);
  EXPECT_EQ(qvdOutputImage, nullptr);
}

TEST(CaptureState, AnExposureIsUsedInPlaceWhenItsChromaFollowsItsLuma) {
  // For a 64 x 48 frame the chroma starts at 3072 when contiguous, and at 3172 with the gap of
  // 100.
  Frame contiguous = frameOf(scene(64, 48)), apart = frameOf(scene(64, 48, 2), 100);
  {
    // The inner scope destroys the object before the final check, which therefore tests the
    // destructor's release.
    android::Fotoquel fotoquel;
    CapturedLog log;
    for (Frame* frame : {&contiguous, &apart}) {
      android::hdr_data_type request = exposureRequest(*frame);
      fotoquel.handleHDRPicture(frame->data(), &request);
    }
    const std::string text = log.text();
    EXPECT_EQ(qvdHDRSrcImage[0]->buffer->data, contiguous.data());
    EXPECT_NE(qvdHDRSrcImage[1]->buffer->data, apart.data());
    // The copy takes the chroma from where the request says it lies.
    EXPECT_TRUE(std::equal(apart.lumaPlane().begin(), apart.lumaPlane().end(), qvdHDRSrcImage[1]->buffer->data));
    // The copy closes the gap: its chroma lies right behind the 3072 luma bytes and is 1536 bytes
    // long.
    EXPECT_TRUE(std::ranges::equal(apart.chromaPlane(), std::span(qvdHDRSrcImage[1]->buffer->data + 64 * 48, 64 * 24)));
    // Equal first and last positions mean that the message occurs no more than once for the two
    // exposures.
    EXPECT_EQ(text.find("discontinuous yuv, copy"), text.rfind("discontinuous yuv, copy"));
    EXPECT_GT(text.find("discontinuous yuv, copy"), text.find("RawIndex: 1"));
  }
  // The object that began the capture releases it.
  expectNoCapture();
}

TEST(CaptureState, AFourthExposureOrOneAfterAPostviewBeginsANewCapture) {
  Frame frames[4] = {frameOf(scene(64, 48, 1)), frameOf(scene(64, 48, 2)), frameOf(scene(64, 48, 3)),
                     frameOf(scene(64, 48, 4))};
  android::Fotoquel fotoquel;
  for (Frame& frame : frames) {
    android::hdr_data_type request = exposureRequest(frame);
    fotoquel.handleHDRPicture(frame.data(), &request);
  }
  // The fourth frame sits in slot 0 and slot 1 is empty, so the first three were dropped rather
  // than shifted along.
  EXPECT_EQ(qvdHDRSrcImage[0]->buffer->data, frames[3].data());
  EXPECT_EQ(qvdHDRSrcImage[1], nullptr);

  // A postview resets the slot, but does not end the capture; the next exposure does.
  android::hdr_data_type postview{.mode = android::HDR_MODE_POSTVIEW, .postviewWidth = 16, .postviewHeight = 16};
  Bytes small(16 * 16 * 3 / 2);
  fotoquel.handleHDRPicture(small.data(), &postview);
  for (Frame* frame : {&frames[1], &frames[2]}) {
    android::hdr_data_type request = exposureRequest(*frame);
    fotoquel.handleHDRPicture(frame->data(), &request);
  }
  EXPECT_EQ(qvdHDRSrcImage[0]->buffer->data, frames[1].data());
  EXPECT_EQ(qvdHDRSrcImage[1]->buffer->data, frames[2].data());
  // An empty third slot shows that nothing of the earlier capture was carried over beside the two
  // new exposures.
  EXPECT_EQ(qvdHDRSrcImage[2], nullptr);
  android::hdr_data_type unknown{.mode = 9};
  fotoquel.handleHDRPicture(nullptr, &unknown);
  // The object is still alive here, so it is the unknown mode that ended the capture, not the
  // destructor.
  expectNoCapture();
}

TEST(CaptureState, RequestsThatCannotBeServedEndTheCapture) {
  Frame frame = frameOf(scene(64, 48));
  // Counted after the frame is made, so that its own memory is part of the baseline.
  const size_t liveBefore = heap.liveBlocks;
  // Most rows follow one valid exposure; those with afterAnExposure false ask for a result with
  // nothing captured. A single exposure is not enough to fuse either, and that row leaves the
  // result code out of the expected text.
  const struct {
    android::hdr_data_type request;
    bool nullBuffer;
    const char* logged;
    bool afterAnExposure = true;
  } cases[] = {
      {{.mode = 0, .pictureWidth = 64, .pictureHeight = 48, .vuOffset = 64 * 48}, true, "create image failed, res: 3"},
      {{.mode = 0, .pictureWidth = 64, .pictureHeight = 48, .vuOffset = -8}, false, "create image failed, res: 3"},
      {{.mode = 0, .pictureWidth = 64, .pictureHeight = 0},
       false,
       "E/QVD_PP: [HDR] @ handleHDRPicture: Unknown HDR mode!!"},
      {{.mode = 1, .postviewWidth = 32, .postviewHeight = 32}, false, "create HdrObject failed, res: -1", false},
      {{.mode = 2, .pictureWidth = 64, .pictureHeight = 48}, false, "create HdrObject failed, res: -1", false},
      {{.mode = 1, .postviewWidth = 32, .postviewHeight = 32}, false, "create HdrObject failed, res: "},
      {{.mode = 3, .pictureWidth = 64, .pictureHeight = 48},
       false,
       "E/QVD_PP: [HDR] @ handleHDRPicture: Unknown HDR mode!!"},
  };
  for (const auto& [request, nullBuffer, logged, afterAnExposure] : cases) {
    {
      android::Fotoquel fotoquel;
      android::hdr_data_type first = exposureRequest(frame);
      if (afterAnExposure) fotoquel.handleHDRPicture(frame.data(), &first);
      android::hdr_data_type copy = request;
      // Capturing starts after the preparing exposure, so the text holds only what the refused
      // request logs.
      CapturedLog log;
      fotoquel.handleHDRPicture(nullBuffer ? nullptr : frame.data(), &copy);
      const std::string text = log.text();
      EXPECT_NE(text.find(logged), std::string::npos) << text;
      EXPECT_NE(text.find("ESC_HDR_PROCESS"), std::string::npos) << logged;
      // Checked before the object goes out of scope, so the request itself must have cleared the
      // state.
      expectNoCapture();
      // The next exposure goes to the first slot.
      fotoquel.handleHDRPicture(frame.data(), &first);
      EXPECT_NE(qvdHDRSrcImage[0], nullptr);
      EXPECT_EQ(qvdHDRSrcImage[1], nullptr);
    }
    // Compared outside the scope, since the object, its new exposure and the log text still hold
    // memory inside it.
    EXPECT_EQ(heap.liveBlocks, liveBefore);
  }
}

TEST(ToneSteps, NeverTouchAPictureThatTheRequestDidNotWrite) {
  const Frame captured = frameOf(scene(64, 48));
  // Output sizes start mostly at 32 x 24, so that a request that clears them can be told from one
  // that leaves them alone.
  const android::hdr_data_type requests[] = {
      {.mode = 3, .outWidth = 32, .outHeight = 24, .pictureWidth = 64, .pictureHeight = 48},
      {.mode = 2, .outWidth = 32, .outHeight = 24, .pictureWidth = 64, .pictureHeight = 48},
      {.mode = 2, .outWidth = 32, .outHeight = 24, .pictureWidth = 0, .pictureHeight = 48},
      {.mode = 1, .outWidth = 32, .outHeight = 24, .postviewWidth = 32, .postviewHeight = 24},
      {.mode = 1, .postviewWidth = 32, .postviewHeight = 0},
  };
  for (const char* dotr : {"0", "1"}) {
    ScopedProperty dotrProperty("persist.camera.hdr.dotr", dotr);
    for (const android::hdr_data_type& request : requests) {
      // Every request gets a fresh copy of the frame and a new object, so no result depends on the
      // row before.
      Frame frame = captured;
      android::hdr_data_type copy = request;
      android::Fotoquel fotoquel;
      CapturedLog log;
      fotoquel.handleHDRPicture(frame.data(), &copy);
      EXPECT_EQ(frame.bytes, captured.bytes) << int{request.mode};
      EXPECT_EQ(log.text().find("ToneCurve"), std::string::npos) << int{request.mode};
      // A full picture's request tells that it wrote none.
      EXPECT_EQ(copy.outWidth, request.mode == 2 ? 0 : request.outWidth);
      EXPECT_EQ(copy.outHeight, request.mode == 2 ? 0 : request.outHeight);
    }
  }
}

/// Three exposures of one scene that fuse, darkest first.
std::array<Frame, 3> smallBracket() {
  std::array<Frame, 3> frames;
  const int offsets[] = {-40, 0, 50};
  for (int i = 0; i < 3; ++i) {
    frames[i] = frameOf(scene(128, 96, 4));
    // Only the luma moves, and it clips at both ends: 20 becomes 0, 20 and 70, while 230 becomes
    // 190, 230 and 255.
    for (uint8_t& luma : frames[i].lumaPlane()) luma = clampToByte(luma + offsets[i]);
  }
  return frames;
}

TEST(ToneSteps, FollowAWrittenPostviewOverItsSize) {
  // Runs a whole capture under the given properties and returns the postview's bytes. The
  // properties stay set until it returns, and a null value tests the default by removing the
  // property.
  const auto postviewOf = [](const char* dotr, const char* nocontrast, std::string* text = nullptr) {
    ScopedProperty dotrProperty("persist.camera.hdr.dotr", dotr),
        contrastProperty("persist.camera.hdr.nocontrast", nocontrast);
    std::array<Frame, 3> frames = smallBracket();
    android::Fotoquel fotoquel;
    for (Frame& frame : frames) {
      android::hdr_data_type request = exposureRequest(frame);
      fotoquel.handleHDRPicture(frame.data(), &request);
    }
    Frame postview{32, 24};
    android::hdr_data_type request{.mode = android::HDR_MODE_POSTVIEW, .postviewWidth = 32, .postviewHeight = 24};
    // Begun after the exposures, so the text covers the postview request alone.
    CapturedLog log;
    fotoquel.handleHDRPicture(postview.data(), &request);
    if (text != nullptr) *text = log.text();
    return postview.bytes;
  };
  // With both steps switched off this is the bare fusion, from which the stretched result is then
  // made by hand.
  const Bytes fused = postviewOf("0", "1");
  Bytes stretched = fused;
  contrastAutoEnhance(stretched.data(), 32, 24);
  // Were the two equal, the cases below could not tell whether the stretch had run.
  ASSERT_NE(stretched, fused);
  // The stretch runs unless nocontrast is 1, and the tone steps run when either the stretch or
  // dotr is on. The row with both at 1 therefore logs the steps but keeps the fused bytes.
  // 4294967297 is 2^32 + 1, which would read as 1 if it were cut to 32 bits.
  const struct {
    const char *dotr, *nocontrast;
    bool stretches;
    bool runs;  // The tone steps, of which the low-light one finds nothing dark.
  } cases[] = {{nullptr, nullptr, true, true},
               {"0", "0", true, true},
               {"0", "1", false, false},
               {"1", "1", false, true},
               // Numbers beyond an int saturate, and are not 1.
               {"4294967297", "4294967297", true, true},
               {"4294967297", "1", false, false}};
  for (const auto& [dotr, nocontrast, stretches, runs] : cases) {
    std::string text;
    EXPECT_EQ(postviewOf(dotr, nocontrast, &text), stretches ? stretched : fused) << dotr << " " << nocontrast;
    // The logged size must be that of the postview, 32x24, and not that of the 128 x 96 exposures.
    EXPECT_EQ(text.find("I/Fotoquel: [HDR] ToneCurve => 32x24\n") != std::string::npos, runs) << dotr << nocontrast;
  }
}

}  // namespace
}  // namespace fotoquel::test
