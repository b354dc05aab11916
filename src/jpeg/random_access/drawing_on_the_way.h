// Drawing the blocks that a render asks for while the index is recorded on the way (indexing_on_the_way.h).
//
// What a request needs beyond the next MCU is recorded first by the ordinary pass, and an MCU in the segment still
// open waits until that segment is closed, so that every block reads the bytes that it would read from a decoder
// prepared beforehand. Each of these does nothing unless the decoder records on the way.
#pragma once

#include "jpeg/random_access/block_samples.h"

namespace fotoquel {

/// Records what `block` needs of the index. At full size a block whose MCU is the next to be recorded is drawn into
/// `planes` as it is recorded, and `drawn` says so.
ZOLERROR recordFor(VOSKEL_DECODER& decoder, const OutputBlock& block, const SamplePlanes& planes, bool& drawn);

/// Records until the segment that holds `mcu` is closed, so that the MCU can be read from it, and lets go of the stream
/// when the segment is read from there.
ZOLERROR recordSegmentOf(VOSKEL_DECODER& decoder, uint32_t mcu);

/// Records the MCUs up to `endMcu`, drawing each at full size into a cache entry of its own, when the cache can hold
/// them twice over; otherwise leaves them to be drawn as they are asked for.
ZOLERROR drawAheadIntoCache(VOSKEL_DECODER& decoder, uint32_t endMcu);

/// Lets go of the stream between requests.
void pauseRecording(VOSKEL_DECODER& decoder);

}  // namespace fotoquel
