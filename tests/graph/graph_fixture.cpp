/*
 * Builds a context, a stream and its filters for a test, and frees them in the destructor. Handles
 * go into vectors as they are created, so a test uses plain pointers without owning them.
 * Rendering ends in a canvas that the graph keeps.
 */
#include "tests/graph/graph_fixture.h"

namespace fotoquel::test {

Graph::Graph() {
  EXPECT_OK(mha_init(&context));
  stream = addStream();
}

Graph::Graph(const Picture& picture, UTIL_COLORMODE mode) : Graph() {
  picture_ = picture;
  mode_ = mode;
  const QXBITMAP view = picture_.view(mode);
  source = add(IPLSrcBitmap_Construct, IPLSRCBITMAP_PARAMS{&view});
  mha_setBackgroundColor(source, kBackground);
}

Graph::~Graph() {
  // Streams go first, then the filters they may still hold, and the context last.
  for (MHA_STREAM* each : streams_) mha_destroyStream(each);
  for (MHA_FILTER* handle : handles_) mha_destroyFilter(handle);
  mha_destroy(context);
}

MHA_FILTER* Graph::make(IPL_CONSTRUCT* construct) {
  EXPECT_OK(mha_createFilterDirect(context, construct, 1, &handles_.emplace_back()));
  return handles_.back();
}

MHA_FILTER* Graph::add(IPL_CONSTRUCT* construct) {
  MHA_FILTER* handle = make(construct);
  EXPECT_OK(mha_insertFilter(stream, handle, MHA_INSERT_AT_END));
  return handle;
}

MHA_STREAM* Graph::addStream() {
  EXPECT_OK(mha_createStream(context, &streams_.emplace_back()));
  return streams_.back();
}

IPLFilter* Graph::addSink(int width, int height) {
  if (sink == nullptr) sink = add(IPLSinkBitmap_Construct);
  // References returned by earlier renders show the new canvas from here on, and the sink needs
  // its view before the next render.
  canvas = Picture{width, height};
  EXPECT_OK(setParams(sink, IPLSINKBITMAP_PARAMS{canvas.view(mode_), {0, 0, width, height}}));
  return mha_getIPLFilter(sink);
}

const Picture& Graph::render(int width, int height) {
  addSink(width, height);
  return render();
}

const Picture& Graph::render() {
  EXPECT_OK(mha_render(stream));
  return canvas;
}

}  // namespace fotoquel::test
