// Plays a sequence of session, effect, screen and render calls, in any order, on a small picture made from the input:
// every call at the wrong time must be refused, and none may corrupt memory or leak.

#include <array>

#include "fotoquel/session/images.h"
#include "fotoquel/session/render.h"
#include "fotoquel/session/screen.h"
#include "fotoquel/session/tuning.h"
#include "fuzz/support/fuzz_input.h"
#include "session/handles.h"

using namespace fotoquel;

namespace {

// Turns the input into one session, opened on a patterned image or on a plain colour, and then
// into a chain of calls on it. Each step picks a call with one byte and takes the call's arguments
// from the bytes that follow, until the input is empty. The handles live in one run object, so a
// step meets whatever earlier steps left behind, including an unfinished render. An iterator that
// a call hands out lands in a raw slot first and is adopted afterwards. Results of the calls in a
// step are ignored, since a refusal is a valid outcome.
constexpr int32_t kLargestSide = 160;
constexpr UTIL_COLORMODE kScreenModes[] = {UTIL_COLORMODE_ARGB8888, UTIL_COLORMODE_RGB565, UTIL_COLORMODE_AYUV4444,
                                           UTIL_COLORMODE_YVU420SP};

/// The handles of a run, released in an order that the library must accept whatever happened before.
struct Run {
  explicit Run(fuzz::FuzzInput& bytes) : input(bytes) {}

  fuzz::FuzzInput& input;
  // Declared before the session, so it is destroyed after it.
  OwnedImage source;
  OwnedSession session;
  OwnedScreen screen;
  OwnedIterator render;
  ZOLITERATOR* next = nullptr;
  OwnedImage target;
  UTIL_BUFFER jpeg{};

  // Iterators go first, then the screen, then the session. The JPEG buffer is freed only once no
  // iterator is left that could write to it.
  ~Run() {
    adopt();
    render.reset();
    screen.reset();
    session.reset();
    oslmem_free(jpeg.data);
  }

  /// Where a render hands out its iterator. The one under way, if any, stays alive through the call.
  ZOLITERATOR** started() {
    adopt();
    return &next;
  }
  // An empty slot changes nothing, so a call that starts no render leaves the held iterator in
  // place.
  void adopt() {
    if (next != nullptr) render.reset(std::exchange(next, nullptr));
  }

  int32_t side() { return static_cast<int32_t>(input.below(kLargestSide + 1)); }
  // Runs from -80 to 239, so a rectangle can begin before the picture or beyond its far edge.
  int32_t offset() { return static_cast<int32_t>(input.below(2 * kLargestSide)) - kLargestSide / 2; }
  // Values a little outside the ranges that the calls accept, as well as inside them.
  float level() { return static_cast<float>(static_cast<int8_t>(input.take<uint8_t>())) / 100.0f; }
  // Braces evaluate from left to right, so the same bytes give the same rectangle.
  UTIL_RECT rect() { return {offset(), offset(), side(), side()}; }
};

void step(Run& run) {
  ORBA_SESSION* session = run.session.get();
  ORBA_SCREEN* screen = run.screen.get();
  fuzz::FuzzInput& in = run.input;
  // One byte modulo 36: a byte of 40 picks case 4.
  switch (in.below(36)) {
    case 0: orba_beginBrightness(session); break;
    case 1: orba_setBrightness(session, run.level()); break;
    case 2: orba_endBrightness(session); break;
    case 3: orba_beginExposure(session); break;
    case 4: orba_setExposure(session, run.level()); break;
    case 5: orba_setExposureMode(session, static_cast<int32_t>(in.below(4))); break;
    case 6: orba_endExposure(session); break;
    case 7: orba_beginLocalBoost(session); break;
    case 8: {
      // Reaches one above the maximum, to try a level out of range.
      const uint32_t level = in.below(ORBA_LOCALBOOST_MAX_LEVEL + 2);
      orba_setLocalBoost(session, nullptr, nullptr, nullptr, nullptr, &level);
      break;
    }
    case 9: orba_endLocalBoost(session); break;
    case 10: orba_beginFlip(session); break;
    case 11: orba_setFlip(session, in.below(5)); break;
    case 12: orba_endFlip(session); break;
    case 13: orba_beginRotate(session); break;
    case 14: orba_setRotate(session, in.below(5)); break;
    case 15: orba_endRotate(session); break;
    case 16: orba_doCrop(session, run.rect()); break;
    case 17: orba_doEllipticCrop(session, run.rect()); break;
    case 18: orba_undo(session); break;
    case 19: orba_undoAll(session); break;
    case 20: {
      UTIL_SIZE size;
      orba_getCurrentImageSize(session, &size);
      break;
    }
    case 21:
      // An iterator begun on the old screen stays in `render`, so later steps may still advance or
      // abort it.
      run.screen.reset();
      orba_createScreen(session, run.side(), run.side(), kScreenModes[in.below(std::size(kScreenModes))], nullptr,
                        run.screen.receive());
      break;
    case 22: orba_renderScreen(screen, nullptr); break;
    case 23: orba_renderScreen(screen, run.started()); break;
    case 24: orba_setZoom(screen, run.level() * 4); break;
    case 25: orba_setPan(screen, run.level(), run.level()); break;
    case 26: {
      UTIL_RECT rect = run.rect();
      orba_setZoomRect(screen, &rect);
      break;
    }
    case 27: orba_setScreenRotation(screen, in.below(5)); break;
    case 28: orba_setScreenSharpness(screen, static_cast<int32_t>(in.below(ORBA_MAX_SHARPNESS + 2))); break;
    case 29: {
      UTIL_POINT point{run.offset(), run.offset()};
      orba_coordScreenToCurrent(screen, &point);
      orba_coordCurrentToScreen(screen, &point);
      break;
    }
    case 30:
      // A target stays until no render can write into it.
      if (!run.render) {
        run.target.reset();
        orba_createImage(nullptr, run.side(), run.side(), 0, UTIL_COLORMODE_ARGB8888, run.target.receive());
      }
      // Empty if creation failed, or if a render was already under way before there was a target.
      if (run.target)
        orba_renderAsRawToBuffer(session, run.target.get(), in.below(2), in.below(2) ? run.started() : nullptr);
      break;
    case 31:
      // The exchange empties the field, so the destructor cannot free the same data again. While
      // an iterator is held, the buffer is kept and passed on as it stands.
      if (!run.render) oslmem_free(std::exchange(run.jpeg, {}).data);
      orba_renderToBuffer(session, &run.jpeg, in.below(2) ? 0 : in.below(1 << 14), run.side(), run.side(), in.below(2),
                          ORBA_IMAGEFORMAT_JPEG, in.below(2) ? run.started() : nullptr);
      break;
    // The iterator is kept after its last step or an abort, so further calls on it are tried too.
    case 32: orba_doNextIteration(run.render.get()); break;
    case 33: orba_abortIterator(run.render.get()); break;
    case 34: run.render.reset(); break;
    case 35: orba_uthSetRenderBlockSize(session, static_cast<int32_t>(in.below(9)), static_cast<int32_t>(in.below(9)));
  }
}

/// A picture with detail in every corner, so that a misplaced block shows.
ZOLERROR openPattern(Run& run, int32_t width, int32_t height) {
  ZOL_TRY(orba_createImage(nullptr, width, height, 0, UTIL_COLORMODE_ARGB8888, run.source.receive()));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = run.source->buffer->data + y * run.source->scanline;
    for (int32_t x = 0; x < width; ++x) {
      // The casts wrap at 256: x = 40 and y = 60 give 255, 24, 44, 60.
      const uint8_t pixel[] = {255, static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5),
                               static_cast<uint8_t>((x ^ y) * 3)};
      std::memcpy(row + 4 * x, pixel, sizeof pixel);
    }
  }
  return orba_newSessionWithRaw(run.source.get(), run.session.receive());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  Run run(input);
  const int32_t width = 1 + run.side(), height = 1 + run.side();
  // Read even when the pattern is chosen, so the bytes after it keep their meaning.
  const ORBA_COLOR color = input.take<uint32_t>();
  const ZOLERROR opened = input.below(2) ? openPattern(run, width, height)
                                         : orba_newSessionWithColor(color, width, height, run.session.receive());
  if (opened != ZOLERR_OK) return 0;
  // Ends because each step takes at least one byte; a step that runs short reads zeros.
  while (!input.empty()) {
    step(run);
    run.adopt();
  }
  return 0;
}
