/*
 * Ends a graph by feeding its blocks to an encoder as tiles. OnPreRender agrees on a tile layout
 * with the encoder and begins, OnRenderResponse encodes each block that arrives, and OnPostRender
 * ends the encoding. The encoder comes in through the parameters and is neither created nor
 * destroyed here.
 */
#include "fotoquel/codec/encoder.h"
#include "fotoquel/graph/sinks.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"

using namespace fotoquel;

namespace {

using EncoderSink = Filter<IPLSINKENCODER_PARAMS>;

}  // namespace

IPLFilter* IPLSinkEncoder_Construct() {
  return constructFilter<EncoderSink>({.name = "Sink encoder",
                                       .typeId = IPLSINKENCODER_TYPEID,
                                       .kind = IPLFILTER_SINK,
                                       .modeMask = UTIL_COLORMODE_AYUV4444,
                                       .slots = {.Destruct = IPLSinkEncoder_Destruct,
                                                 .SetParams = IPLSinkEncoder_SetParams,
                                                 .OnSetViewport = IPLSinkEncoder_OnSetViewport,
                                                 .OnPreRender = IPLSinkEncoder_OnPreRender,
                                                 .OnRenderResponse = IPLSinkEncoder_OnRenderResponse,
                                                 .OnPostRender = IPLSinkEncoder_OnPostRender}});
}

void IPLSinkEncoder_Destruct(IPLFilter* filter) { destructFilter<EncoderSink>(filter); }

ZOLERROR IPLSinkEncoder_SetParams(IPLFilter* filter, const void* params) {
  // The mode mask of the parameters replaces the filter's own, so the caller decides which working
  // modes the encoder may be offered.
  filter->modeMask = storeParams<EncoderSink>(filter, params, {.modeMask = UTIL_COLORMODE_AYUV4444}).params.modeMask;
  return ZOLERR_OK;
}

ZOLERROR IPLSinkEncoder_OnSetViewport(IPLFilter* filter) {
  const IPLSINKENCODER_PARAMS& params = filterAs<EncoderSink>(filter).params;
  // A width of 0 stands for no requested size and leaves the viewport as it is. OnPreRender
  // follows the same rule, so the encoder is told the size that the graph renders.
  if (params.width != 0) filter->viewport = {0, 0, params.width, params.height};
  return ZOLERR_OK;
}

ZOLERROR IPLSinkEncoder_OnPreRender(IPLFilter* filter, IPL_PINRECORD*, IPL_PINRECORD*) {
  const EncoderSink& self = filterAs<EncoderSink>(filter);
  if (self.params.encoder == nullptr) return ZOLERR_WRONG_STATE;
  const UTIL_SIZE size = self.params.width != 0 ? UTIL_SIZE{self.params.width, self.params.height}
                                                : UTIL_SIZE{self.viewport.width, self.viewport.height};
  QXENCODER_TILESPEC spec = gDefaultTileSpec;
  spec.colorMode = self.workingMode;
  // Negotiation gets a pointer to the spec and may change it, so the encoding must begin with this
  // same spec and not with the defaults.
  ZOL_TRY(qxencoder_negotiateTileSpec(self.params.encoder, size.width, size.height, &spec));
  return qxencoder_beginEncoding(self.params.encoder, size.width, size.height, &spec);
}

ZOLERROR IPLSinkEncoder_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD*, IPL_PINRECORD* in) {
  const QXBITMAP tile = bitmapOfBlock(*in, filter->workingMode);
  // Relies on OnPreRender having refused a null encoder.
  return qxencoder_encodeTile(filterAs<EncoderSink>(filter).params.encoder, &tile);
}

ZOLERROR IPLSinkEncoder_OnPostRender(IPLFilter* filter) {
  QXENCODER* encoder = filterAs<EncoderSink>(filter).params.encoder;
  // Without an encoder there is nothing to end, which is no error.
  return encoder != nullptr ? qxencoder_endEncoding(encoder) : ZOLERR_OK;
}
