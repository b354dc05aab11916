// Setting the decoder up for the samples and pixels that it draws.
#pragma once

#include "jpeg/random_access_record/decoder.h"

namespace fotoquel {

/// Derives the geometry from the header, and makes the converters and a cache of one block that suit it.
ZOLERROR setUpOutput(VOSKEL_DECODER& decoder);

/// Chooses the converters for a target.
/// @return ZOLERR_STEP_COLORMODE, with nothing changed, when the picture cannot be decoded to it.
ZOLERROR setupColorConversionFunctions(VOSKEL_DECODER& decoder, UTIL_COLORMODE target);

}  // namespace fotoquel
