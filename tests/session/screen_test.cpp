/*
 * Checks on-screen rendering pixel by pixel: how a screen places, turns, zooms and pans a picture,
 * and how the preview of a running effect compares with a full render. Display ties a screen to
 * pixels that the test can read and mark, and most tests change a setting, call show() and compare
 * the copy it returns with a computed picture or with another session's screen. A byte altered by
 * hand between two renders tells whether that pixel was drawn again, moved or left alone. Sessions
 * with orba_uthDisableDSO called on them serve as the reference that draws without the preview.
 * The last two tests run a whole sequence once for its expected bytes, then again under failing
 * allocations.
 */
#include <optional>

#include "session/screen/preview_events.h"
#include "tests/session/session_rig.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

// Each entry is a quarter turn clockwise from the one before. The centring test relies on this
// order, as it turns its expected picture once per entry.
constexpr ORBA_ROTATION kRotations[] = {ORBA_ROTATE_NONE, ORBA_ROTATE_CLOCKWISE, ORBA_ROTATE_HALF,
                                        ORBA_ROTATE_COUNTERCLOCKWISE};

// A screen that draws into a Picture held beside it. The members depend on their order: `buffer_`
// takes its size and pointer from `pixels`, so `pixels` comes first, and `screen_` comes last so
// that it is destroyed while the memory it draws into still exists.
class Display {
 public:
  // A failure is reported with EXPECT because the ASSERT macros return from the function and
  // cannot be used in a constructor.
  Display(ORBA_SESSION* session, int width, int height, UTIL_COLORMODE mode = UTIL_COLORMODE_ARGB8888)
      : pixels{width, height} {
    EXPECT_OK(orba_createScreen(session, width, height, mode, &buffer_, screen_.receive()));
  }

  // Lets a Display stand wherever the library takes a screen handle. Ownership stays with
  // `screen_`.
  operator ORBA_SCREEN*() const { return screen_.get(); }

  // Renders in one go and returns a copy, so a result kept from an earlier call does not change
  // when the screen draws again.
  Picture show() {
    EXPECT_OK(orba_renderScreen(*this, nullptr));
    return pixels;
  }

  // Public so that tests can mark single pixels. Its bytes must never be resized or reallocated,
  // since the screen's buffer points at them.
  Picture pixels;

 private:
  // The size is in bytes at four per pixel, so 64x48 gives 12288. A screen mode passed to the
  // constructor has to fit that layout.
  UTIL_BUFFER buffer_{static_cast<uint32_t>(pixels.bytes.size()), pixels.bytes.data()};
  OwnedScreen screen_;
};

TEST(Screen, CentresASmallPictureAtEveryRotationAndDrawsOnlyChanges) {
  Picture expected = scene(32, 24);
  const Editor session(expected);
  ASSERT_OK(orba_setBackgroundColor(session, ORBA_ARGB(255, 9, 8, 7)));
  Display screen(session, 64, 48);
  for (const ORBA_ROTATION rotation : kRotations) {
    // The screen is the same one at each turn, so a rotation also has to clear what the previous
    // one drew outside the new area.
    ASSERT_OK(orba_setScreenRotation(screen, rotation));
    const Picture shown = screen.show();
    UTIL_RECT area;
    ASSERT_OK(orba_getScreenCanvasArea(screen, &area));
    // The 32x24 picture is not enlarged: upright it lies at {16, 12, 32, 24} on the 64x48 screen,
    // and after a quarter turn at {20, 8, 24, 32}.
    EXPECT_EQ(area, (UTIL_RECT{32 - expected.width / 2, 24 - expected.height / 2, expected.width, expected.height}));
    EXPECT_EQ(shown.crop(area), expected);
    // The bottom right corner lies outside the picture at every turn, so it must hold the
    // background, in the byte order A, R, G, B.
    EXPECT_EQ(shown.crop({63, 47, 1, 1}).bytes, (Bytes{255, 9, 8, 7}));
    EXPECT_EQ(screen.show(), shown);
    expected = turnedClockwise(expected);
  }
  // A mark inside the picture's area that a redraw would overwrite. As nothing has changed since
  // the last render, the first step must report the end and the mark must survive.
  screen.pixels.at(32, 24) = 1;
  OwnedIterator iterator;
  ASSERT_OK(orba_renderScreen(screen, iterator.receive()));
  EXPECT_EQ(orba_doNextIteration(iterator.get()), ZOLERR_FINISHED);
  EXPECT_EQ(screen.pixels.at(32, 24), 1);
}

// Every pixel of the area samples the picture alone, so a flat picture stays flat up to its last row and column.
TEST(Screen, AFlatPictureFillsItsAreaToTheLastPixel) {
  // The first two sizes are larger than the 64x48 screen and have to be reduced; the last one fits
  // as it is.
  for (const UTIL_SIZE size : {UTIL_SIZE{768, 512}, {151, 97}, {40, 33}}) {
    Picture grey{size.width, size.height};
    // Of every four bytes the first is alpha, at 255, and the other three are the grey level 200.
    for (size_t i = 0; i < grey.bytes.size(); ++i) grey.bytes[i] = i % 4 == 0 ? 255 : 200;
    const Editor session(grey);
    for (const float zoom : {1.0f, 1.5f}) {
      // A small picture's area is its zoomed size on each axis, which may leave background beside the fitted picture.
      if (size.width < 64 && zoom != 1) continue;
      for (const ORBA_ROTATION rotation : kRotations) {
        SCOPED_TRACE(testing::Message() << size.width << " zoom " << zoom << " rotation " << rotation);
        Display screen(session, 64, 48);
        ASSERT_OK(orba_setScreenRotation(screen, rotation));
        ASSERT_OK(orba_setZoom(screen, zoom));
        const Picture shown = screen.show();
        UTIL_RECT area;
        ASSERT_OK(orba_getScreenCanvasArea(screen, &area));
        Picture expected{area.width, area.height};
        for (size_t i = 0; i < expected.bytes.size(); ++i) expected.bytes[i] = i % 4 == 0 ? 255 : 200;
        // Only the reported area is compared, so a background pixel blended into its edge shows as
        // a difference, while background beside the area does not count.
        EXPECT_EQ(shown.crop(area), expected) << area.x << "," << area.y << " " << area.width << "x" << area.height;
      }
    }
  }
}

// The next render draws the whole picture into the new buffer, whose old contents count for nothing, and the old
// buffer is left alone from then on.
TEST(Screen, ANewBufferGetsEveryPixelAndTheOldOneNoMore) {
  const Editor session(scene(90, 50));
  Display screen(session, 64, 48);
  const Picture first = screen.show();
  Picture other{64, 48};
  // Fills the new buffer with a value unlike the picture, so that a pixel the render skips shows
  // up in the comparison with `first`.
  std::ranges::fill(other.bytes, 7);
  UTIL_BUFFER buffer{static_cast<uint32_t>(other.bytes.size()), other.bytes.data()};
  // One byte less than the screen needs. The call has to refuse it before anything is drawn.
  UTIL_BUFFER tooSmall{buffer.size - 1, other.bytes.data()};
  EXPECT_EQ(orba_setScreenBuffer(screen, &tooSmall), ZOLERR_BAD_ARGUMENT);
  ASSERT_OK(orba_setScreenBuffer(screen, &buffer));
  ASSERT_OK(orba_renderScreen(screen, nullptr));
  EXPECT_EQ(other, first);

  ASSERT_OK(brighten(session, 0.4f));
  ASSERT_OK(orba_renderScreen(screen, nullptr));
  EXPECT_NE(other, first);
  // The edit reached the new buffer alone; the old one still holds the picture from before the
  // exchange.
  EXPECT_EQ(screen.pixels, first);
  const Editor brightened(scene(90, 50));
  ASSERT_OK(brighten(brightened, 0.4f));
  // The reference is a fresh session with the same edit, drawn without the preview, so the
  // comparison also covers what the first screen kept from its earlier renders.
  ASSERT_OK(orba_uthDisableDSO(brightened));
  EXPECT_EQ(other, Display(brightened, 64, 48).show());
}

TEST(Screen, EverySettingShowsAndGoesAgain) {
  const Editor session(scene(160, 90));
  Display screen(session, 80, 60);
  const Picture plain = screen.show();
  // Each entry turns one setting on or puts its plain value back. Brightness goes back through
  // undo, so its `false` call must follow exactly one `true` call. The entries capture the session
  // and the screen by reference.
  const std::function<ZOLERROR(bool)> settings[] = {
      [&](bool on) { return orba_setScreenSharpness(screen, on ? 3 : 0); },
      [&](bool on) { return orba_setScreenRgbAdjust(screen, on ? 0.5f : 0, 0, 0); },
      [&](bool on) { return orba_setScreenRotation(screen, on ? ORBA_ROTATE_HALF : ORBA_ROTATE_NONE); },
      [&](bool on) { return orba_setZoom(screen, on ? 3 : 1); },
      [&](bool on) { return orba_setBackgroundColor(session, on ? ORBA_ARGB(255, 1, 2, 3) : 0); },
      [&](bool on) { return on ? brighten(session, 0.5f) : orba_undo(session); }};
  for (const auto& set : settings) {
    ASSERT_OK(set(true));
    EXPECT_NE(screen.show(), plain) << "setting " << &set - settings;
    ASSERT_OK(set(false));
    // Each setting has to leave the plain picture behind, which is also what the next entry starts
    // from.
    EXPECT_EQ(screen.show(), plain) << "setting " << &set - settings;
  }
}

// At a zoom of 3 a screen pixel is no whole number of 65536ths of a picture pixel.
TEST(Screen, APanShiftsItsPixelsIntoWhatAFullRenderDraws) {
  // Fitted, a screen pixel covers 240 / 60 = 4 picture pixels; at zoom 3 it covers 4/3, which is
  // 87381.33 of the 65536ths.
  const Editor session(scene(240, 240));
  for (const ORBA_ROTATION rotation : kRotations) {
    Display screen(session, 60, 60);
    ASSERT_OK(orba_setScreenRotation(screen, rotation));
    ASSERT_OK(orba_setZoom(screen, 3));
    for (const float pan : {0.5f, -0.5f}) {
      float x = 0, y = 0;
      ASSERT_OK(orba_setPan(screen, pan, 0.25f));
      ASSERT_OK(orba_getPan(screen, &x, &y));
      EXPECT_EQ(std::pair(x, y), std::pair(pan, 0.25f));
    }
    screen.show();
    // Marks the alpha of a pixel near the middle, where the small pan that follows keeps it on the
    // screen. Only a shift of existing pixels carries it along; drawing the whole picture again
    // would erase it.
    screen.pixels.at(30, 30) = 1;
    ASSERT_OK(orba_setPan(screen, -0.4f, 0.15f));
    Picture shifted = screen.show();
    EXPECT_EQ(std::ranges::count(shifted.channel(0).bytes, 1), 1) << "the marked pixel moves along";
    // Reports the source as changed so that the next render draws the picture anew, giving the
    // reference for the shifted pixels.
    ASSERT_OK(orba_signalSessionEvent(session, ORBA_EVENT_SOURCE_CHANGED));
    const Picture drawn = screen.show();
    // Alpha is left out because the shifted picture still carries the mark there.
    for (const int channel : {1, 2, 3}) EXPECT_EQ(drawn.channel(channel), shifted.channel(channel)) << rotation;
  }
}

TEST(Screen, CoordinatesLeadToThePixelThatIsShown) {
  // Each pixel holds its own position.
  Picture map{240, 180};
  // Red holds x and green holds y, which fit a byte as both sides are below 256. Pixel 485 gets
  // 485 % 240 = 5 and 485 / 240 = 2, so it reads as (5, 2).
  for (int i = 0; i < 240 * 180; ++i)
    std::ranges::copy(Bytes{255, uint8_t(i % 240), uint8_t(i / 240)}, &map.bytes[i * 4]);
  const Editor session(map);
  for (const ORBA_ROTATION rotation : kRotations) {
    SCOPED_TRACE(rotation);
    Display screen(session, 100, 80);
    ASSERT_OK(orba_setScreenRotation(screen, rotation));
    for (const float zoom : {1.0f, 4.0f}) {
      UTIL_POINT centre{90, 110}, reported{};
      ASSERT_OK(orba_setZoomPoint(screen, zoom, &centre));
      ASSERT_OK(orba_getZoomPoint(screen, nullptr, &reported));
      const Picture shown = screen.show();
      // Compares the larger of the two axis distances, so a point that is off by 3 both ways still
      // passes a reach of 3.
      const auto expectNear = [](UTIL_POINT a, UTIL_POINT b, int reach) {
        EXPECT_LE(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)), reach)
            << a.x << "," << a.y << " " << b.x << "," << b.y;
      };
      const auto shownAt = [&](int x, int y) { return UTIL_POINT{shown.at(x, y, 1), shown.at(x, y, 2)}; };
      // A pixel of the screen covers up to three of the picture, and the other way round.
      expectNear(reported, centre, 1);
      expectNear(shownAt(50, 40), centre, 3);

      UTIL_RECT canvas;
      ASSERT_OK(orba_getScreenCanvasArea(screen, &canvas));
      // The same place counted from the canvas corner instead of the screen's.
      const UTIL_POINT onCanvas{62 - canvas.x, 25 - canvas.y};
      // The calls below convert these points in place, so after the way to the picture and back
      // they should be near where they started.
      UTIL_POINT viaScreen{62, 25}, viaCanvas = onCanvas;
      ASSERT_OK(orba_coordScreenToCurrent(screen, &viaScreen));
      ASSERT_OK(orba_coordCanvasToCurrent(screen, &viaCanvas));
      expectNear(viaScreen, shownAt(62, 25), 3);
      // The two routes must agree exactly, even though each may be off from the shown pixel by the
      // rounding.
      EXPECT_EQ(viaCanvas, viaScreen);
      ASSERT_OK(orba_coordCurrentToScreen(screen, &viaScreen));
      ASSERT_OK(orba_coordCurrentToCanvas(screen, &viaCanvas));
      expectNear(viaScreen, {62, 25}, 3);
      expectNear(viaCanvas, onCanvas, 3);
    }
  }
}

// Every pixel of the screen that shows the picture maps to a pixel of it, up to its edges, at every turn, zoom and
// extreme of the pan, and after a crop, whose picture begins inside the source's. The point is near the pixel shown:
// a pixel of the screen covers `step` of the picture, and the mapping rounds. (A reduced render of a crop whose
// corner the decimation does not divide shows the picture shifted by up to a decimated pixel, so there the test
// holds only the points in the picture.)
TEST(Screen, EdgePixelsMapIntoThePicture) {
  Picture map{240, 180};
  for (int i = 0; i < 240 * 180; ++i)
    std::ranges::copy(Bytes{255, uint8_t(i % 240), uint8_t(i / 240)}, &map.bytes[i * 4]);
  // The first rectangle is the whole picture and stands for no crop; the second begins at (30, 20)
  // and has odd sides.
  for (const UTIL_RECT crop : {UTIL_RECT{0, 0, 240, 180}, {30, 20, 151, 121}}) {
    const Editor session(map);
    const bool cropped = crop.width != map.width;
    if (cropped) {
      ASSERT_OK(orba_doCrop(session, crop));
    }
    int outside = 0;
    for (const UTIL_SIZE size : {UTIL_SIZE{100, 80}, {64, 64}, {90, 40}}) {
      for (const ORBA_ROTATION rotation : kRotations) {
        for (const float zoom : {1.0f, 1.5f, 2.5f, 4.0f, 7.3f}) {
          // The pan's extremes and its middle, kept as whole numbers in a point and converted to
          // float for the call.
          for (const UTIL_POINT pan : {UTIL_POINT{-1, -1}, {-1, 1}, {0, 0}, {1, -1}, {1, 1}}) {
            SCOPED_TRACE(testing::Message() << crop.width << " " << size.width << "x" << size.height << " rotation "
                                            << rotation << " zoom " << zoom << " pan " << pan.x << "," << pan.y);
            Display screen(session, size.width, size.height);
            ASSERT_OK(orba_setScreenRotation(screen, rotation));
            ASSERT_OK(orba_setZoom(screen, zoom));
            ASSERT_OK(orba_setPan(screen, static_cast<float>(pan.x), static_cast<float>(pan.y)));
            const Picture shown = screen.show();
            UTIL_RECT canvas;
            ASSERT_OK(orba_getScreenCanvasArea(screen, &canvas));
            // A quarter turn swaps the sides of the picture, which have to be matched with those
            // of the canvas.
            const UTIL_SIZE turned = rotation == ORBA_ROTATE_CLOCKWISE || rotation == ORBA_ROTATE_COUNTERCLOCKWISE
                                         ? UTIL_SIZE{crop.height, crop.width}
                                         : UTIL_SIZE{crop.width, crop.height};
            // Picture pixels per canvas pixel on the coarser axis. With the whole picture on a
            // canvas of 100x75 this is 240 / 100 = 2.4.
            const double step = std::max(turned.width / double(canvas.width), turned.height / double(canvas.height));
            const int right = canvas.x + canvas.width - 1, bottom = canvas.y + canvas.height - 1;
            for (int y = canvas.y; y <= bottom; ++y) {
              // Walks the border only: the first and last rows pixel by pixel, the rows between at
              // their two ends. With x from 0 to 99, a middle row visits 0 and 99. The canvas must
              // be wider than one pixel, or this step would be zero.
              for (int x = canvas.x; x <= right; x += y == canvas.y || y == bottom ? 1 : right - canvas.x) {
                UTIL_POINT point{x, y}, fromCanvas{x - canvas.x, y - canvas.y};
                ASSERT_OK(orba_coordScreenToCurrent(screen, &point));
                ASSERT_OK(orba_coordCanvasToCurrent(screen, &fromCanvas));
                EXPECT_EQ(fromCanvas, point);
                // Counts the misses and checks them once per crop. Points are relative to the
                // cropped picture, so the valid range starts at 0 and not at the crop's corner in
                // the source.
                outside += point.x < 0 || point.y < 0 || point.x >= crop.width || point.y >= crop.height;
                if (cropped) continue;
                EXPECT_NEAR(point.x, shown.at(x, y, 1), step + 1) << x << "," << y;
                EXPECT_NEAR(point.y, shown.at(x, y, 2), step + 1) << x << "," << y;
              }
            }
          }
        }
      }
    }
    EXPECT_EQ(outside, 0);
  }
}

TEST(Screen, ZoomRectTakesTheScreensAspectAndStaysInThePicture) {
  const Editor session(Picture{400, 300});
  const Display screen(session, 100, 75);
  // The screen's aspect is 4:3. The first request is 80 wide, so it grows to 60 high around its
  // middle, and 400 / 80 gives zoom 5. The second is 75 high and grows to 100 wide, then is pushed
  // back inside the right and top edges. The third exceeds the picture and ends as all of it.
  const struct {
    UTIL_RECT asked, shown;
    float zoom;
  } cases[] = {{{100, 100, 80, 30}, {100, 85, 80, 60}, 5},
               {{390, -10, 20, 75}, {300, 0, 100, 75}, 4},
               {{0, 0, INT32_MAX, 9}, {0, 0, 400, 300}, 1}};
  for (const auto& c : cases) {
    // A copy, because orba_setZoomRect writes the rectangle really shown back into its argument.
    UTIL_RECT rect = c.asked;
    float zoom = 0;
    ASSERT_OK(orba_setZoomRect(screen, &rect));
    ASSERT_OK(orba_getZoom(screen, &zoom));
    EXPECT_EQ(rect, c.shown);
    EXPECT_EQ(zoom, c.zoom);
  }
}

TEST(Screen, PaddingStaysAndTheLastRowNeedsNone) {
  const Editor session(scene(4, 4));
  // Eight rows of 8 pixels at 2 bytes, 24 bytes apart: seven full strides and 16 bytes for the
  // last row, 184 in all.
  Bytes pixels(7 * 24 + 16, 0xAB);
  UTIL_BUFFER buffer{static_cast<uint32_t>(pixels.size()), pixels.data()};
  OwnedScreen screen;
  // 20000 pixels of 2 bytes in 8 rows need far more than these 184 bytes.
  EXPECT_EQ(orba_createScreen(session, 20000, 8, UTIL_COLORMODE_RGB565, &buffer, screen.receive()),
            ZOLERR_BAD_ARGUMENT);
  ASSERT_OK(orba_createScreenEx(session, 8, 8, 24, UTIL_COLORMODE_RGB565, &buffer, screen.receive()));
  ASSERT_OK(orba_applyScreenDithering(screen.get(), 1));
  ASSERT_OK(orba_renderScreen(screen.get(), nullptr));
  // Bytes 16 to 23 are the padding after the first row and must keep 0xAB. The zeros around them
  // are the last byte of row 0 and the first of row 1, both background, since the 4x4 picture lies
  // in the middle.
  EXPECT_EQ(Bytes(pixels.begin() + 15, pixels.begin() + 25),
            (Bytes{0, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0}));
}

// The preview applies the effect to the view that a full render would draw without it. Its pixels are those of the
// full render, at every turn, zoom, size, screen mode and kind of source; only the rounding differs, as the effect
// sees them after scaling. The scaling rounds each of its passes (two at most) to a level, after the effect in a full
// render and before it in the preview, where the effect's slope below 1 shrinks that error; the effect's table rounds
// down in both. Together they stay below 3 levels of Y, Cb and Cr, so the difference is at most 2, which R, G and B
// turn into up to 6: 2 of Y, 1.77 times 2 of Cb and the rounding of each (docs/limits.md).
TEST(Preview, ShowsWhatTheFullGraphWouldWithoutReadingTheSourceAgain) {
  struct Mode {
    UTIL_COLORMODE mode;
    int levels;
  };
  struct Case {
    bool jpeg;
    UTIL_SIZE picture, screen;
    // Only a view of one of the arrays below, which must outlive the cases.
    std::span<const float> zooms;
  };
  constexpr float kZooms[] = {1, 1.5, 2, 2.5, 3, 4.7}, kSomeZooms[] = {1, 2.5};
  for (const Case c : {Case{false, {192, 192}, {64, 48}, kZooms}, Case{false, {200, 150}, {64, 48}, kZooms},
                       Case{false, {151, 97}, {64, 48}, kZooms}, Case{true, {192, 192}, {64, 48}, kZooms},
                       Case{true, {151, 97}, {64, 48}, kZooms}, Case{true, {1000, 667}, {320, 240}, kSomeZooms}}) {
    const bool jpeg = c.jpeg;
    Picture source = scene(c.picture.width, c.picture.height);
    const Bytes file = jpeg ? jpegOf(Editor(source)) : Bytes{};
    for (const Mode mode : {Mode{UTIL_COLORMODE_ARGB8888, 6}, Mode{UTIL_COLORMODE_AYUV4444, 2}}) {
      for (const float zoom : c.zooms) {
        for (const ORBA_ROTATION rotation : kRotations) {
          for (const float brightness : {0.0f, 0.3f, -0.6f}) {
            SCOPED_TRACE(testing::Message()
                         << "jpeg " << jpeg << " " << c.picture.width << " on " << c.screen.width << " mode "
                         << mode.mode << " zoom " << zoom << " rotation " << rotation << " brightness " << brightness);
            // The full render reads a copy; the preview's source is black by the time it is looked at.
            const Editor plainSession = jpeg ? Editor(file) : Editor(source);
            // Just one of the two owners is filled, depending on the kind of source. The raw
            // session is created over the pixels of `source` through `image`, which are blackened
            // further down.
            std::optional<Editor> previewedFile;
            OwnedSession previewedRaw;
            const ImageOver image(source, UTIL_COLORMODE_ARGB8888);
            if (jpeg) {
              previewedFile.emplace(file);
            } else {
              ASSERT_OK(orba_newSessionWithRaw(&image.image, previewedRaw.receive()));
            }
            ORBA_SESSION* plain = plainSession.get();
            ORBA_SESSION* previewed = jpeg ? previewedFile->get() : previewedRaw.get();
            ASSERT_OK(orba_uthDisableDSO(plain));

            // Index 0 is the full render and index 1 the preview. Both go through the same calls
            // in the same order, so only the way of drawing differs.
            Display screens[] = {{plain, c.screen.width, c.screen.height, mode.mode},
                                 {previewed, c.screen.width, c.screen.height, mode.mode}};
            for (Display& screen : screens) {
              ORBA_SESSION* session = nullptr;
              ASSERT_OK(orba_getScreenSession(screen, &session));
              ASSERT_OK(orba_setScreenRotation(screen, rotation));
              ASSERT_OK(orba_setZoom(screen, zoom));
              ASSERT_OK(orba_setPan(screen, 0.5f, -0.25f));
              ASSERT_OK(orba_beginBrightness(session));
              // This render comes after the effect has begun and before its value is set, while
              // the source is still intact. The preview takes its view here and applies the
              // brightness to it later.
              screen.show();
              ASSERT_OK(orba_setBrightness(session, brightness));
            }
            const Bytes pixels = source.bytes;
            if (!jpeg) std::ranges::fill(source.bytes, 0);
            const Picture full = screens[0].show(), preview = screens[1].show();
            // Puts the pixels back, as the next round builds its sessions from the same picture.
            source.bytes = pixels;
            if (brightness == 0) {
              // With no brightness there is no effect to round differently, so the two must match
              // to the byte.
              EXPECT_EQ(preview, full);
            } else {
              EXPECT_LE(maxDifference(preview.bytes, full.bytes), mode.levels);
            }
          }
        }
      }
    }
  }
}

// Ending the effect, or turning the preview off under it, leaves the screen to draw what a full render draws.
TEST(Preview, ItsEndDrawsThePictureAgain) {
  const Picture source = scene(151, 97);
  for (const bool ends : {true, false}) {
    SCOPED_TRACE(ends ? "the effect ends" : "the preview is turned off");
    const Editor plain(source), previewed(source);
    ASSERT_OK(orba_uthDisableDSO(plain));
    Display screens[] = {{plain, 64, 48}, {previewed, 64, 48}};
    for (Display& screen : screens) {
      ORBA_SESSION* session = nullptr;
      ASSERT_OK(orba_getScreenSession(screen, &session));
      ASSERT_OK(orba_setScreenRotation(screen, ORBA_ROTATE_HALF));
      ASSERT_OK(orba_beginBrightness(session));
      // One render with the effect open and one with its value set, so that the preview is in use
      // when it is ended or turned off.
      screen.show();
      ASSERT_OK(orba_setBrightness(session, 0.3f));
      screen.show();
      ASSERT_OK(ends ? orba_endBrightness(session) : orba_uthDisableDSO(session));
    }
    EXPECT_EQ(screens[1].show(), screens[0].show());
  }
}

TEST(Preview, LeavesNoTraceInTheSavedPicture) {
  // Makes the same edits with or without renders in between. The screen exists in both cases,
  // since the zoom is set on it either way.
  const auto edit = [](bool withScreen) {
    const Editor session(scene(96, 64));
    Display screen(session, 48, 32);
    const auto look = [&] { return withScreen ? orba_renderScreen(screen, nullptr) : ZOLERR_OK; };
    // The elements of a braced list are evaluated from left to right, so this array is also the
    // order of the calls. The last effect is still open when the picture is saved.
    const ZOLERROR results[] = {orba_beginBrightness(session),
                                look(),
                                orba_setBrightness(session, 0.4f),
                                look(),
                                orba_setZoom(screen, 2),
                                orba_endBrightness(session),
                                orba_beginExposure(session),
                                orba_setExposure(session, -0.4f),
                                orba_endExposure(session),
                                look(),
                                orba_beginBrightness(session),
                                orba_setBrightness(session, -0.2f),
                                look()};
    for (const ZOLERROR result : results) EXPECT_OK(result);
    return jpegOf(session);
  };
  EXPECT_TRUE(edit(true) == edit(false));
}

TEST(Preview, TellsSubscribersAndEndsWithItsSession) {
  struct Log {
    PreviewView view;
    int stops;
  } log{};
  Editor session(scene(200, 100));
  Display screen(session, 40, 80);
  // The log goes along as the last argument and comes back to the callbacks as `self`, so it must
  // outlive the subscription. The 1 is the number by which the subscription is removed below.
  ASSERT_OK(_dsoAddEventSubscription(
      *session.get(),
      {1,
       [](ORBA_SESSION*, const PreviewView& view, void* self) -> ZOLERROR {
         return static_cast<Log*>(self)->view = view, ZOLERR_OK;
       },
       [](ORBA_SESSION*, void* self) -> ZOLERROR { return ++static_cast<Log*>(self)->stops, ZOLERR_OK; }, &log}));
  ASSERT_OK(orba_setScreenRotation(screen, ORBA_ROTATE_CLOCKWISE));
  ASSERT_OK(orba_beginBrightness(session));
  screen.show();
  // The view's canvas is given before the turn: the 200x100 picture fills the 40x80 screen as
  // 80x40 turned by a quarter.
  EXPECT_EQ(log.view.canvas, (UTIL_SIZE{80, 40}));
  UTIL_POINT point{150, 50};
  float scale = 1;
  // Changes the point and the scale in place by 80 / 200 = 0.4, so (150, 50) becomes (60, 20).
  _dsoTransformObjectOrientation(log.view, point, scale);
  EXPECT_EQ(point, (UTIL_POINT{60, 20}));
  EXPECT_FLOAT_EQ(scale, 0.4f);

  ASSERT_OK(orba_setPan(screen, 1, 0));
  ASSERT_OK(orba_setBrightness(session, 0.1f));
  screen.show();
  _dsoRemoveEventSubscription(*session.get(), 1);
  session.close();
  // The removal and the close together must not send a second stop.
  EXPECT_EQ(log.stops, 1);
  // The screen outlives its session here, and rendering it must give an error.
  EXPECT_EQ(orba_renderScreen(screen, nullptr), ZOLERR_BAD_ARGUMENT);
}

TEST(Preview, AFailedRenderCanBeRepeated) {
  Bytes expected;
  const auto run = [&]() -> ZOLERROR {
    OwnedSession session;
    OwnedScreen screen;
    ZOL_TRY(orba_newSessionWithColor(ORBA_ARGB(0, 50, 60, 70), 20, 10, session.receive()));
    ZOL_TRY(orba_createScreen(session.get(), 32, 32, UTIL_COLORMODE_RGB565, nullptr, screen.receive()));
    ZOL_TRY(orba_beginBrightness(session.get()));
    ZOL_TRY(orba_setBrightness(session.get(), 0.5f));
    // The result is kept and not returned at once, so that the second render runs even after a
    // failed first one. That second render must succeed and show the full picture.
    const ZOLERROR result = orba_renderScreen(screen.get(), nullptr);
    EXPECT_OK(orba_renderScreen(screen.get(), nullptr));
    ZOLIMAGE* image = nullptr;
    EXPECT_OK(orba_getScreenImage(screen.get(), &image));
    const Bytes shown(image->buffer->data, image->buffer->data + image->buffer->size);
    if (expected.empty()) expected = shown;
    EXPECT_TRUE(shown == expected);
    return result;
  };
  // Runs first without failures, which fills `expected`; the runs with failing allocations are
  // compared with it.
  ASSERT_OK(run());
  failEachAllocation(run);
}

TEST(Screen, AZoomedTurnedJpegScreenSurvivesEveryFailedAllocation) {
  const Bytes file = jpegOf(Editor(scene(120, 90)));
  Bytes expected;
  const auto run = [&]() -> ZOLERROR {
    // Declared ahead of the session so that the file's bytes are still there when the session is
    // destroyed.
    Bytes copy = file;
    UTIL_BUFFER buffer{static_cast<uint32_t>(copy.size()), copy.data()};
    OwnedSession session;
    OwnedScreen screen;
    ZOL_TRY(orba_newSessionWithBuffer(&buffer, ORBA_IMAGEFORMAT_JPEG, session.receive()));
    ZOL_TRY(orba_createScreen(session.get(), 40, 30, UTIL_COLORMODE_ARGB8888, nullptr, screen.receive()));
    ZOL_TRY(orba_setScreenRotation(screen.get(), ORBA_ROTATE_CLOCKWISE));
    ZOL_TRY(orba_setZoom(screen.get(), 2.5f));
    ZOL_TRY(orba_setPan(screen.get(), 0.3f, -0.2f));
    ZOL_TRY(orba_renderScreen(screen.get(), nullptr));
    ZOLIMAGE* image = nullptr;
    ZOL_TRY(orba_getScreenImage(screen.get(), &image));
    const Bytes shown(image->buffer->data, image->buffer->data + image->buffer->size);
    if (expected.empty()) expected = shown;
    // Reached only when every call has succeeded. A run cut short by a failed allocation returns
    // its error earlier and compares nothing.
    EXPECT_TRUE(shown == expected);
    return ZOLERR_OK;
  };
  ASSERT_OK(run());
  failEachAllocation(run);
}

}  // namespace
}  // namespace fotoquel::test
