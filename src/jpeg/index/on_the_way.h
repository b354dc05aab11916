// Recording the index as a render decodes the picture, so that the scan is decoded once.
//
// A render that walks the picture at full size in the order of the scan asks for each MCU just after the one before,
// which the decoder then decodes and records in the same pass. What a request needs beyond the next MCU is recorded
// first by the ordinary pass, and an MCU in the segment still open waits until that segment is closed, so that every
// block reads the bytes that it would read from a decoder prepared beforehand. The index ends up as that decoder's,
// entry for entry.
#pragma once

#include "jpeg/random_access/block_samples.h"

namespace fotoquel {

/// Whether preparing `decoder` by the decoding pass (it has no tags and no compressed index) can wait for the render.
bool canIndexOnTheWay(const VOSKEL_DECODER* decoder, const QXSTREAM* tags);

/// Begins the preparation unless it has begun, and leaves the rest to the requests.
ZOLERROR beginIndexingOnTheWay(VOSKEL_DECODER* decoder);

/// Records what the requests have not, when the render ends.
/// @return ZOLERR_ENDED_EARLY when the data ends before the last MCU; ZOLERR_OK, with nothing recorded, after a request
///         whose recording failed.
ZOLERROR finishIndexingOnTheWay(VOSKEL_DECODER* decoder);

/// Records up to, but not including, `endMcu`, by the decoding pass.
ZOLERROR recordThrough(VOSKEL_DECODER& decoder, uint32_t endMcu);

/// Records until the segment that holds `mcu` is closed.
ZOLERROR closeSegmentOf(VOSKEL_DECODER& decoder, uint32_t mcu);

/// Records the next MCU, drawing its samples at full size on the way. An MCU that the data does not hold is grey.
/// `redraw` draws the MCU from its segment, for damaged data that may read otherwise there.
ZOLERROR recordAndDraw(VOSKEL_DECODER& decoder, const SamplePlanes& planes,
                       ZOLERROR (*redraw)(VOSKEL_DECODER& decoder, uint32_t mcu, const SamplePlanes& planes));

/// Records the MCUs up to `endMcu`, drawing each at full size into a cache entry of its own, when the cache can hold
/// them twice over; otherwise leaves them to be drawn as they are asked for.
ZOLERROR drawAheadIntoCache(VOSKEL_DECODER& decoder, uint32_t endMcu);

/// Lets go of the stream between requests.
void pauseRecording(VOSKEL_DECODER& decoder);

}  // namespace fotoquel
