// Letting a render record the decoding index as it decodes the picture, so that the scan is decoded once.
//
// A render that walks the picture at full size in the order of the scan asks for each MCU just after the one before,
// which the decoder then decodes and records in the same pass. The index ends up as that of a decoder prepared
// beforehand, entry for entry.
#pragma once

#include "fotoquel/jpeg/random_access.h"

namespace fotoquel {

/// Whether preparing `decoder` by the decoding pass (it has no tags and no compressed index) can wait for the render.
bool canIndexOnTheWay(const VOSKEL_DECODER* decoder, const QXSTREAM* tags);

/// Whether the preparation of `decoder` has failed or was aborted, so that it cannot be prepared again.
bool cannotPrepare(const VOSKEL_DECODER* decoder);

/// Whether the preparation of `decoder` has begun, by its own steps or by a render's.
bool hasStartedPreparing(const VOSKEL_DECODER* decoder);

/// Begins the preparation unless it has begun, and leaves the rest to the requests.
ZOLERROR beginIndexingOnTheWay(VOSKEL_DECODER* decoder);

/// ZOLERR_ENDED_EARLY for a prepared decoder whose data ends before the last MCU, whichever render or call prepared it;
/// ZOLERR_OK otherwise.
ZOLERROR preparedOutcome(const VOSKEL_DECODER* decoder);

/// Records what the requests have not, when the render ends.
/// @return ZOLERR_ENDED_EARLY when the data ends before the last MCU; ZOLERR_OK, with nothing recorded, after a request
///         whose recording failed.
ZOLERROR finishIndexingOnTheWay(VOSKEL_DECODER* decoder);

}  // namespace fotoquel
