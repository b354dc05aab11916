// What the HDR capture shares with the rest of the front end.
#pragma once

#include "fotoquel/camera/front_end.h"

namespace fotoquel {

/// The low-light detector's verdict on the last postview, of this capture or an earlier one.
extern int32_t lowlightEnable;

/// The size of the picture that the last HDR request wrote into its buffer, the postview or the full picture; empty
/// when it wrote none. The tone steps run over this alone, never over a picture that the request did not make.
extern UTIL_SIZE pictureWritten;

/// The process holds one capture, which belongs to the object whose call began it until it ends. A turn lets one call
/// of that object at the capture's state, and refuses the calls of every other object meanwhile, on this thread or
/// another, so that no two calls ever touch the state at once. The state is never locked: an object is refused at
/// once, and a caller keeps each object on one thread at a time.
class CaptureTurn {
 public:
  explicit CaptureTurn(const android::FotoquelBase* caller);
  CaptureTurn(const CaptureTurn&) = delete;
  CaptureTurn& operator=(const CaptureTurn&) = delete;
  /// Gives the capture up when the caller's outermost turn ends with no capture in progress.
  ~CaptureTurn();

  bool granted() const { return granted_; }

 private:
  bool granted_;
};

/// Logs that an HDR request was refused for another object's capture; a full picture's request learns that it got no
/// picture.
void refuseHdrRequest(void* data);

/// Ends the capture in progress when `owner` began it.
void releaseCaptureBegunBy(const android::FotoquelBase* owner);

}  // namespace fotoquel
