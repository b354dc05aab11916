// Preparing a progressive picture.
#include "codecs/jpeg/zoljpeg/random_access/decoder.h"

class fotoquel::Transcoder {};

void fotoquel::voskel_destroyTranscodeState(Transcoder* transcoder) { destroy(transcoder); }

ZOLERROR voskel_progressiveIterateTranscode(VOSKEL_DECODER*) { return ZOLERR_NOT_SUPPORTED; }

ZOLERROR voskel_progressiveTranscode(VOSKEL_DECODER*) { return ZOLERR_NOT_SUPPORTED; }
