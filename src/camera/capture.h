// What the HDR capture shares with the rest of the front end.
#pragma once

#include "fotoquel/camera/front_end.h"

namespace fotoquel {

/// The low-light detector's verdict on the last postview, of this capture or an earlier one.
extern int32_t lowlightEnable;

/// The size of the picture that the last HDR request wrote into its buffer, the postview or the full picture; empty
/// when it wrote none. The tone steps run over this alone, never over a picture that the request did not make.
extern UTIL_SIZE pictureWritten;

/// Ends the capture in progress when `owner` began it.
void releaseCaptureBegunBy(const android::QVD_PP* owner);

}  // namespace fotoquel
