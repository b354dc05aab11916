/*
 * Keeps a session's list of preview subscribers and carries a point and a scale from the picture
 * into the preview. Starting a preview fills a PreviewView and hands it to the subscribers, which
 * can pass it on to the transform here. The transform depends on nothing but its arguments, so it
 * must get the view of the running preview to match what is drawn.
 */
#include "session/screen/preview_events.h"

#include "session/session.h"

namespace fotoquel {
namespace {

// How much larger than the picture the canvas is, and by how much the view zooms into it.
struct Axis {
  float ratio;
  float zoom;

  int32_t place(int32_t position, int32_t pictureSide, int32_t screenSide, float pan) const {
    const auto centre = static_cast<float>(pictureSide / 2);  // NOLINT(bugprone-integer-division): a whole pixel
    // Zooming about the picture's centre comes first, then the fit, then the pan. Position 300 of
    // 400 at zoom 2 and ratio 0.5 gives (200 + 100 * 2) * 0.5 = 200; on a 200 pixel screen, pan
    // 0.5 then takes off 50, leaving 150.
    const int32_t zoomed = truncated((centre + (static_cast<float>(position) - centre) * zoom) * ratio);
    const auto side = static_cast<float>(screenSide);
    return truncated(static_cast<float>(zoomed) - pan * (side * zoom - side) / 2);
  }
};

}  // namespace

ZOLERROR _dsoAddEventSubscription(ORBA_SESSION& session, const ORBA_EVENTSUBSCRIPTION& subscription) {
  return session.subscriptions.append(subscription);
}

void _dsoRemoveEventSubscription(ORBA_SESSION& session, uint32_t id) {
  const auto* found = std::ranges::find(session.subscriptions, id, &ORBA_EVENTSUBSCRIPTION::id);
  // An unknown id changes nothing, and of several equal ids the first alone goes.
  if (found != session.subscriptions.end()) session.subscriptions.erase(found - session.subscriptions.begin());
}

void _dsoTransformObjectOrientation(const PreviewView& view, UTIL_POINT& point, float& scale) {
  Axis x{static_cast<float>(view.canvas.width) / static_cast<float>(view.picture.width), 1};
  Axis y{static_cast<float>(view.canvas.height) / static_cast<float>(view.picture.height), 1};
  // The axis with the smaller ratio is the one that limits the fit.
  Axis& tight = x.ratio <= y.ratio ? x : y;
  Axis& loose = x.ratio <= y.ratio ? y : x;

  const bool pictureIsSmall = view.picture.width < view.screen.width && view.picture.height < view.screen.height;
  const bool fillsAcross = view.canvas.width == view.screen.width;
  const bool fillsDown = view.canvas.height == view.screen.height;
  if (!pictureIsSmall) {
    tight.zoom = view.zoom;
  } else if (fillsAcross || fillsDown) {
    // Dividing by the ratio makes ratio times zoom come out as the view's zoom.
    tight.zoom = view.zoom / tight.ratio;
  }
  if (loose.ratio == tight.ratio) {
    loose.zoom = tight.zoom;
  } else if (fillsAcross && fillsDown) {
    // Gives both axes one overall factor: a tight ratio 2 at zoom 1.5 and a loose ratio 3 make the
    // loose zoom 1.
    loose.zoom = tight.zoom * tight.ratio / loose.ratio;
  }

  scale = scale * tight.ratio * tight.zoom;
  point = {x.place(point.x, view.picture.width, view.screen.width, view.panX),
           y.place(point.y, view.picture.height, view.screen.height, view.panY)};
}

}  // namespace fotoquel
