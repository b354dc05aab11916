// Telling an effect module when the preview starts and stops, so that it can move what it draws along.
#pragma once

#include "fotoquel/session/session.h"

namespace fotoquel {

/// What a screen shows. Screen and canvas are measured as the picture sees them, so a quarter turn swaps their sides.
struct PreviewView {
  UTIL_SIZE picture;
  UTIL_SIZE screen;
  UTIL_SIZE canvas;
  float zoom;
  float panX;
  float panY;
};

/// An error of either callback fails the start or the stop.
struct ORBA_EVENTSUBSCRIPTION {
  uint32_t id = 0;
  ZOLERROR (*onStart)(ORBA_SESSION* session, const PreviewView& view, void* userData) = nullptr;
  ZOLERROR (*onStop)(ORBA_SESSION* session, void* userData) = nullptr;
  void* userData = nullptr;
};

ZOLERROR _dsoAddEventSubscription(ORBA_SESSION& session, const ORBA_EVENTSUBSCRIPTION& subscription);
void _dsoRemoveEventSubscription(ORBA_SESSION& session, uint32_t id);

/// Carries the place and the scale of an object on the picture over to the preview's canvas.
void _dsoTransformObjectOrientation(const PreviewView& view, UTIL_POINT& point, float& scale);

}  // namespace fotoquel
