// The engine's operations, on the graph that a tree of streams describes.
#include "graph/streams/streams.h"

using namespace fotoquel;

namespace {

/// Links the graph and gives the filter that it ends in.
ZOLERROR openGraph(MHA_STREAM* stream, IPLFilter*& root) {
  ZOL_TRY(checkIdle(stream));
  const MHA_FILTER* end = mha_getEndFilter(stream);
  // A disabled end is refused because trimming would bypass it, cutting the filter that the graph
  // is to end in off from its input.
  if (end == nullptr || !mha_isEnabled(end)) return ZOLERR_WRONG_STATE;
  root = end->filter;
  return linkTree(*stream);
}

IPL_ENGINE* engineOf(const MHA_STREAM* stream) { return stream->context->engine.get(); }

}  // namespace

// The values are kept on the stream and read by mha_renderBegin and mha_getRenderBlockCount.
void mha_setRenderOptions(MHA_STREAM* stream, int32_t blockShiftX, int32_t blockShiftY, int32_t options) {
  stream->blockShifts = {blockShiftX, blockShiftY};
  stream->options = options;
}

ZOLERROR mha_updateScales(MHA_STREAM* stream) {
  IPLFilter* root;
  ZOL_TRY(openGraph(stream, root));
  return ipl_runScalingLogic(engineOf(stream), root);
}

ZOLERROR mha_getRenderBlockCount(MHA_STREAM* stream, uint32_t* count) {
  IPLFilter* root;
  ZOL_TRY(openGraph(stream, root));
  return ipl_getBlockCount(engineOf(stream), root, stream->blockShifts, stream->options, count);
}

ZOLERROR mha_renderBegin(MHA_STREAM* stream) {
  // What a render that is given up answers has no bearing on the new one.
  mha_renderAbort(stream);
  IPLFilter* root;
  // Needs the abort above, since this stream's own render would make the context busy. A render of
  // another stream still gives ZOLERR_WRONG_STATE, and a NULL stream is refused here.
  ZOL_TRY(openGraph(stream, root));
  ipl_setBackgroundColor(engineOf(stream), stream->background);
  ZOL_TRY(ipl_renderBegin(engineOf(stream), root, stream->blockShifts.x, stream->blockShifts.y, stream->options));
  // Marked only once the engine has accepted the render, so mha_renderAbort never ends one that
  // did not begin.
  stream->rendering = true;
  stream->context->renderingStream = stream;
  return ZOLERR_OK;
}

ZOLERROR mha_renderBlock(MHA_STREAM* stream) {
  // A stream without a render of its own cannot step the render of another stream in the context.
  if (stream == nullptr || !stream->rendering) ZOL_TRY(checkIdle(stream));
  const ZOLERROR result = ipl_renderBlock(engineOf(stream));
  if (result == IPL_RENDER_MORE) return result;
  const ZOLERROR ended = mha_renderAbort(stream);
  // Finished or failed, the render is ended; the block's error outranks the one from ending it.
  return ZOL_FAILED(result) ? result : ended;
}

ZOLERROR mha_render(MHA_STREAM* stream) {
  ZOL_TRY(mha_renderBegin(stream));
  ZOLERROR result = IPL_RENDER_MORE;
  while (result == IPL_RENDER_MORE) result = mha_renderBlock(stream);
  return result;
}

ZOLERROR mha_renderAbort(MHA_STREAM* stream) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  // Clearing the flag first makes a repeated abort harmless. The pins stay joined for the next
  // render.
  if (!std::exchange(stream->rendering, false)) return ZOLERR_OK;
  stream->context->renderingStream = nullptr;
  return ipl_renderEnd(engineOf(stream));
}

ZOLERROR mha_transformCoordinate(MHA_CONTEXT* context, MHA_FILTER* from, MHA_FILTER* to, const UTIL_POINT* point,
                                 UTIL_POINT* out) {
  if (context == nullptr || from == nullptr || to == nullptr) return ZOLERR_BAD_ARGUMENT;
  IPLFilter* root;
  // The graph ends in the last filter of the stream that holds `from`. A filter outside any stream
  // has a NULL host and gives ZOLERR_BAD_ARGUMENT.
  ZOL_TRY(openGraph(from->host, root));
  return ipl_transformCoordinate(context->engine.get(), root, from->filter, to->filter, point, out);
}
