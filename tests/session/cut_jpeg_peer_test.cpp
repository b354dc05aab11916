// JPEG files whose data stop early, and the progress of JPEG renders, on every road by which a session renders one.
#include <cstdlib>
#include <functional>

#include "tests/session/session_rig.h"
#include "tests/support/heap.h"
#include "tests/support/jpeg_peer.h"

namespace fotoquel::test {
namespace {

constexpr UTIL_COLORMODE kAyuv = UTIL_COLORMODE_AYUV4444;
constexpr int kLuma = 1;
constexpr int kBand = 16;  // The MCU rows of 4:2:0.

enum class Opening { kBuffer, kFile, kDecoder, kThumbnailMode };

/// A session over a JPEG file, opened as a caller may open one.
class Opened {
 public:
  Opened(const Bytes& file, Opening opening) : input_(file), file_(file) {
    switch (opening) {
      case Opening::kBuffer: EXPECT_OK(orba_newSessionWithBuffer(input_.buffer(), kJpeg, session_.receive())); break;
      case Opening::kFile: EXPECT_OK(orba_newSessionWithFile(file_.path(), kJpeg, session_.receive())); break;
      case Opening::kDecoder:
        EXPECT_OK(orba_createDecoderFromFormat(input_.stream(), kJpeg, decoder_.receive()));
        EXPECT_OK(orba_createSessionFromDecoder(decoder_.get(), session_.receive()));
        break;
      case Opening::kThumbnailMode: openWithThumbnail(); break;
    }
  }

  operator ORBA_SESSION*() const { return session_.get(); }

 private:
  static constexpr ORBA_IMAGEFORMAT kJpeg = ORBA_IMAGEFORMAT_JPEG;

  // A thumbnail too small to serve a render of the picture's size, so that the main decoder is prepared in the render.
  void openWithThumbnail() {
    ASSERT_NO_FATAL_FAILURE(openWithThumbnailDecoder(input_.stream(), thumbnail_.stream(), session_));
    ASSERT_OK(orba_uthSetJpegDecodeMode(session_.get(), ORBA_DECODE_THUMBNAIL));
  }

  Input input_;
  Input thumbnail_{jpegOf(Editor(scene(16, 16)))};
  TempFile file_;
  Owned<QXDECODER, qxdecoder_destroy> decoder_;
  OwnedSession session_;
};

enum class Target { kOwnSize, kHalfSize, kBitmap, kJpeg, kScreen };

struct Road {
  Target target;
  bool stepped;
};

constexpr Road kRoads[] = {{Target::kOwnSize, false}, {Target::kOwnSize, true}, {Target::kHalfSize, true},
                           {Target::kBitmap, false},  {Target::kJpeg, false},   {Target::kJpeg, true},
                           {Target::kScreen, false},  {Target::kScreen, true}};

std::ostream& operator<<(std::ostream& out, const Road& road) {
  constexpr const char* kNames[] = {"raw at its size", "raw at half its size", "bitmap", "JPEG", "screen"};
  return out << kNames[static_cast<int>(road.target)] << (road.stepped ? ", stepped" : "");
}

/// What a render left: the result of the call (or of the iterator's last step), the AYUV picture of a render at the
/// picture's own size, and for a stepped render the steps that the iterator estimated and took.
struct Rendered {
  ZOLERROR result = ZOLERR_FAILED;
  Picture picture;
  uint32_t estimated = 0;
  uint32_t taken = 0;
};

Rendered render(ORBA_SESSION* session, const Road& road) {
  const UTIL_SIZE size = currentSize(session);
  Rendered rendered;
  rendered.picture = Picture{size.width, size.height};
  Picture half{size.width / 2, size.height / 2}, screenPixels{80, 60};
  ImageOver own(rendered.picture, kAyuv), reduced(half, kAyuv);
  const QXBITMAP bitmap = rendered.picture.view(kAyuv);
  UTIL_BUFFER screenBuffer{static_cast<uint32_t>(screenPixels.bytes.size()), screenPixels.bytes.data()};
  OwnedScreen screen;
  const Output encoded;
  OwnedIterator iterator;
  ZOLITERATOR** handle = road.stepped ? iterator.receive() : nullptr;

  ZOLERROR& result = rendered.result;
  switch (road.target) {
    case Target::kOwnSize: result = orba_renderAsRawToBuffer(session, &own.image, ORBA_OUTPUT_FIT, handle); break;
    case Target::kHalfSize: result = orba_renderAsRawToBuffer(session, &reduced.image, ORBA_OUTPUT_FIT, handle); break;
    case Target::kBitmap: result = orba_renderToBitmap(session, &bitmap, ORBA_OUTPUT_FIT); break;
    case Target::kJpeg: result = renderJpeg(session, encoded.stream(), handle); break;
    case Target::kScreen:
      result = orba_createScreen(session, screenPixels.width, screenPixels.height, UTIL_COLORMODE_ARGB8888,
                                 &screenBuffer, screen.receive());
      if (!ZOL_FAILED(result)) result = orba_renderScreen(screen.get(), handle);
      break;
  }
  if (road.stepped && !ZOL_FAILED(result)) {
    result = runToEnd(iterator);
    EXPECT_OK(orba_estimateIterationCount(iterator.get(), &rendered.estimated));
    EXPECT_OK(orba_getCurIterationCount(iterator.get(), &rendered.taken));
  }
  iterator.reset();
  if (road.target != Target::kOwnSize && road.target != Target::kBitmap) rendered.picture = {};
  return rendered;
}

constexpr Opening kOpenings[] = {Opening::kBuffer, Opening::kFile, Opening::kDecoder, Opening::kThumbnailMode};

Picture lumaOf(const Picture& ayuv) { return ayuv.channel(kLuma); }

// Where libjpeg runs out of data it decodes the MCUs that it has and fills the rest with 128. The sequential decode
// of the direct path hands on whole MCU rows only, and the random-access decoder leaves out an MCU cut short, so in
// the MCU row where the data stop the two may differ; everywhere else they agree.
void expectLikeLibjpeg(const Picture& ours, std::span<const uint8_t> file) {
  const Picture theirs = lumaOf(decodeWithLibjpeg(file).picture);
  ASSERT_EQ(theirs.bytes.size(), ours.bytes.size() / 4);
  const auto isFilled = [&](int band) {
    const Picture rows = theirs.crop({0, band * kBand, theirs.width, std::min(kBand, theirs.height - band * kBand)});
    return std::ranges::all_of(rows.bytes, [](uint8_t level) { return level == 128; });
  };
  const int bands = (theirs.height + kBand - 1) / kBand;
  int stop = 0;
  while (stop < bands && !isFilled(stop)) ++stop;
  for (int band = 0; band < bands; ++band) {
    if (band == stop - 1 && stop < bands) continue;
    const UTIL_RECT rows{0, band * kBand, theirs.width, std::min(kBand, theirs.height - band * kBand)};
    EXPECT_LE(maxDifference(lumaOf(ours).crop(rows).bytes, theirs.crop(rows).bytes), 4) << "MCU row " << band;
  }
}

TEST(CutJpeg, EveryRoadCompletesThePictureAndSaysSo) {
  const Picture picture = scene(96, 80);
  for (const bool progressive : {false, true}) {
    const Bytes whole = encodeWithLibjpeg(picture, {.progressive = progressive});
    // A progressive file cut in its first scans or in its last.
    for (const size_t kept : {whole.size() / 3, whole.size() * 2 / 3}) {
      const Bytes file(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(kept));
      for (const Opening opening : kOpenings) {
        for (const Road& road : kRoads) {
          SCOPED_TRACE(testing::Message() << (progressive ? "progressive, " : "baseline, ") << kept << " bytes, "
                                          << road << ", opening " << static_cast<int>(opening));
          const Opened session(file, opening);
          for (int again = 0; again < 2; ++again) {
            const Rendered rendered = render(session, road);
            EXPECT_EQ(rendered.result, road.stepped ? ZOLERR_FINISHED : ZOLERR_OK);
            EXPECT_EQ(orba_getSourceRenderResult(session), ZOLERR_ENDED_EARLY);
            if (!rendered.picture.bytes.empty()) expectLikeLibjpeg(rendered.picture, file);
          }
        }
      }
    }
  }
}

// A marker in the coded data ends it: the file renders as one cut there would, on every road, and says so. In a
// progressive file a marker other than the end of the image goes on to what it heads, so that one stands for all.
TEST(CutJpeg, AMarkerInTheDataEndsItAsTheFilesEndWould) {
  constexpr uint8_t kEndOfImage = 0xD9;
  constexpr uint8_t kRestart = 0xD3, kFill = 0xFF;
  constexpr uint8_t kBaselineMarkers[] = {kEndOfImage, 0xFE, kRestart, 0xE1, kFill};
  const Picture picture = scene(120, 88);
  for (const JpegOptions& options : {JpegOptions{}, JpegOptions{.restartInterval = 3}, JpegOptions{.progressive = true},
                                     JpegOptions{.restartInterval = 2, .progressive = true}}) {
    const Bytes whole = encodeWithLibjpeg(picture, options);
    for (int tenth = 1; tenth < 10; ++tenth) {
      const size_t place = codedDataPlace(whole, tenth / 10.0);
      const uint8_t marker = options.progressive ? kEndOfImage : kBaselineMarkers[tenth % std::size(kBaselineMarkers)];
      const Bytes marked = withMarkerAt(whole, place, marker);
      // libjpeg reads a fill byte together with the data byte behind it as a marker, and where a file has restarts it
      // takes a restart marker out of place for a place to get in step again, decoding the intervals behind it. Here
      // the data ends there all the same; the file cut there says what that shows.
      const bool peerGoesOn = marker == kFill || (options.restartInterval != 0 && marker == kRestart);
      const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(place));
      for (const Opening opening : kOpenings) {
        for (const Road& road : kRoads) {
          SCOPED_TRACE(testing::Message()
                       << (options.progressive ? "progressive" : "baseline") << ", restarts every "
                       << options.restartInterval << ", marker " << std::hex << int{marker} << std::dec << " at "
                       << place << " of " << whole.size() << ", " << road << ", opening " << static_cast<int>(opening));
          const Opened markedSession(marked, opening), cutSession(cut, opening);
          for (int again = 0; again < 2; ++again) {
            const Rendered rendered = render(markedSession, road);
            EXPECT_EQ(rendered.result, road.stepped ? ZOLERR_FINISHED : ZOLERR_OK);
            EXPECT_EQ(orba_getSourceRenderResult(markedSession), ZOLERR_ENDED_EARLY);
            if (rendered.picture.bytes.empty()) continue;
            if (!peerGoesOn) expectLikeLibjpeg(rendered.picture, marked);
            EXPECT_EQ(rendered.picture, render(cutSession, road).picture);
          }
        }
      }
    }
  }
}

// A progressive file cut inside its first scan header has no coded data at all: every road shows it as libjpeg shows
// the file cut behind that header, mid-grey, and says that the data ended early. libjpeg itself refuses it.
TEST(CutJpeg, AProgressiveFileCutInItsFirstScanHeaderIsGreyAndSaysSo) {
  const Bytes whole = encodeWithLibjpeg(scene(96, 64), {.progressive = true});
  const size_t scan = codedDataPlace(whole, 0);
  const size_t header = scan - (size_t{whole[scan - 12]} << 8 | whole[scan - 11]) - 2;
  ASSERT_EQ(whole[header + 1], 0xDA);
  const Bytes noData(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(scan));
  for (size_t size = header + 1; size <= scan; ++size) {
    const Bytes file(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size));
    for (const Opening opening : kOpenings) {
      for (const Road& road : kRoads) {
        SCOPED_TRACE(testing::Message() << size - header << " bytes of the scan header, " << road << ", opening "
                                        << static_cast<int>(opening));
        const Opened session(file, opening);
        const Rendered rendered = render(session, road);
        EXPECT_EQ(rendered.result, road.stepped ? ZOLERR_FINISHED : ZOLERR_OK);
        EXPECT_EQ(orba_getSourceRenderResult(session), ZOLERR_ENDED_EARLY);
        if (!rendered.picture.bytes.empty()) expectLikeLibjpeg(rendered.picture, noData);
      }
    }
  }
}

// A render whose preparation fails returns the preparation's code, which orba_getSourceRenderResult gives too, and so
// does the next render. The first scan's point transform of 13 makes DC differences that no baseline code holds, so
// the random-access decoder cannot take the picture.
TEST(DamagedJpeg, ARenderWhosePreparationFailsSaysWhy) {
  Bytes file = encodeWithLibjpeg(scene(64, 48), {.progressive = true});
  file[codedDataPlace(file, 0) - 1] = 13;
  for (const Opening opening : {Opening::kBuffer, Opening::kDecoder}) {
    const Opened session(file, opening);
    for (int again = 0; again < 2; ++again) {
      SCOPED_TRACE(testing::Message() << "opening " << static_cast<int>(opening) << ", render " << again);
      EXPECT_EQ(render(session, {Target::kHalfSize, false}).result, ZOLERR_CORRUPT_DATA);
      EXPECT_EQ(orba_getSourceRenderResult(session), ZOLERR_CORRUPT_DATA);
      EXPECT_EQ(render(session, {Target::kJpeg, true}).result, ZOLERR_CORRUPT_DATA);
      EXPECT_EQ(orba_getSourceRenderResult(session), ZOLERR_CORRUPT_DATA);
    }
  }
}

// The 18 belongs to the source: after a first render that was aborted after any step, or that failed on any
// allocation, the next renders on every road show the picture that a first render shows, and say so. Each road comes
// first after the failure in a session of its own, as a road that finds the code again would hide it from the rest.
TEST(CutJpeg, KeepsItsCodeAfterAnAbortedOrFailedFirstRender) {
  const Picture picture = scene(160, 120);
  for (const bool progressive : {false, true}) {
    Bytes file = encodeWithLibjpeg(picture, {.progressive = progressive});
    file.resize(codedDataPlace(file, 0.6));
    const auto expectTheCutFile = [&](const Opened& session, const Road& road) {
      for (int again = 0; again < 2; ++again) {
        const Rendered rendered = render(session, road);
        EXPECT_EQ(rendered.result, road.stepped ? ZOLERR_FINISHED : ZOLERR_OK);
        EXPECT_EQ(orba_getSourceRenderResult(session), ZOLERR_ENDED_EARLY);
        if (!rendered.picture.bytes.empty()) expectLikeLibjpeg(rendered.picture, file);
      }
    };
    for (const Opening opening : kOpenings) {
      for (const Road& next : kRoads) {
        for (const Target first : {Target::kOwnSize, Target::kHalfSize, Target::kJpeg}) {
          for (uint32_t steps = 0, more = 1; more != 0; ++steps) {
            SCOPED_TRACE(testing::Message()
                         << (progressive ? "progressive, " : "baseline, ") << next << " after " << (Road{first, true})
                         << " aborted after " << steps << " steps, opening " << static_cast<int>(opening));
            const Opened session(file, opening);
            const int shift = first == Target::kHalfSize ? 1 : 0;
            Picture pixels{picture.width >> shift, picture.height >> shift};
            ImageOver raw(pixels, kAyuv);
            const Output encoded;
            OwnedIterator iterator;
            ASSERT_OK(first == Target::kJpeg
                          ? renderJpeg(session, encoded.stream(), iterator.receive())
                          : orba_renderAsRawToBuffer(session, &raw.image, ORBA_OUTPUT_FIT, iterator.receive()));
            for (uint32_t step = 0; step < steps && more != 0; ++step) {
              more = orba_doNextIteration(iterator.get()) == ZOLERR_OK ? 1 : 0;
            }
            ASSERT_OK(orba_abortIterator(iterator.get()));
            iterator.reset();
            expectTheCutFile(session, next);
            if (::testing::Test::HasFailure()) return;
          }
        }
        // After a failed allocation, the roads that step through the graph.
        for (size_t nth = 1; next.stepped && next.target != Target::kScreen; ++nth) {
          SCOPED_TRACE(testing::Message()
                       << (progressive ? "progressive, " : "baseline, ") << next << " after allocation " << nth
                       << " failed, opening " << static_cast<int>(opening));
          const Opened session(file, opening);
          const Output encoded;
          if (!withFailingAllocation(nth, [&] { renderJpeg(session, encoded.stream()); })) break;
          expectTheCutFile(session, next);
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

TEST(CutJpeg, TheCorpusFileIsCompletedAndSaysSo) {
  SKIP_WITHOUT_CORPUS();
  const Bytes file = readFile(corpusPath("jpeg/wild/incomplete_image.jpg"));
  for (const Road& road : {Road{Target::kOwnSize, false}, Road{Target::kBitmap, false}}) {
    SCOPED_TRACE(road);
    const Opened session(file, Opening::kBuffer);
    const Rendered rendered = render(session, road);
    EXPECT_EQ(rendered.result, ZOLERR_OK);
    EXPECT_EQ(orba_getSourceRenderResult(session), ZOLERR_ENDED_EARLY);
    expectLikeLibjpeg(rendered.picture, file);
  }
}

// A caller's progress bar must neither reach its end long before the render does nor wait there.
TEST(JpegRenders, TakeAboutTheStepsThatTheyEstimate) {
  Bytes cut = encodeWithLibjpeg(scene(300, 200));
  cut.resize(cut.size() / 2);
  const Bytes files[] = {encodeWithLibjpeg(scene(1000, 700)),
                         encodeWithLibjpeg(scene(1000, 700), {.progressive = true}), encodeWithLibjpeg(scene(40, 40)),
                         encodeWithLibjpeg(scene(40, 40), {.progressive = true}), cut};
  for (const Bytes& file : files) {
    for (const Opening opening : kOpenings) {
      for (const Road& road : kRoads) {
        if (!road.stepped) continue;
        SCOPED_TRACE(testing::Message() << file.size() << " bytes, " << road << ", opening "
                                        << static_cast<int>(opening));
        // The first render prepares the decoder, the second finds it prepared.
        const Opened session(file, opening);
        for (int again = 0; again < 2; ++again) {
          const Rendered rendered = render(session, road);
          ASSERT_EQ(rendered.result, ZOLERR_FINISHED);
          EXPECT_LE(std::abs(int64_t{rendered.estimated} - rendered.taken) * 10, rendered.taken)
              << rendered.estimated << " estimated, " << rendered.taken << " taken";
        }
      }
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
