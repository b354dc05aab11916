// Writing a baseline header.
#pragma once

#include "fotoquel/jpeg/header.h"

namespace fotoquel {

/// zoljpeg_outputHeader, from the segment that `written` counts up to. Start that at 0; after a failure the same call
/// goes on at the segment that failed. Blocks that fit no segment are refused before anything is written.
ZOLERROR writeHeader(QXSTREAM* stream, ZOLJPEG_HEADER& header, const UTIL_BUFFER* xmp, const UTIL_BUFFER* extra,
                     uint32_t& written);

}  // namespace fotoquel
