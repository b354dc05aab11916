/*
 * Runs a table of library calls, each made while the session is in a state that forbids it, and
 * expects ZOLERR_WRONG_STATE. For each case a fresh scene is built, `before` brings it into that
 * state, and `call` makes the forbidden call. A render left running is then finished and an open
 * effect closed, after which the session must still give the same pixels as an untouched one. The
 * scene holds the iterators, so that a render begun in `before` is still in progress during `call`
 * and can be completed afterwards.
 */
#include <functional>

#include "tests/session/session_rig.h"

namespace fotoquel::test {
namespace {

/// A session with a screen, and the iterators of the renders that a case leaves running.
struct Scene {
  // The JPEG is made by a temporary editor that is gone once `session` is built; the bytes are
  // moved into `session`, which owns them.
  Scene() : session(jpegOf(Editor(scene(90, 70)))) {
    EXPECT_OK(orba_createScreen(session, 40, 30, UTIL_COLORMODE_ARGB8888, nullptr, screen.receive()));
  }

  /// Starts a JPEG render of the whole picture and takes a few of its steps.
  ZOLERROR startRender() {
    ZOL_TRY(renderJpeg(session, output.stream(), render.receive()));
    return stepTwice(render);
  }

  ZOLERROR startScreenRender() {
    ZOL_TRY(orba_renderScreen(screen.get(), drawing.receive()));
    return stepTwice(drawing);
  }

  // Both steps must give ZOLERR_OK, so the picture has to be large enough for the render to be
  // unfinished after them.
  static ZOLERROR stepTwice(const OwnedIterator& iterator) {
    ZOL_TRY(orba_doNextIteration(iterator.get()));
    return orba_doNextIteration(iterator.get());
  }

  // Members are destroyed from last to first: the iterators go before the output and the screen
  // they draw to, and the session goes last.
  Editor session;
  OwnedScreen screen;
  Output output;
  OwnedIterator render, drawing;
};

struct WrongTime {
  const char* name;
  std::function<ZOLERROR(Scene&)> before;  ///< Brings the session to the state in which `call` is wrong.
  std::function<ZOLERROR(Scene&)> call;
};

ZOLERROR nothing(Scene&) { return ZOLERR_OK; }
ZOLERROR duringRender(Scene& scene) { return scene.startRender(); }
ZOLERROR duringScreenRender(Scene& scene) { return scene.startScreenRender(); }
ZOLERROR withBrightnessOpen(Scene& scene) { return orba_beginBrightness(scene.session); }

// The iterator stays in the scene after the abort, so the case can try to step it and the clean-up
// still sees it.
ZOLERROR abortedRender(Scene& scene) {
  ZOL_TRY(scene.startRender());
  return orba_abortIterator(scene.render.get());
}

ZOLERROR finishedThenNextStarted(Scene& scene) {
  ZOL_TRY(scene.startRender());
  if (const ZOLERROR result = runToEnd(scene.render); result != ZOLERR_FINISHED) return result;
  // Moved out first, because `startRender` receives the new iterator into `scene.render`. The old
  // one thus lives until the second render is under way, and is destroyed during it.
  OwnedIterator finished = std::move(scene.render);
  ZOL_TRY(scene.startRender());
  finished.reset();  // Must leave the running render alone.
  return ZOLERR_OK;
}

TEST(WrongTime, EveryCallAtTheWrongTimeGetsWrongStateAndHarmsNothing) {
  UTIL_SIZE size{};
  UTIL_POINT point{3, 4};
  UTIL_RECT zoom{0, 0, 20, 20};
  // The reference comes from a scene that no case has touched; the temporary lives until this
  // statement ends.
  const Picture expected = pixelsOf(Scene().session);
  const WrongTime cases[] = {
      {"set with no effect open", nothing, [](Scene& s) { return orba_setBrightness(s.session, 0.3f); }},
      {"set of another effect", withBrightnessOpen, [](Scene& s) { return orba_setExposure(s.session, 0.3f); }},
      {"begin with one open", withBrightnessOpen, [](Scene& s) { return orba_beginRotate(s.session); }},
      {"undo with one open", withBrightnessOpen, [](Scene& s) { return orba_undo(s.session); }},
      {"undo with one open after a render",
       [](Scene& s) -> ZOLERROR {
         ZOL_TRY(withBrightnessOpen(s));
         // Rendering with the effect open must not close it, so the undo that follows is still
         // refused.
         pixelsOf(s.session);
         return ZOLERR_OK;
       },
       [](Scene& s) { return orba_undo(s.session); }},
      {"a second render", duringRender, [](Scene& s) { return renderJpeg(s.session, s.output.stream()); }},
      {"a raw render", duringRender,
       [](Scene& s) {
         // The target has the size of the source, so that the running render is what makes this
         // call wrong.
         Picture picture{90, 70};
         ImageOver target(picture, UTIL_COLORMODE_ARGB8888);
         return orba_renderAsRawToBuffer(s.session, &target.image, ORBA_OUTPUT_FIT, nullptr);
       }},
      {"undo in a render", duringRender, [](Scene& s) { return orba_undo(s.session); }},
      {"size in a render", duringRender, [&](Scene& s) { return orba_getCurrentImageSize(s.session, &size); }},
      {"source size in a render", duringRender, [&](Scene& s) { return orba_getSourceImageSize(s.session, &size); }},
      {"source result in a render", duringRender, [](Scene& s) { return orba_getSourceRenderResult(s.session); }},
      {"begin in a render", duringRender, [](Scene& s) { return orba_beginExposure(s.session); }},
      {"crop in a render", duringRender,
       [](Scene& s) {
         return orba_doEllipticCrop(s.session, {0, 0, 30, 30});
       }},
      {"new source in a render", duringRender,
       [](Scene& s) { return orba_setSourceColor(s.session, ORBA_ARGB(255, 1, 2, 3), 5, 5); }},
      {"background in a render", duringRender,
       [](Scene& s) { return orba_setBackgroundColor(s.session, ORBA_ARGB(255, 1, 2, 3)); }},
      {"blending in a render", duringRender, [](Scene& s) { return orba_blendBackgroundColor(s.session, 1); }},
      {"zoom in a render", duringRender, [](Scene& s) { return orba_setZoom(s.screen.get(), 3); }},
      {"pan in a render", duringRender, [](Scene& s) { return orba_setPan(s.screen.get(), 0.2f, 0.1f); }},
      {"zoom point in a render", duringRender, [&](Scene& s) { return orba_setZoomPoint(s.screen.get(), 2, &point); }},
      {"coordinates in a render", duringRender,
       [&](Scene& s) { return orba_coordCurrentToScreen(s.screen.get(), &point); }},
      {"screen render in a render", duringRender, [](Scene& s) { return orba_renderScreen(s.screen.get(), nullptr); }},
      {"render in a screen render", duringScreenRender,
       [](Scene& s) { return renderJpeg(s.session, s.output.stream()); }},
      {"undo in a screen render", duringScreenRender, [](Scene& s) { return orba_undo(s.session); }},
      {"crop in a screen render", duringScreenRender,
       [](Scene& s) {
         return orba_doCrop(s.session, {1, 1, 9, 9});
       }},
      {"zoom rect in a screen render", duringScreenRender,
       [&](Scene& s) { return orba_setZoomRect(s.screen.get(), &zoom); }},
      {"rotation in a screen render", duringScreenRender,
       [](Scene& s) { return orba_setScreenRotation(s.screen.get(), ORBA_ROTATE_HALF); }},
      {"sharpness in a screen render", duringScreenRender,
       [](Scene& s) { return orba_setScreenSharpness(s.screen.get(), 0); }},
      {"a step after an abort", abortedRender, [](Scene& s) { return orba_doNextIteration(s.render.get()); }},
      {"a render after the last one's iterator went", finishedThenNextStarted,
       [](Scene& s) { return renderJpeg(s.session, s.output.stream()); }},
  };
  for (const WrongTime& wrong : cases) {
    Scene state;
    ASSERT_OK(wrong.before(state)) << wrong.name;
    EXPECT_EQ(wrong.call(state), ZOLERR_WRONG_STATE) << wrong.name;
    if (state.render) {
      const ZOLERROR ended = runToEnd(state.render);
      // ZOLERR_WRONG_STATE is accepted for the sake of the aborted render, which cannot be run
      // further.
      EXPECT_TRUE(ended == ZOLERR_FINISHED || ended == ZOLERR_WRONG_STATE) << wrong.name;
      // Released here because the closing `pixelsOf` needs a session with no render in progress.
      state.render.reset();
    }
    if (state.drawing) {
      EXPECT_EQ(runToEnd(state.drawing), ZOLERR_FINISHED) << wrong.name;
      state.drawing.reset();
    }
    // Called in every case, so it has to succeed also when no effect is open. No case gets a
    // brightness accepted, so closing the effect leaves the picture unchanged.
    EXPECT_OK(orba_endBrightness(state.session));
    EXPECT_EQ(pixelsOf(state.session), expected) << wrong.name;
  }
}

}  // namespace
}  // namespace fotoquel::test
