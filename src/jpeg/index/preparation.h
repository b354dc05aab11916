// The states that a decoder goes through until it is prepared, as the ways of recording its index share them.
#pragma once

#include "jpeg/random_access_record/decoder.h"

namespace fotoquel {

/// Refuses NULL, and a decoder whose preparation has failed or been aborted.
ZOLERROR checkPreparable(const VOSKEL_DECODER* decoder);

/// Builds the Huffman decoders and component records from the header, and allocates the index.
ZOLERROR prepareForIndexingAlloc(VOSKEL_DECODER& decoder);

/// Begins the steps, setting up the decoder first if need be.
ZOLERROR beginRecording(VOSKEL_DECODER& decoder);

/// Ends the preparation when a step has given anything but ZOLERR_OK, and passes that on.
ZOLERROR endRecording(VOSKEL_DECODER& decoder, ZOLERROR result);

}  // namespace fotoquel
