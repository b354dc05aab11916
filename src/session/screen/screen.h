// The screen record, and the effect preview that it hosts.
#pragma once

#include <optional>

#include "fotoquel/graph/pixel_filters.h"
#include "fotoquel/graph/sinks.h"
#include "foundation/cpp_helpers/percent.h"
#include "graph/graph_parts.h"
#include "session/session.h"

namespace fotoquel {

/// A screen's part of the session's graph. The streams end before their filters.
struct ScreenGraph {
  OwnedFilterHandle rotate, adjust, sharpen, colors, overlay, sink;
  OwnedFilterStream stream;  ///< The six above, in that order.

  /// While the preview runs, this stream feeds the other in place of the effects: [source, unturn, effect, rotate,
  /// adjust]. The canvas is turned already, as the screen shows it; the effect sees it as the picture lies.
  OwnedFilterHandle previewSource, previewUnturn, previewRotate, previewAdjust;
  OwnedFilterStream previewStream;
};

}  // namespace fotoquel

struct ORBA_SCREEN {
  ~ORBA_SCREEN();

  ZOLIMAGE image{};
  fotoquel::OwnedBuffer ownBuffer;

  /// Both are empty once the session is gone.
  ORBA_SESSION* session = nullptr;
  std::optional<fotoquel::ScreenGraph> graph;

  ORBA_ROTATION rotation = ORBA_ROTATE_NONE;
  float zoom = 1;
  UTIL_POINT pan{};  ///< As the caller gave it, in units of 1 / IPLFADJUST_MAX_PAN.
  int32_t sampling = 0;
  IPLFCUSTOMSHARP_PARAMS sharpness = IPLFCUSTOMSHARP_DEFAULT_LEVEL;
  IPLFCOLORMODES_PARAMS colors{};
  UTIL_COLORMODE sinkMode = UTIL_COLORMODE_NONE;  ///< The image's, or its dithering form.

  // Worked out by layOutScreen.
  UTIL_RECT area{};  ///< What the filters draw. The rest of the screen is cleared.
  int32_t zoomPercent = 0;

  fotoquel::OwnedBitmap previewCanvas;  ///< The view without the previewed effect, turned as the screen shows it.
  UTIL_RECT previewPicture{};           ///< Where the picture lies on the canvas.
  bool previewRuns = false;

  IPLFilter* sink() const { return mha_getIPLFilter(graph->sink.get()); }
  UTIL_RECT bounds() const { return {0, 0, image.width, image.height}; }
  bool isSideways() const { return rotation == ORBA_ROTATE_CLOCKWISE || rotation == ORBA_ROTATE_COUNTERCLOCKWISE; }

  /// A size of the screen as the picture sees it, or the other way round.
  UTIL_SIZE turned(UTIL_SIZE size) const { return isSideways() ? fotoquel::transposed(size) : size; }
  UTIL_SIZE turnedSize() const { return turned({image.width, image.height}); }

  /// Two pixels share their chroma, so nothing may begin at an odd column.
  bool hasPixelPairs() const {
    return image.colorMode == UTIL_COLORMODE_YUV422_UY1VY2 || image.colorMode == UTIL_COLORMODE_YUV422_Y1UY2V;
  }
};

namespace fotoquel {

inline bool isLive(const ORBA_SCREEN* screen) { return screen != nullptr && screen->session != nullptr; }

inline ZOLERROR checkIdle(const ORBA_SCREEN* screen) {
  return checkIdle(screen != nullptr ? screen->session : nullptr);
}

/// Takes the screen out of its session's graph, after which it can only be destroyed.
void detachScreen(ORBA_SCREEN& screen);

/// The turn that undoes `rotation`.
constexpr ORBA_ROTATION reversed(ORBA_ROTATION rotation) {
  if (rotation == ORBA_ROTATE_CLOCKWISE) return ORBA_ROTATE_COUNTERCLOCKWISE;
  if (rotation == ORBA_ROTATE_COUNTERCLOCKWISE) return ORBA_ROTATE_CLOCKWISE;
  return rotation;
}

/// The pan that an Adjust filter needs behind a turn of the picture; it moves the picture, not the view.
UTIL_POINT adjustPan(UTIL_POINT pan, ORBA_ROTATION rotation);

/// Hands the screen's settings to its filters.
ZOLERROR _screenUpdateFilterParams(ORBA_SCREEN& screen);

/// Connects the screen and works out its area and zoom for the current picture. The preview must not be running.
ZOLERROR layOutScreen(ORBA_SCREEN& screen);

/// Where the screen's Adjust filter puts the picture, relative to the area.
ZOLERROR fittedViewport(ORBA_SCREEN& screen, UTIL_RECT& viewport);

/// The part of the screen that the picture covers, once it is laid out.
ZOLERROR canvasArea(ORBA_SCREEN& screen, UTIL_RECT& canvas);

/// Makes the next render draw all of the area again.
ZOLERROR _invalidateScreenRenderBoundingBox(ORBA_SCREEN& screen);

// The effect preview. An effect is "active" from its begin, and the preview "runs" from the next render of a screen.

ZOLERROR _dsoInitScreen(ORBA_SCREEN& screen);
void _dsoActivate(ORBA_SESSION& session, MHA_FILTER* filter);

/// Stops the preview and forgets its effect, even a parked one.
ZOLERROR _dsoDeactivate(ORBA_SESSION& session);

/// While the view moves, caching it is of no use: the effect is parked until its next change.
ZOLERROR _dsoEnterZoomPanBlock(ORBA_SESSION& session);
void _dsoExitZoomPanBlock(ORBA_SESSION& session);

/// Renders the canvas of a screen that is laid out.
ZOLERROR _dsoSynchronizeScreen(ORBA_SCREEN& screen);
ZOLERROR _dsoStart(ORBA_SCREEN& screen);
ZOLERROR _dsoStop(ORBA_SCREEN& screen);

/// Stops the connected screen's preview, if it runs, and drops its canvas. The effect stays active.
ZOLERROR stopPreview(ORBA_SESSION& session);

}  // namespace fotoquel
