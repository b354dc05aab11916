// The context of a JPEG QXDECODER, which its region decoders refer to.
#pragma once

#include "fotoquel/codec/jpeg_adapters.h"
#include "foundation/cpp_helpers/owned.h"

namespace fotoquel {

struct JpegDecoderAdapter {
  enum class State { kFailed, kParsing, kParsed };

  QXSTREAM* stream;
  bool stereo;
  QXDECODERSETTINGS_PREFETCH prefetchSettings;
  QXIMAGEPROPERTY property;
  State state = State::kParsing;
  bool prefetch = false;
  Owned<ZOLJPEG_HEADER, zoljpeg_destroyHeader> header{};
};

ZOLERROR createJpegRegionDecoder(const JpegDecoderAdapter& parent, QXREGIONDEC** regionDec);

}  // namespace fotoquel
