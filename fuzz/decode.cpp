// Opens the input as a picture of one format, the way an application would, and renders it whole and reduced, as it
// is and brightened.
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

void render(ORBA_SESSION* session, int32_t width, int32_t height, UTIL_COLORMODE mode) {
  ZOLIMAGE* image = nullptr;
  if (orba_createImage(nullptr, width, height, 0, mode, &image) != ZOLERR_OK) return;
  OwnedImage owner(image);
  orba_renderAsRawToBuffer(session, image, ORBA_OUTPUT_FIT, nullptr);
  orba_getSourceRenderResult(session);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UTIL_BUFFER file{static_cast<uint32_t>(size), const_cast<uint8_t*>(data)};
  OwnedSession session;
  if (orba_newSessionWithBuffer(&file, FUZZ_FORMAT, session.receive()) != ZOLERR_OK) return 0;
  if (FUZZ_FORMAT == ORBA_IMAGEFORMAT_GIF) orba_setGifFrame(session.get(), 1, nullptr);

  UTIL_SIZE picture{};
  if (orba_getCurrentImageSize(session.get(), &picture) != ZOLERR_OK) return 0;
  const int64_t pixels = int64_t{picture.width} * picture.height;
  if (pixels > kMostRenderedPixels) return 0;
  if (pixels <= kMostWholePixels) render(session.get(), picture.width, picture.height, UTIL_COLORMODE_ARGB8888);
  render(session.get(), std::min(picture.width, kReducedSide), std::min(picture.height, kReducedSide),
         UTIL_COLORMODE_RGB565);

  // With an effect a whole render goes through the graph, which records a JPEG's index while it decodes; a reduced
  // render then reads through that index.
  if (pixels > kMostWholePixels) return 0;
  OwnedSession edited;
  if (orba_newSessionWithBuffer(&file, FUZZ_FORMAT, edited.receive()) != ZOLERR_OK) return 0;
  if (FUZZ_FORMAT == ORBA_IMAGEFORMAT_GIF) orba_setGifFrame(edited.get(), 1, nullptr);
  if (orba_beginBrightness(edited.get()) != ZOLERR_OK) return 0;
  orba_setBrightness(edited.get(), 0.25f);
  if (orba_endBrightness(edited.get()) != ZOLERR_OK) return 0;
  render(edited.get(), picture.width, picture.height, UTIL_COLORMODE_ARGB8888);
  render(edited.get(), std::min(picture.width, kReducedSide), std::min(picture.height, kReducedSide),
         UTIL_COLORMODE_RGB565);
  return 0;
}
