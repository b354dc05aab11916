/*
 * Checks rendering mostly by comparing the library with itself: one picture is rendered along
 * different roads, and the results must agree byte for byte. The roads differ in target, in way of
 * opening, in block size, in decode mode, or in running at once against running through an
 * iterator. While an iterator is unfinished it holds its session, and other calls on that session
 * are refused until it ends or is aborted. Further tests stop, starve or misdirect a render and
 * look at what is left in the target, the source and the session. Many expectations depend on what
 * a session has already rendered, so the order of calls within a test matters.
 */
#include <cmath>
#include <optional>

#include "tests/jpeg/voskel_support.h"
#include "tests/session/session_rig.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

constexpr auto kJpeg = ORBA_IMAGEFORMAT_JPEG;
constexpr auto kFit = ORBA_OUTPUT_FIT;

// The file is made by the library's own encoder, so tests that start from it need no outside codec
// and judge consistency, not fidelity.
Bytes sceneAsJpeg(int width, int height) { return jpegOf(Editor(scene(width, height))); }

// The size of 150 x 70 given to each target is that of the source, so that their bytes can be
// compared with those of jpegOf.
TEST(Render, EveryJpegTargetGetsTheSameBytesAtOnceOrInSteps) {
  const Editor session(sceneAsJpeg(150, 70));
  const Bytes expected = jpegOf(session);
  for (const bool stepped : {false, true}) {
    const TempFile byPath, byHandle;
    OwnedFile handle;
    OwnedBuffer buffer;
    ASSERT_OK(oslfile_open(byHandle.path(), OSLFILE_WRITE, handle.receive()));
    ASSERT_OK(orba_createBuffer(0, buffer.receive()));
    const Output output;
    Owned<QXENCODER, qxencoder_destroy> encoder;
    ASSERT_OK(orba_createEncoderFromFormat(output.stream(), kJpeg, encoder.receive()));

    // The four targets share one signature. A null iterator pointer asks for the whole render
    // within the call; otherwise the call only sets the render up, and the caller takes the steps.
    const std::function<ZOLERROR(ZOLITERATOR**)> renders[] = {
        [&](ZOLITERATOR** it) { return orba_renderToFile(session, byPath.path(), 150, 70, kFit, kJpeg, it); },
        [&](ZOLITERATOR** it) { return orba_renderToFileHandle(session, handle.get(), 150, 70, kFit, kJpeg, it); },
        [&](ZOLITERATOR** it) { return orba_renderToBuffer(session, buffer.get(), 0, 150, 70, kFit, kJpeg, it); },
        [&](ZOLITERATOR** it) { return orba_renderToEncoder(session, encoder.get(), 150, 70, kFit, it); }};
    for (const auto& render : renders) {
      OwnedIterator iterator;
      ASSERT_OK(render(stepped ? iterator.receive() : nullptr));
      if (stepped) {
        EXPECT_EQ(runToEnd(iterator), ZOLERR_FINISHED);
        uint32_t estimated = 0, taken = 0;
        // Here the estimate is read after the last step, when it must equal the count of steps
        // really taken.
        EXPECT_OK(orba_estimateIterationCount(iterator.get(), &estimated));
        EXPECT_OK(orba_getCurIterationCount(iterator.get(), &taken));
        EXPECT_EQ(estimated, taken);
      }
    }
    // The file behind the handle is read while the handle is still open, so a finished render may
    // not leave bytes waiting in it.
    for (const Bytes& bytes :
         {byPath.read(), byHandle.read(), Bytes(buffer->data, buffer->data + buffer->size), output.bytes()}) {
      EXPECT_TRUE(bytes == expected);
    }
  }
}

// The local boost analyses the picture before the blocks, in steps of its own; the estimate counts them too, on every
// target, whether the render analyses (after the source changed) or reuses the analysis.
TEST(Render, AnalysingRendersTakeTheStepsThatTheyEstimate) {
  const Picture picture = scene(300, 170);
  for (const bool jpeg : {false, true}) {
    const Editor session = jpeg ? Editor(jpegOf(Editor(picture))) : Editor(picture);
    ASSERT_OK(boost(session, 8));
    Picture raw{120, 90}, shown{64, 48};
    ImageOver image(raw, UTIL_COLORMODE_ARGB8888);
    // The screen draws straight into the memory of shown, which is declared before the screen and
    // so outlives it.
    UTIL_BUFFER screenBuffer{static_cast<uint32_t>(shown.bytes.size()), shown.bytes.data()};
    OwnedScreen screen;
    ASSERT_OK(orba_createScreen(session, 64, 48, UTIL_COLORMODE_ARGB8888, &screenBuffer, screen.receive()));
    const Output output;
    // The screen comes last on purpose: the check after the loops needs it to have been drawn with
    // nothing changed since.
    const std::function<ZOLERROR(ZOLITERATOR**)> renders[] = {
        [&](ZOLITERATOR** it) { return orba_render(session, output.stream(), 150, 70, kFit, kJpeg, it); },
        [&](ZOLITERATOR** it) { return orba_renderAsRawToBuffer(session, &image.image, kFit, it); },
        [&](ZOLITERATOR** it) { return orba_renderScreen(screen.get(), it); }};
    for (size_t target = 0; target < std::size(renders); ++target) {
      for (const bool analyses : {true, false}) {
        SCOPED_TRACE(testing::Message() << "jpeg " << jpeg << " target " << target << " analyses " << analyses);
        // Either makes the screen draw again.
        if (analyses) {
          ASSERT_OK(orba_signalSessionEvent(session, ORBA_EVENT_SOURCE_CHANGED));
        } else {
          // The zoom differs for each target, 1.5, 2.5 and 3.5, so that setting it is a real
          // change and the screen cannot skip the drawing. The picture itself is untouched, so the
          // analysis stays valid.
          ASSERT_OK(orba_setZoom(screen.get(), 1.5f + static_cast<float>(target)));
        }
        OwnedIterator iterator;
        ASSERT_OK(renders[target](iterator.receive()));
        uint32_t estimated = 0, taken = 0;
        // The estimate is asked for before the first step, so it must foresee the steps of the
        // analysis and cannot simply repeat a running count.
        ASSERT_OK(orba_estimateIterationCount(iterator.get(), &estimated));
        EXPECT_EQ(runToEnd(iterator), ZOLERR_FINISHED);
        EXPECT_OK(orba_getCurIterationCount(iterator.get(), &taken));
        EXPECT_EQ(estimated, taken);
      }
    }
    // A screen with nothing new to draw finishes at its first step, as it says.
    OwnedIterator unchanged;
    ASSERT_OK(orba_renderScreen(screen.get(), unchanged.receive()));
    uint32_t estimated = 0;
    ASSERT_OK(orba_estimateIterationCount(unchanged.get(), &estimated));
    // The single estimated step is the one that reports the end, so the finishing step counts as a
    // step as well.
    EXPECT_EQ(orba_doNextIteration(unchanged.get()), ZOLERR_FINISHED);
    EXPECT_EQ(estimated, 1u);
  }
}

TEST(Render, EveryWayToOpenAJpegGivesTheSamePicture) {
  const Bytes jpeg = sceneAsJpeg(70, 50);
  const TempFile file(jpeg);
  const Bytes expected = jpegOf(Editor(jpeg));
  // The session and the decoder each get a stream of their own, as reading through one would move
  // the position of the other.
  const Input stream(jpeg), decoded(jpeg);
  OwnedFile handle;
  ASSERT_OK(oslfile_open(file.path(), OSLFILE_READ, handle.receive()));
  ORBA_IMAGEFORMAT format = 0;
  // The format is probed through the same handle that a session is opened from below, so the probe
  // must leave the handle fit for reading the file from its start.
  ASSERT_OK(orba_getImageTypeFromHdrFileHandle(handle.get(), &format));
  Owned<QXDECODER, qxdecoder_destroy> decoder;
  ASSERT_OK(orba_createDecoderFromFormat(decoded.stream(), format, decoder.receive()));

  OwnedSession sessions[5];
  ASSERT_OK(orba_newSessionWithFile(file.path(), format, sessions[0].receive()));
  ASSERT_OK(orba_newSessionWithFileHandle(handle.get(), format, sessions[1].receive()));
  ASSERT_OK(orba_createSession(stream.stream(), format, sessions[2].receive()));
  ASSERT_OK(orba_createSessionFromDecoder(decoder.get(), sessions[3].receive()));
  // The last session starts as a single pixel of colour and then has its source replaced, which
  // must leave no trace of the first source or its size.
  ASSERT_OK(orba_newSessionWithColor(0, 1, 1, sessions[4].receive()));
  ASSERT_OK(orba_setSourceImageFile(sessions[4].get(), file.path(), format));
  const Picture direct = pixelsOf(Editor(jpeg));
  for (const OwnedSession& session : sessions) {
    // Raw pixels and saved bytes are both compared, since a render to pixels and a render to a
    // JPEG may take different paths through the library.
    EXPECT_EQ(pixelsOf(session.get()), direct);
    EXPECT_TRUE(jpegOf(session.get()) == expected);
  }
}

// A JPEG render of a fresh session records the index as it decodes, where a reduced render has it recorded first.
// Either way round, the two renders and the picture at its size afterwards come out the same.
TEST(Render, RecordingTheIndexOnTheWayLeavesWhatItsPreparationLeaves) {
  for (const ORBA_COLORSPACING spacing : kSpacings) {
    const Bytes file = encode(scene(203, 117), spacing);
    const TempFile path(file);
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << spacing << (fromFile ? ", from a file" : ", from a buffer"));
      struct Renders {
        Bytes jpeg;
        // About half of 203 x 117, small enough that this render is a reduced one.
        Picture reduced{101, 58};
        Picture whole;
      };
      // Runs the same three renders on a new session; only the place of the JPEG render changes,
      // before or after the reduced one. That order decides whether the index is recorded during
      // the save or ahead of the reduced render.
      const auto renderInTurn = [&](bool jpegFirst) {
        Renders renders;
        // The session reads from the memory of file without a copy being made here, so file must
        // stay alive and unchanged for as long as the session does.
        UTIL_BUFFER buffer{static_cast<uint32_t>(file.size()), const_cast<uint8_t*>(file.data())};
        OwnedSession session;
        EXPECT_OK(fromFile ? orba_newSessionWithFile(path.path(), ORBA_IMAGEFORMAT_JPEG, session.receive())
                           : orba_newSessionWithBuffer(&buffer, ORBA_IMAGEFORMAT_JPEG, session.receive()));
        EXPECT_OK(brighten(session.get(), 0.2F));
        const QXBITMAP reduced = renders.reduced.view(UTIL_COLORMODE_ARGB8888);
        // Exactly one of the two conditional saves runs, so both orders make the same number of
        // renders and end with the same state to compare.
        if (jpegFirst) renders.jpeg = jpegOf(session.get());
        EXPECT_OK(orba_renderToBitmap(session.get(), &reduced, ORBA_OUTPUT_STRETCH));
        if (!jpegFirst) renders.jpeg = jpegOf(session.get());
        renders.whole = pixelsOf(session.get(), UTIL_COLORMODE_AYUV4444);
        // Recording the index must not leave a complaint about a source that is whole.
        EXPECT_EQ(orba_getSourceRenderResult(session.get()), ZOLERR_OK);
        return renders;
      };
      const Renders onTheWay = renderInTurn(true);
      const Renders prepared = renderInTurn(false);
      EXPECT_TRUE(onTheWay.jpeg == prepared.jpeg);
      EXPECT_EQ(onTheWay.reduced, prepared.reduced);
      EXPECT_EQ(onTheWay.whole, prepared.whole);
    }
  }
}

TEST(Render, FitCentresOnTheBackgroundAndStretchFills) {
  OwnedSession session;
  // The colour is given with alpha 0, yet the pixels are expected with alpha 255: a source of one
  // colour is shown opaque.
  ASSERT_OK(orba_newSessionWithColor(ORBA_ARGB(0, 10, 20, 30), 64, 32, session.receive()));
  ASSERT_OK(orba_setBackgroundColor(session.get(), ORBA_ARGB(255, 200, 0, 0)));
  const Bytes color{255, 10, 20, 30}, background{255, 200, 0, 0};
  Picture target{32, 32};
  const QXBITMAP bitmap = target.view(UTIL_COLORMODE_ARGB8888);
  // Fitted, the picture is 32 by 16, centred on an even row: rows 8 to 23.
  const auto filled = [&](int firstRow, int rows) {
    Picture expected{32, 32};
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const Bytes& pixel = y >= firstRow && y < firstRow + rows ? color : background;
        std::copy(pixel.begin(), pixel.end(), &expected.at(x, y));
      }
    }
    return expected;
  };
  ASSERT_OK(orba_renderToBitmap(session.get(), &bitmap, kFit));
  EXPECT_EQ(target, filled(8, 16));
  // The target still holds the bars of the fitted render, so stretching must write all 32 rows to
  // pass.
  ASSERT_OK(orba_renderToBitmap(session.get(), &bitmap, ORBA_OUTPUT_STRETCH));
  EXPECT_EQ(target, filled(0, 32));
}

// The engine renders in blocks, and a resampled pixel must not depend on where its block begins: every block size
// gives one picture, that of the default blocks, enlarged or reduced, at any edge.
TEST(Render, EveryBlockSizeGivesTheSamePicture) {
  Picture stripes = scene(203, 117);
  for (int y = 0; y < stripes.height; ++y) {
    // Green jumps between 0 and 255 at every third column. Detail this sharp turns a small shift
    // of the sampling position into a large difference, which a smooth picture would hide.
    for (int x = 0; x < stripes.width; ++x) stripes.at(x, y, 2) = x % 3 == 0 ? 255 : 0;
  }
  // Unequal pairs are included so that an error that confuses a block's width with its height
  // shows up.
  constexpr UTIL_POINT kShifts[] = {{3, 3}, {10, 10}, {4, 8}, {9, 3}};
  // Stretched from 203 x 117, the first size enlarges the width and reduces the height, the second
  // reduces both, and the third reduces the width and enlarges the height.
  for (const UTIL_SIZE size : {UTIL_SIZE{700, 90}, {100, 60}, {61, 200}}) {
    for (const ORBA_OUTPUTOPTION option : {kFit, ORBA_OUTPUT_STRETCH}) {
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " option " << option);
      // Without a value the block size is never set, which gives the reference. Each call opens a
      // new session, so no setting carries over from one size to the next.
      const auto render = [&](std::optional<UTIL_POINT> shifts) {
        const Editor session(stripes);
        if (shifts) {
          EXPECT_OK(orba_uthSetRenderBlockSize(session, shifts->x, shifts->y));
        }
        Picture picture{size.width, size.height};
        ImageOver target(picture, UTIL_COLORMODE_ARGB8888);
        EXPECT_OK(orba_renderAsRawToBuffer(session, &target.image, option, nullptr));
        return picture;
      };
      const Picture expected = render(std::nullopt);
      for (const UTIL_POINT shifts : kShifts) {
        const Picture shown = render(shifts);
        EXPECT_EQ(shown, expected) << shifts.x << ", " << shifts.y << ": up to "
                                   << maxDifference(shown.bytes, expected.bytes) << " levels apart";
      }
    }
  }
}

TEST(Render, ACutSourceSucceedsAndSaysSo) {
  Bytes jpeg = sceneAsJpeg(96, 96);
  const Picture whole = pixelsOf(Editor(jpeg));
  // Two thirds of the bytes keep the headers and the upper part of the picture, so there is
  // something to show before the data ends.
  jpeg.resize(jpeg.size() * 2 / 3);
  const Editor session(jpeg);
  // Only the top 16 rows are compared, as they are decoded from data ahead of the cut. What the
  // missing part looks like is left open.
  EXPECT_EQ(pixelsOf(session).crop({0, 0, 96, 16}), whole.crop({0, 0, 96, 16}));
  // The render itself reports success; the shortage is told only by this separate query.
  EXPECT_EQ(orba_getSourceRenderResult(session), ZOLERR_ENDED_EARLY);
  // The later renders may use what the first one learned about the source, and must still report
  // that it ended early.
  for (int again = 0; again < 2; ++again) {
    jpegOf(session);
    EXPECT_EQ(orba_getSourceRenderResult(session), ZOLERR_ENDED_EARLY);
  }
}

TEST(Render, NothingTouchesTheGraphWhileOneRuns) {
  const Editor session(sceneAsJpeg(200, 64));
  ASSERT_OK(brighten(session, 0.1f));
  // This is taken before the iterator exists, because a second render is refused while one is
  // running.
  const Bytes expected = jpegOf(session);
  OwnedScreen screen;
  ASSERT_OK(orba_createScreen(session, 32, 32, UTIL_COLORMODE_ARGB8888, nullptr, screen.receive()));
  const Output output;
  OwnedIterator iterator;
  ASSERT_OK(renderJpeg(session, output.stream(), iterator.receive()));
  // Each step must return ZOLERR_OK and not ZOLERR_FINISHED, which proves that the render is still
  // under way when the calls below are made.
  for (int step = 0; step < 4; ++step) ASSERT_OK(orba_doNextIteration(iterator.get()));

  UTIL_SIZE size;
  UTIL_POINT point{};
  // The calls cover editing, source queries, metadata, cache settings, the screen and a second
  // render. The list is evaluated in order, and none of the calls may end the running render.
  const ZOLERROR results[] = {orba_undo(session),
                              orba_beginFlip(session),
                              orba_doCrop(session, {0, 0, 8, 8}),
                              orba_setSourceColor(session, 0, 1, 1),
                              orba_getSourceImageSize(session, &size),
                              xmif_setEXIFData(session, nullptr),
                              orba_uthSetVoskelCacheSize(session, 1),
                              orba_renderScreen(screen.get(), nullptr),
                              orba_setZoom(screen.get(), 2),
                              orba_setScreenRotation(screen.get(), 0),
                              orba_coordScreenToCurrent(screen.get(), &point),
                              orba_render(session, output.stream(), 8, 8, kFit, kJpeg, nullptr)};
  // The loop variable is a reference, so its distance from the start of the array is the number of
  // the failing call.
  for (const ZOLERROR& result : results) EXPECT_EQ(result, ZOLERR_WRONG_STATE) << "call " << &result - results;
  // Destroying the screen is allowed in the middle of the render and must not disturb it.
  screen.reset();
  EXPECT_EQ(runToEnd(iterator), ZOLERR_FINISHED);
  // Equal bytes show that the refused calls changed nothing, and that the refused render wrote
  // nothing into the output stream that it shared with this one.
  EXPECT_TRUE(output.bytes() == expected);
}

TEST(Render, AnIteratorTouchesNoOtherRenderAndMayOutliveItsSession) {
  const Bytes jpeg = sceneAsJpeg(200, 64);
  const Bytes expected = jpegOf(Editor(jpeg));
  Editor session(jpeg);
  const Output outputs[4];
  OwnedIterator aborted, finished, running, orphan;
  // Aborting releases the session: the next render could not start otherwise. One step is taken
  // first so that there is work to give up.
  ASSERT_OK(renderJpeg(session, outputs[0].stream(), aborted.receive()));
  ASSERT_OK(orba_doNextIteration(aborted.get()));
  ASSERT_OK(orba_abortIterator(aborted.get()));
  ASSERT_OK(renderJpeg(session, outputs[1].stream(), finished.receive()));
  EXPECT_EQ(runToEnd(finished), ZOLERR_FINISHED);

  ASSERT_OK(renderJpeg(session, outputs[2].stream(), running.receive()));
  // While another render runs, the old iterators are stepped, aborted and destroyed. Stepping an
  // aborted one is an error and aborting a finished one is harmless, but neither may reach the
  // render that now holds the session.
  EXPECT_EQ(orba_doNextIteration(aborted.get()), ZOLERR_WRONG_STATE);
  EXPECT_OK(orba_abortIterator(finished.get()));
  aborted.reset();
  finished.reset();
  EXPECT_EQ(runToEnd(running), ZOLERR_FINISHED);
  EXPECT_TRUE(outputs[1].bytes() == expected && outputs[2].bytes() == expected);

  ASSERT_OK(renderJpeg(session, outputs[3].stream(), orphan.receive()));
  // Closing the session leaves the orphan as a valid object: its step returns an error instead of
  // using the session that is gone, and it can still be destroyed normally at the end of the
  // scope.
  session.close();
  EXPECT_EQ(orba_doNextIteration(orphan.get()), ZOLERR_WRONG_STATE);
}

// A buffer keeps whatever the render wrote before it stopped; a file, by path or by handle, must hold the same. A step
// that fails writes nothing more than the bytes that it had made.
// Under a path the file that was there stays as it was (here, empty): the new one takes its name only when whole.
TEST(Render, AnAbortedOrFailedRenderLeavesInAFileHandleWhatItLeavesInABuffer) {
  const Editor session(sceneAsJpeg(640, 480));
  const Bytes whole = jpegOf(session);  // This builds the index too, so that the steps below are blocks.
  enum Target { kPath, kHandle, kBuffer };
  struct Stopped {
    Bytes bytes;
    int steps;  ///< That succeeded.
  };
  // Starts a render to the chosen target, takes the given steps, then either aborts it or makes an
  // allocation fail, and returns what the target holds. The steps returned are those that
  // succeeded, so a failing run can be compared with a clean abort at the same point.
  const auto stopAfter = [&](int steps, bool failing, Target target) {
    const TempFile file;
    OwnedFile handle;
    OwnedBuffer buffer;
    EXPECT_OK(orba_createBuffer(0, buffer.receive()));
    OwnedIterator iterator;
    if (target == kPath) {
      EXPECT_OK(orba_renderToFile(session, file.path(), 640, 480, kFit, kJpeg, iterator.receive()));
    } else if (target == kHandle) {
      EXPECT_OK(oslfile_open(file.path(), OSLFILE_WRITE, handle.receive()));
      EXPECT_OK(orba_renderToFileHandle(session, handle.get(), 640, 480, kFit, kJpeg, iterator.receive()));
    } else {
      EXPECT_OK(orba_renderToBuffer(session, buffer.get(), 0, 640, 480, kFit, kJpeg, iterator.receive()));
    }
    for (int i = 0; i < steps; ++i) EXPECT_OK(orba_doNextIteration(iterator.get()));
    if (failing) {
      // The next allocation fails, in whichever step it comes.
      heap.failAt = heap.allocations + 1;
      while (orba_doNextIteration(iterator.get()) == ZOLERR_OK) ++steps;
      // Injection is switched off before anything else is allocated, or the clean-up and the
      // reading of the result could be hit as well.
      heap.failAt = 0;
    } else {
      EXPECT_OK(orba_abortIterator(iterator.get()));
    }
    // The order matters: the iterator goes first, while the handle that it writes to is still
    // open, and the handle is closed before the file is read back.
    iterator.reset();
    handle.reset();
    return Stopped{target == kBuffer ? Bytes(buffer->data, buffer->data + buffer->size) : file.read(), steps};
  };
  size_t longest = 0;
  for (const int steps : {0, 1, 2, 3, 20, 57, 120}) {
    SCOPED_TRACE(testing::Message() << steps << " steps");
    // The buffer serves as the reference for the handle: both are aborted after the same number of
    // steps.
    const Bytes inBuffer = stopAfter(steps, false, kBuffer).bytes;
    EXPECT_TRUE(stopAfter(steps, false, kPath).bytes.empty());
    const Bytes failedUnderPath = stopAfter(steps, true, kPath).bytes;  // Or whole, when no allocation was left.
    EXPECT_TRUE(failedUnderPath.empty() || failedUnderPath == whole);
    EXPECT_TRUE(stopAfter(steps, false, kHandle).bytes == inBuffer);
    longest = std::max(longest, inBuffer.size());
    for (const Target target : {kHandle, kBuffer}) {
      const Stopped failed = stopAfter(steps, true, target);
      // What was written must be a prefix of the whole file. The min keeps first() within its
      // precondition, and output longer than the whole still fails, because the two ranges then
      // differ in length.
      EXPECT_TRUE(
          std::ranges::equal(failed.bytes, std::span(whole).first(std::min(failed.bytes.size(), whole.size()))));
      // The clean abort is repeated with the number of steps that the failing run managed, so that
      // bytes finished before the failure cannot be lost. The failing run may hold more, from the
      // step that broke off.
      EXPECT_GE(failed.bytes.size(), stopAfter(failed.steps, false, kBuffer).bytes.size()) << "target " << target;
    }
  }
  EXPECT_GT(longest, size_t{32768});  // Beyond the file stream's buffer.
}

TEST(Render, NeverOverwritesItsSourceNorHidesAFullTarget) {
  const Bytes jpeg = sceneAsJpeg(200, 200);
  const TempFile file(jpeg);
  OwnedSession session;
  ASSERT_OK(orba_newSessionWithFile(file.path(), kJpeg, session.receive()));
  // Another spelling of the same file: /tmp/a would become /./tmp/a. Comparing the two paths as
  // text would miss that they are one file.
  const std::string alias = std::string("/.") + file.path();
  EXPECT_EQ(orba_renderToFile(session.get(), alias.c_str(), 8, 8, kFit, kJpeg, nullptr), ZOLERR_NOT_ALLOWED);
  EXPECT_TRUE(file.read() == jpeg);

  // On Linux, writes to /dev/full fail for lack of space. A small file may fit in the stream's
  // buffer and fail only when it is flushed, while a large one fails earlier, so both errors are
  // accepted.
  for (const int side : {8, 900}) {
    const ZOLERROR result = orba_renderToFile(session.get(), "/dev/full", side, side, kFit, kJpeg, nullptr);
    EXPECT_TRUE(result == ZOLERR_FILE_WRITE || result == ZOLERR_FILE_FLUSH) << result;
  }
  const Output capped(5000);
  OwnedIterator iterator;
  ASSERT_OK(renderJpeg(session.get(), capped.stream(), iterator.receive()));
  EXPECT_EQ(runToEnd(iterator), ZOLERR_NO_SPACE);
  // The error stays with the iterator: a further step repeats it and does not resume or report a
  // finished render.
  EXPECT_EQ(orba_doNextIteration(iterator.get()), ZOLERR_NO_SPACE);
}

// A render reads its source block by block as it writes, so a target over the source's own pixels (or file) would
// show a picture half overwritten. Each road refuses it and leaves the source as it was; a copy renders.
TEST(Render, NeverWritesIntoThePixelsThatItReads) {
  const Picture original = scene(64, 48);
  const Bytes jpeg = sceneAsJpeg(64, 48);
  for (const bool bitmapSource : {false, true}) {
    Picture pixels = original;
    // The image and the bitmap view describe the same memory, so whichever of them the session is
    // opened from, the other one overlaps it as a target.
    ImageOver source(pixels, UTIL_COLORMODE_ARGB8888);
    const QXBITMAP view = pixels.view(UTIL_COLORMODE_ARGB8888);
    OwnedSession session;
    ASSERT_OK(bitmapSource ? orba_newSessionWithBitmap(&view, session.receive())
                           : orba_newSessionWithRaw(&source.image, session.receive()));
    // After a half turn the first pixel written comes from the last one read, so rendering in
    // place would destroy pixels that are still needed.
    ASSERT_OK(rotate(session.get(), ORBA_ROTATE_HALF));
    OwnedScreen screen;
    // A screen over the source's memory can be created; it is the attempt to draw on it that is
    // refused.
    ASSERT_OK(orba_createScreen(session.get(), 64, 48, UTIL_COLORMODE_ARGB8888, &source.buffer, screen.receive()));
    const ZOLERROR results[] = {orba_renderAsRawToBuffer(session.get(), &source.image, kFit, nullptr),
                                orba_renderToBitmap(session.get(), &view, kFit),
                                orba_renderScreen(screen.get(), nullptr)};
    for (const ZOLERROR result : results) EXPECT_EQ(result, ZOLERR_NOT_ALLOWED) << bitmapSource << &result - results;
    EXPECT_EQ(pixels, original);
    // Rendering into separate memory still works after the refusals, and gives the picture turned
    // twice by a quarter.
    EXPECT_EQ(pixelsOf(session.get()), turnedClockwise(turnedClockwise(original)));
  }
  // The memory that a file was opened from is the source too.
  Bytes file = jpeg;
  UTIL_BUFFER buffer{static_cast<uint32_t>(file.size()), file.data()};
  OwnedSession session;
  ASSERT_OK(orba_newSessionWithBuffer(&buffer, kJpeg, session.receive()));
  // An 8 x 8 target with 32 bytes to a row would cover the first 256 bytes of the file that the
  // session decodes from.
  ZOLIMAGE over{&buffer, 8, 8, 32, UTIL_COLORMODE_ARGB8888};
  EXPECT_EQ(orba_renderAsRawToBuffer(session.get(), &over, kFit, nullptr), ZOLERR_NOT_ALLOWED);
  EXPECT_TRUE(file == jpeg);
}

TEST(Render, AnImageGetsABufferOnlyOnSuccess) {
  const Editor session(scene(8, 8));
  // Eight ARGB pixels need 32 bytes to a row, so 31 is one too few. The call must fail before it
  // puts a buffer into the image.
  ZOLIMAGE image{nullptr, 8, 8, 31, UTIL_COLORMODE_ARGB8888};
  EXPECT_EQ(orba_renderAsRawToBuffer(session, &image, kFit, nullptr), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(image.buffer, nullptr);
  image.scanline = 32;
  ASSERT_OK(orba_renderAsRawToBuffer(session, &image, kFit, nullptr));
  // The buffer that the library supplied now belongs to the caller, and OwnedBuffer releases it.
  const OwnedBuffer buffer(image.buffer);
  EXPECT_EQ(Bytes(buffer->data, buffer->data + buffer->size), scene(8, 8).bytes);
}

TEST(Render, SurvivesEveryFailedAllocation) {
  const TempFile file(sceneAsJpeg(40, 24)), saved;
  // The source file is prepared outside the callable, so failures strike only the session's work.
  // The sequence takes in a raw render, an effect that analyses the picture, and a save at half
  // size, and each ZOL_TRY hands a failure straight back.
  failEachAllocation([&]() -> ZOLERROR {
    OwnedSession session;
    ZOL_TRY(orba_newSessionWithFile(file.path(), kJpeg, session.receive()));
    Picture direct{40, 24};
    ImageOver target(direct, UTIL_COLORMODE_ARGB8888);
    ZOL_TRY(orba_renderAsRawToBuffer(session.get(), &target.image, kFit, nullptr));
    ZOL_TRY(boost(session.get(), 5));
    return orba_renderToFile(session.get(), saved.path(), 20, 12, kFit, kJpeg, nullptr);
  });
}

TEST(Session, RefusesWhatIsOutOfRange) {
  const Editor session(scene(8, 8));
  const Input stream(Bytes(32, 'x'));
  OwnedSession other;
  uint32_t size = 0;
  ORBA_IMAGEFORMAT format = 0;
  // All calls run while the array is being built, and the results are compared afterwards. A
  // quality of 1.000001 is accepted, which leaves room for rounding in the caller's arithmetic,
  // whereas NaN is refused although it is neither below nor above a limit. The last case
  // multiplies 16384 rows by 2^18 bytes, which is 2^32 and one more than a 32-bit size can hold.
  const std::pair<ZOLERROR, ZOLERROR> cases[] = {
      {orba_createSession(stream.stream(), ORBA_IMAGEFORMAT_UNKNOWN, other.receive()), ZOLERR_BAD_ARGUMENT},
      {orba_createSession(stream.stream(), ORBA_IMAGEFORMAT_RAW, other.receive()), ZOLERR_UNSUPPORTED_FORMAT},
      {orba_createSession(stream.stream(), 13, other.receive()), ZOLERR_UNSUPPORTED_FORMAT},
      {orba_setSourceImage(session, stream.stream(), ORBA_IMAGEFORMAT_RAW), ZOLERR_BAD_ARGUMENT},
      {orba_getImageType(stream.stream(), &format), ZOLERR_UNSUPPORTED_FORMAT},
      {orba_setSourceImageIndex(session, stream.stream()), ZOLERR_BAD_SIZE},
      {orba_render(session, stream.stream(), ZOLIMAGE_MAX_SIDE + 1, 1, kFit, kJpeg, nullptr), ZOLERR_BAD_ARGUMENT},
      {orba_setJpegQuality(session, 0), ZOLERR_BAD_ARGUMENT},
      {orba_setJpegQuality(session, NAN), ZOLERR_BAD_ARGUMENT},
      {orba_setJpegQuality(session, 1.000001f), ZOLERR_OK},
      {orba_doCrop(session, {0, 0, 7, 8}), ZOLERR_BAD_ARGUMENT},
      {orba_uthSetVoskelCacheSize(session, 1), ZOLERR_WRONG_STATE},
      {orba_calculateRawSize(1, 16384, 1u << 18, UTIL_COLORMODE_GRAY8, &size), ZOLERR_BAD_ARGUMENT}};
  for (const auto& c : cases) EXPECT_EQ(c.first, c.second) << "case " << &c - cases;

  // Only the part after the last dot counts, so "a.b.JPEG" is a JPEG. A name may consist of the
  // extension alone, as ".wbmp" does, but without a dot "png" is unknown.
  for (const auto& [name, expected] : {std::pair{"a.b.JPEG", kJpeg},
                                       {".wbmp", ORBA_IMAGEFORMAT_WBMP},
                                       {"a.tiff", ORBA_IMAGEFORMAT_TIFF},
                                       {"png", ORBA_IMAGEFORMAT_UNKNOWN}}) {
    EXPECT_EQ(ZOL_FAILED(orba_getImageTypeFromExt(name, &format)), expected == ORBA_IMAGEFORMAT_UNKNOWN);
    EXPECT_EQ(format, expected) << name;
  }
}

// Fewer coefficients decode faster and show less detail. Whatever mode the earlier renders took, a render shows what
// a session that never had another mode shows.
TEST(Session, EachRenderShowsTheDecodeModeThatItIsGiven) {
  const Bytes jpeg = sceneAsJpeg(400, 300);
  for (const UTIL_SIZE size : {UTIL_SIZE{400, 300}, {200, 150}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const auto render = [&](ORBA_SESSION* session, uint32_t mode) {
      EXPECT_OK(orba_uthSetJpegDecodeMode(session, mode));
      Picture picture{size.width, size.height};
      const QXBITMAP target = picture.view(UTIL_COLORMODE_ARGB8888);
      EXPECT_OK(orba_renderToBitmap(session, &target, kFit));
      return picture;
    };
    // A new session for each call keeps the references below free of coefficients decoded in
    // another mode.
    const auto edited = [&] {
      auto session = std::make_unique<Editor>(jpeg);
      EXPECT_OK(brighten(*session, 0.1f));  // At its own size the picture would take the sequential road.
      return session;
    };
    const Picture best = render(*edited(), ORBA_DECODE_BEST), fastest = render(*edited(), ORBA_DECODE_FASTEST);
    // The two modes must visibly differ, or the comparisons in the loop would pass even if the
    // mode were ignored.
    EXPECT_GT(maxDifference(best.bytes, fastest.bytes), 8);
    const auto session = edited();
    // The sequence switches in both directions, so neither richer nor poorer data left from the
    // previous render may show in the next.
    for (const uint32_t mode : {ORBA_DECODE_FASTEST, ORBA_DECODE_BEST, ORBA_DECODE_FASTEST}) {
      EXPECT_EQ(render(*session, mode), mode == ORBA_DECODE_BEST ? best : fastest) << "mode " << mode;
    }
  }
}

TEST(Session, ReducedRendersUseTheThumbnailWhenAskedTo) {
  const Input jpeg(sceneAsJpeg(128, 64));
  // Another picture, so that it shows which decoder served.
  const Input thumbnail(jpegOf(Editor(scene(32, 16, 7))));
  OwnedSession session;
  ASSERT_NO_FATAL_FAILURE(openWithThumbnailDecoder(jpeg.stream(), thumbnail.stream(), session));

  Picture small{32, 16};
  const QXBITMAP target = small.view(UTIL_COLORMODE_ARGB8888);
  for (const uint32_t mode : {ORBA_DECODE_THUMBNAIL, ORBA_DECODE_BEST}) {
    ASSERT_OK(orba_uthSetJpegDecodeMode(session.get(), mode));
    ASSERT_OK(orba_renderToBitmap(session.get(), &target, kFit));
    // The equality works both ways: the render must resemble the thumbnail's picture in thumbnail
    // mode and must not resemble it otherwise.
    EXPECT_EQ(psnr(small.bytes, scene(32, 16, 7).bytes) > 30, mode == ORBA_DECODE_THUMBNAIL);
  }

  // The thumbnail decoder's own effort: the fastest decodes fewer coefficients, and the best comes back unchanged.
  ASSERT_OK(orba_uthSetJpegDecodeMode(session.get(), ORBA_DECODE_THUMBNAIL));
  // The fastest mode is the highest value accepted here; one above it is refused.
  EXPECT_EQ(orba_uthSetDrelDecodeMode(session.get(), ORBA_DECODE_FASTEST + 1), ZOLERR_BAD_ARGUMENT);
  std::vector<Picture> shown;
  // The results are numbered 0 best, 1 fastest, 2 best, 3 fast, 4 fastest, 5 fast. Each mode
  // appears twice with a different one before it, so equal pairs show that the outcome depends on
  // the mode and not on the history.
  for (const uint32_t mode : {ORBA_DECODE_BEST, ORBA_DECODE_FASTEST, ORBA_DECODE_BEST, ORBA_DECODE_FAST,
                              ORBA_DECODE_FASTEST, ORBA_DECODE_FAST}) {
    ASSERT_OK(orba_uthSetDrelDecodeMode(session.get(), mode));
    ASSERT_OK(orba_renderToBitmap(session.get(), &target, kFit));
    shown.push_back(small);
  }
  EXPECT_EQ(shown[2], shown[0]);
  EXPECT_EQ(shown[4], shown[1]);
  EXPECT_EQ(shown[5], shown[3]);
  EXPECT_NE(shown[1], shown[0]);
  EXPECT_NE(shown[3], shown[1]);
  // The fastest mode must be further from the true picture than the best, while the limit of 20
  // below ensures that it still shows that picture.
  EXPECT_LT(psnr(shown[1].bytes, scene(32, 16, 7).bytes), psnr(shown[0].bytes, scene(32, 16, 7).bytes));
  EXPECT_GT(psnr(shown[1].bytes, scene(32, 16, 7).bytes), 20);
  session.reset();
}

}  // namespace
}  // namespace fotoquel::test
