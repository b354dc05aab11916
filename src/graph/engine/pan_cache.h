// Keeping what a canvas already shows when its picture only moves.
#pragma once

#include "fotoquel/foundation/bitmap.h"

namespace fotoquel {

/// Follows the pans of a view, which is the part of a canvas that a sink draws.
class PanCache {
 public:
  bool usable() const { return !invalid_ && !disabled_; }
  void setEnabled(bool enabled) { disabled_ = !enabled; }
  void invalidate() { invalid_ = true; }
  void keepStripsAfterRenders() { stripsAfterRender_ = true; }

  void pan(UTIL_POINT delta, const UTIL_RECT& view);

  /// Moves the pixels that stay in view, or else decides that everything must be drawn.
  void beginRender(const QXBITMAP& canvas, const UTIL_RECT& view, int32_t renderOptions);

  /// The part of a rectangle of the canvas that must be drawn.
  UTIL_RECT uncovered(const UTIL_RECT& rect, const UTIL_RECT& view) const;
  void endRender(bool completed);

 private:
  UTIL_POINT shift_{};       ///< Since the last render.
  UTIL_POINT stripShift_{};  ///< The shift whose strips are drawn.
  int32_t lastOptions_ = 0;
  bool stripsOnly_ = false;
  bool stripsAfterRender_ = false;
  bool invalid_ = false;
  bool disabled_ = false;
};

/// The smallest rectangle around both; an empty one does not count.
UTIL_RECT boundingBox(const UTIL_RECT& a, const UTIL_RECT& b);

}  // namespace fotoquel
