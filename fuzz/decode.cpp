// Opens the input as a picture of one format, the way an application would, and renders it whole and reduced, as it
// is and brightened. A GIF's input begins with three bytes that choose the frames shown in turn, forward, back or
// the same again, so that disposal, backups and compositing are played through.
// The build makes one target of this file for each format, naming it in FUZZ_FORMAT.

#include <algorithm>

#include "fotoquel/session/effects.h"
#include "fotoquel/session/images.h"
#include "fotoquel/session/render.h"
#include "fuzz/support/fuzz_input.h"
#include "session/handles.h"

using namespace fotoquel;

namespace {

// Pictures larger than this are only rendered reduced, so that a run stays within the fuzzer's memory.
constexpr int64_t kMostWholePixels = 1 << 22;
// Larger ones are only opened: a GIF draws its whole screen, of up to 65535 x 65535, even for a reduced render, and
// a second for each gigabyte is no fault when the picture is that large.
constexpr int64_t kMostRenderedPixels = 1 << 26;
constexpr int32_t kReducedSide = 97;
constexpr size_t kFrameChoices = FUZZ_FORMAT == ORBA_IMAGEFORMAT_GIF ? 3 : 0;
// Frames beyond this are reached seldom enough by chance that a choice is better spent on the ones before.
constexpr uint32_t kFramesChosenFrom = 16;

void render(ORBA_SESSION* session, int32_t width, int32_t height, UTIL_COLORMODE mode) {
  ZOLIMAGE* image = nullptr;
  if (orba_createImage(nullptr, width, height, 0, mode, &image) != ZOLERR_OK) return;
  OwnedImage owner(image);
  orba_renderAsRawToBuffer(session, image, ORBA_OUTPUT_FIT, nullptr);
  orba_getSourceRenderResult(session);
}

/// Shows the chosen frames in turn, each but the last rendered reduced; the last stays shown.
void showFrames(ORBA_SESSION* session, std::span<const uint8_t> frames, UTIL_SIZE picture) {
  for (size_t i = 0; i < frames.size(); ++i) {
    uint32_t delay = 0;
    const bool shown = orba_setGifFrame(session, frames[i] % kFramesChosenFrom, &delay) == ZOLERR_OK;
    if (shown && i + 1 < frames.size()) {
      render(session, std::min(picture.width, kReducedSide), std::min(picture.height, kReducedSide),
             UTIL_COLORMODE_RGB565);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::span<const uint8_t> frames = input.takeBytes(kFrameChoices);
  const std::span<const uint8_t> bytes = input.rest();
  UTIL_BUFFER file{static_cast<uint32_t>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
  OwnedSession session;
  if (orba_newSessionWithBuffer(&file, FUZZ_FORMAT, session.receive()) != ZOLERR_OK) return 0;

  UTIL_SIZE picture{};
  if (orba_getCurrentImageSize(session.get(), &picture) != ZOLERR_OK) return 0;
  const int64_t pixels = int64_t{picture.width} * picture.height;
  if (pixels > kMostRenderedPixels) return 0;
  // Each frame is drawn on the whole screen, so only smaller animations are played through.
  if (pixels <= kMostWholePixels) {
    showFrames(session.get(), frames, picture);
    render(session.get(), picture.width, picture.height, UTIL_COLORMODE_ARGB8888);
  }
  render(session.get(), std::min(picture.width, kReducedSide), std::min(picture.height, kReducedSide),
         UTIL_COLORMODE_RGB565);

  // With an effect a whole render goes through the graph, which records a JPEG's index while it decodes; a reduced
  // render then reads through that index.
  if (pixels > kMostWholePixels) return 0;
  OwnedSession edited;
  if (orba_newSessionWithBuffer(&file, FUZZ_FORMAT, edited.receive()) != ZOLERR_OK) return 0;
  showFrames(edited.get(), frames.last(std::min<size_t>(frames.size(), 1)), picture);
  if (orba_beginBrightness(edited.get()) != ZOLERR_OK) return 0;
  orba_setBrightness(edited.get(), 0.25f);
  if (orba_endBrightness(edited.get()) != ZOLERR_OK) return 0;
  render(edited.get(), picture.width, picture.height, UTIL_COLORMODE_ARGB8888);
  render(edited.get(), std::min(picture.width, kReducedSide), std::min(picture.height, kReducedSide),
         UTIL_COLORMODE_RGB565);
  return 0;
}
