// One render of a session, from its begin to the release of its output.
#pragma once

#include "fotoquel/session/render.h"
#include "foundation/files/replacement.h"
#include "session/session.h"

namespace fotoquel {

/// What a JPEG render made for itself. It lasts until the render is aborted or its iterator destroyed, but a file
/// that replaces another is closed and given its name as soon as the render has written all of it.
struct EncodedOutput {
  FileReplacement file;  ///< Outlives the stream over it.
  OwnedStream stream;
  OwnedEncoder encoder;
  UTIL_BUFFER* buffer = nullptr;  ///< The caller's, to be told how much was written.

  /// Once the encoder has written the end of the picture.
  ZOLERROR finish() {
    if (file.file() == nullptr) return ZOLERR_OK;
    encoder.reset();
    stream.reset();
    return file.commit();
  }
};

/// A sequential decoder that writes the source straight into the target, past the graph.
struct DirectDecode {
  Owned<ZOLSCANPROC, zolscanproc_destroy> scanProc;
  OwnedSequentialDecoder decoder;
  OwnedIterator steps;
};

/// The state behind a render's iterator. While it has steps left it is the session's `render`, and nothing else may
/// touch the graph. Afterwards it knows nothing of the session, so that it can outlive it, and later renders.
class RenderJob {
 public:
  /// Each hands the iterator out or, for a NULL `iterator`, runs it to its end.
  static ZOLERROR runGraph(ORBA_SESSION& session, ZOLITERATOR** iterator, EncodedOutput output = {});
  static ZOLERROR runDirect(ORBA_SESSION& session, ZOLITERATOR** iterator, DirectDecode decode);
  static ZOLERROR runNothing(ORBA_SESSION& session, ZOLITERATOR** iterator);

  ~RenderJob() { abort(); }

  void abort();

 private:
  enum class Phase { kIndexing, kPreparingRegions, kBlocks, kDirect, kNothing };

  template <class Begin>
  static ZOLERROR run(ORBA_SESSION& session, ZOLITERATOR** iterator, Begin begin);

  ZOLERROR beginGraph(ORBA_SESSION& session);
  ZOLERROR step();
  ZOLERROR afterPreparationStep(ZOLERROR result);
  ZOLERROR renderBlock();
  ZOLERROR decodeBand();
  ZOLERROR end(ZOLERROR outcome);

  ORBA_SESSION* session_ = nullptr;
  Phase phase_ = Phase::kNothing;
  ZOLERROR outcome_ = ZOLERR_FINISHED;  ///< What further steps answer once the session is let go.
  uint32_t estimatedSteps_ = 0;
  OwnedIterator preparation_;
  DirectDecode direct_;
  EncodedOutput output_;
};

/// How the standard output's Adjust filter places the picture.
IPLFADJUST_PARAMS placement(const ORBA_SESSION& session, ORBA_OUTPUTOPTION option);

/// Makes the standard output the current one and lets it end in `sink`, with these parameters.
ZOLERROR setUpStandardOutput(ORBA_SESSION& session, const IPLFADJUST_PARAMS& adjust, MHA_FILTER* sink,
                             const void* sinkParams);

/// Renders through the graph into all of a bitmap. `dither` holds IPLSINK flags.
ZOLERROR renderIntoBitmap(ORBA_SESSION& session, const QXBITMAP& bitmap, const IPLFADJUST_PARAMS& adjust,
                          uint32_t dither, ZOLITERATOR** iterator);

/// The IPLSINK flags that an image's colour mode asks for.
uint32_t ditherOf(UTIL_COLORMODE mode);

constexpr bool isValidOutputSize(int32_t width, int32_t height) {
  return std::min(width, height) >= 1 && std::max(width, height) <= ORBA_MAX_OUTPUT_SIDE;
}

constexpr bool isValidOutputOption(ORBA_OUTPUTOPTION option) {
  return option == ORBA_OUTPUT_FIT || option == ORBA_OUTPUT_STRETCH;
}

}  // namespace fotoquel
