// The effects that flip, turn and crop.
#include "fotoquel/session/render.h"
#include "session/effects/effect.h"

using namespace fotoquel;

namespace {

constexpr EffectClass kFlip{IPLFFLIP_TYPEID, IPLFFlip_Construct};
constexpr EffectClass kRotate{IPLFROTATE90_TYPEID, IPLFRotate90_Construct};
constexpr EffectClass kCrop{IPLFCROP_TYPEID, IPLFCrop_Construct};
constexpr EffectClass kEllipticCrop{IPLFCIRCULARCROP_TYPEID, IPLFCircularCrop_Construct};

// Holds for the plain crop only; the elliptic crop passes its own minimum side.
constexpr int32_t kMinCropSide = 8;

// Checks the size of the rectangle but not its position. The parameters go on the heap because the
// undo step takes them over and frees them when it ends.
ZOLERROR crop(ORBA_SESSION* session, const EffectClass& effect, const UTIL_RECT& rect, int32_t minSide) {
  if (std::min(rect.width, rect.height) < minSide || std::max(rect.width, rect.height) > ORBA_MAX_OUTPUT_SIDE) {
    return ZOLERR_BAD_ARGUMENT;
  }
  Owned<IPLFCROP_PARAMS> params = allocate<IPLFCROP_PARAMS>(rect);
  if (!params) return ZOLERR_NO_MEMORY;
  MHA_FILTER* filter = nullptr;
  // Asking for a new filter means that a second crop adds to the first and gets an undo step of
  // its own.
  ZOL_TRY(_applyStdEffect(session, effect, EffectTarget::kNewFilter, params.get(), &filter));
  // Only success hands the block to the undo step. On every earlier return it is still owned here
  // and freed.
  params.release();
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR orba_beginFlip(ORBA_SESSION* session) { return _genericBeginEffect(session, kFlip, sizeof(IPLFFLIP_PARAMS)); }

ZOLERROR orba_setFlip(ORBA_SESSION* session, uint32_t flip) {
  // The bound is both flags together, so zero passes too and stands for no flip.
  if (flip > (ORBA_FLIP_VERTICAL | ORBA_FLIP_HORIZONTAL)) return ZOLERR_BAD_ARGUMENT;
  return setEffect(session, kFlip, static_cast<IPLFFLIP_PARAMS>(flip));
}

ZOLERROR orba_endFlip(ORBA_SESSION* session) { return _genericEndEffect(session, kFlip); }

ZOLERROR orba_beginRotate(ORBA_SESSION* session) {
  return _genericBeginEffect(session, kRotate, sizeof(IPLFROTATE90_PARAMS));
}

ZOLERROR orba_setRotate(ORBA_SESSION* session, ORBA_ROTATION rotation) {
  // ORBA_ROTATE_NONE is the upper bound and passes itself, so an effect can be set back to no
  // turn.
  if (rotation > ORBA_ROTATE_NONE) return ZOLERR_BAD_ARGUMENT;
  return setEffect(session, kRotate, static_cast<IPLFROTATE90_PARAMS>(rotation));
}

ZOLERROR orba_endRotate(ORBA_SESSION* session) { return _genericEndEffect(session, kRotate); }

ZOLERROR orba_doCrop(ORBA_SESSION* session, UTIL_RECT rect) { return crop(session, kCrop, rect, kMinCropSide); }

ZOLERROR orba_doEllipticCrop(ORBA_SESSION* session, UTIL_RECT rect) {
  // Moves a negative corner to the picture's edge but keeps the size: x = -20 with a width of 100
  // covers 0 to 100, not 0 to 80.
  const UTIL_RECT inside{std::max(rect.x, 0), std::max(rect.y, 0), rect.width, rect.height};
  return crop(session, kEllipticCrop, inside, IPLFCIRCULARCROP_MIN_SIDE);
}
