// Owners of the codec objects.
#pragma once

#include "fotoquel/codec/decoder.h"
#include "fotoquel/codec/encoder.h"
#include "foundation/cpp_helpers/owned.h"

namespace fotoquel {

using OwnedDecoder = Owned<QXDECODER, qxdecoder_destroy>;
using OwnedDecoderFactory = Owned<QXDECODERFACTORY, qxdecoderfactory_destroy>;
using OwnedEncoder = Owned<QXENCODER, qxencoder_destroy>;
using OwnedRegionDecoder = Owned<QXREGIONDEC, qxregiondec_destroy>;
using OwnedSequentialDecoder = Owned<QXSEQDEC, qxseqdec_destroy>;

}  // namespace fotoquel
