// What the HDR capture shares with the rest of the front end.
#pragma once

#include "fotoquel/camera/front_end.h"

namespace fotoquel {

/// The low-light detector's verdict on the last postview, of this capture or an earlier one.
extern int32_t lowlightEnable;

/// Ends the capture in progress when `owner` began it.
void releaseCaptureBegunBy(const android::QVD_PP* owner);

}  // namespace fotoquel
