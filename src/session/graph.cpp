// Building a session's graph, exchanging its source and choosing its output.
#include "fotoquel/graph/sinks.h"
#include "fotoquel/graph/undo.h"
#include "foundation/cpp_helpers/scope_guard.h"
#include "session/render/render_job.h"
#include "session/screen/screen.h"
#include "session/session.h"

using namespace fotoquel;

ORBA_SESSION::~ORBA_SESSION() {
  if (render != nullptr) render->abort();
  while (!screens.empty()) detachScreen(*screens.back());
  for (size_t i = ownedData.size(); i-- > 0;) ownedData[i].destroy(ownedData[i].object);
  oslmem_free(effect.params);
}

namespace fotoquel {
namespace {

ZOLERROR _initVorta(ORBA_SESSION& session) {
  ZOL_TRY(mha_init(session.context.receive()));
  // Only effects are undone. Their calls resume recording for as long as they take.
  mha_suspendUR(session.context.get());

  ZOL_TRY(_createFilter(session, IPLFBridge_Construct, session.firstBridge));
  ZOL_TRY(_createFilter(session, IPLFBridge_Construct, session.lastBridge));
  ZOL_TRY(_createStream(session, {session.firstBridge.get(), session.lastBridge.get()}, session.userStream));
  ZOL_TRY(mha_setInsertPoint(session.userStream.get(), session.lastBridge.get()));

  ZOL_TRY(_createFilter(session, IPLFRotate90_Construct, session.outputRotate));
  ZOL_TRY(mha_enableFilter(session.outputRotate.get(), 0));
  ZOL_TRY(_createFilter(session, IPLFAdjust_Construct, session.adjust));
  ZOL_TRY(_createFilter(session, IPLSinkEncoder_Construct, session.encoderSink));
  ZOL_TRY(_createFilter(session, IPLSinkBitmap_Construct, session.bitmapSink));
  ZOL_TRY(_createStream(session, {session.outputRotate.get(), session.adjust.get(), session.encoderSink.get()},
                        session.standardOutput));
  return mha_appendStream(session.userStream.get(), session.standardOutput.get());
}

// Takes the input over only when nothing can fail any more.
ZOLERROR connectSource(ORBA_SESSION& session, SourceBundle& input) {
  ZOL_TRY(qxsessionsource_setBackgroundBlendingMode(input.source.get(), session.blendsBackground));
  SourceStreams streams;
  ZOL_TRY(streams.build(session.context.get(), input.source.get()));
  MHA_STREAM* old = session.input.source ? session.sourceStreams.trunk() : nullptr;
  ZOL_TRY(reroute(old, streams.trunk(), session.userStream.get()));
  std::swap(session.sourceStreams, streams);
  std::swap(session.input, input);
  return ZOLERR_OK;
}

ZOLERROR switchOutput(ORBA_SESSION& session, ORBA_SCREEN* screen) {
  if (screen == session.screen) return ZOLERR_OK;
  ZOL_TRY(stopPreview(session));
  MHA_STREAM* effects = session.userStream.get();
  ScopeGuard goBack([&] { reroute(effects, effects, currentOutput(session)); });
  ZOL_TRY(reroute(effects, effects, screen != nullptr ? screen->graph->stream.get() : session.standardOutput.get()));
  goBack.dismiss();
  session.screen = screen;
  _onSessionChanged(session);
  return ZOLERR_OK;
}

}  // namespace

SourceStreams::~SourceStreams() {
  for (; !streams_.empty(); streams_.truncate(streams_.size() - 1)) {
    MHA_STREAM* stream = streams_.back().get();
    if (mha_streamIsConnected(stream)) mha_disconnectStream(stream);
    mha_destroyAllFilters(stream);
  }
}

ZOLERROR SourceStreams::build(MHA_CONTEXT* context, QXSESSIONSOURCE* source) {
  IPLFilter* end = nullptr;
  ZOL_TRY(qxsessionsource_getFilter(source, &end));
  return end != nullptr ? addBranch(context, end) : ZOLERR_BAD_ARGUMENT;
}

ZOLERROR SourceStreams::addBranch(MHA_CONTEXT* context, IPLFilter* end) {
  OwnedFilterStream made;
  ZOL_TRY(mha_createStream(context, made.receive()));
  ZOL_TRY(streams_.append(std::move(made)));
  MHA_STREAM* stream = streams_.back().get();

  for (IPLFilter* filter = end; filter != nullptr;) {
    const auto [upstream, branch] = filter->inputs;  // Editing the stream unlinks the pins.
    OwnedFilterHandle handle;
    ZOL_TRY(mha_createFilterFromIplfilter(filter, handle.receive()));
    ZOL_TRY(mha_insertFilter(stream, handle.get(), MHA_INSERT_AT_START));
    MHA_FILTER* joint = handle.release();
    if (branch != nullptr) {
      const size_t index = streams_.size();
      ZOL_TRY(addBranch(context, branch));
      ZOL_TRY(mha_connectStream(stream, joint, streams_[index].get()));
    }
    filter = upstream;
  }
  return ZOLERR_OK;
}

ZOLERROR _createSessionWithSource(SourceBundle& input, ORBA_SESSION** session) {
  Owned<ORBA_SESSION> made = allocate<ORBA_SESSION>();
  if (!made) return ZOLERR_NO_MEMORY;
  ZOL_TRY(_initVorta(*made));
  ZOL_TRY(connectSource(*made, input));
  *session = made.release();
  return ZOLERR_OK;
}

ZOLERROR _replaceSessionSource(ORBA_SESSION& session, SourceBundle& input) {
  ZOL_TRY(stopPreview(session));
  ZOL_TRY(connectSource(session, input));
  session.sourceRenderResult = ZOLERR_OK;
  session.thumbnailMode = false;
  return onSourceChanged(session);
}

void _onSessionChanged(ORBA_SESSION& session) {
  session.dirty = true;
  if (session.screen != nullptr) IPLSinkMemory_InvalidatePanCache(session.screen->sink());
}

ZOLERROR onPixelsChanged(ORBA_SESSION& session) {
  _onSessionChanged(session);
  return stopPreview(session);
}

ZOLERROR onSourceChanged(ORBA_SESSION& session) {
  for (const AnalyzeRecord& record : session.analyses) record.restore();
  return onPixelsChanged(session);
}

void reanalyzeNewestEffect(ORBA_SESSION& session, uint32_t flag) {
  if (session.analyses.empty()) return;
  const AnalyzeRecord& newest = session.analyses.back();
  if ((newest.filter->slots.GetFlags(newest.filter) & flag) != 0) newest.restore();
}

ZOLERROR _createFilter(ORBA_SESSION& session, IPL_CONSTRUCT* construct, OwnedFilterHandle& filter) {
  return mha_createFilterDirect(session.context.get(), construct, 1, filter.receive());
}

ZOLERROR _createStream(ORBA_SESSION& session, std::initializer_list<MHA_FILTER*> filters, OwnedFilterStream& stream) {
  ZOL_TRY(mha_createStream(session.context.get(), stream.receive()));
  for (MHA_FILTER* filter : filters) ZOL_TRY(mha_insertFilter(stream.get(), filter, MHA_INSERT_AT_END));
  return ZOLERR_OK;
}

ZOLERROR switchOutputConfigStandard(ORBA_SESSION& session) { return switchOutput(session, nullptr); }

ZOLERROR _switchOutputConfigScreen(ORBA_SESSION& session, ORBA_SCREEN& screen) {
  return switchOutput(session, &screen);
}

// Only a stream's first input needs memory, so replacing one, or going back to an earlier route, cannot fail.
ZOLERROR reroute(MHA_STREAM* from, MHA_STREAM* to, MHA_STREAM* downstream) {
  if (from != nullptr && mha_streamIsConnected(from)) ZOL_TRY(mha_disconnectStream(from));
  return mha_appendStream(to, downstream);
}

MHA_STREAM* currentOutput(const ORBA_SESSION& session) {
  return session.screen != nullptr ? session.screen->graph->stream.get() : session.standardOutput.get();
}

std::array<std::span<const uint8_t>, UTIL_MAX_PLANES> planeBytes(const QXBITMAP& bitmap) {
  std::array<std::span<const uint8_t>, UTIL_MAX_PLANES> planes{};
  for (uint32_t i = 0; i < qxbitmap_getPlaneCount(&bitmap) && i < UTIL_MAX_PLANES; ++i) {
    planes[i] = {bitmap.planes[i].data, qxbitmaputil_getPlaneByteSize(&bitmap, i)};
  }
  return planes;
}

bool overwritesSource(const ORBA_SESSION& session, std::span<const uint8_t> bytes) {
  return std::ranges::any_of(session.input.memory, [&](std::span<const uint8_t> read) {
    return !read.empty() && !bytes.empty() && bytes.data() < read.data() + read.size() &&
           read.data() < bytes.data() + bytes.size();
  });
}

bool overwritesSource(const ORBA_SESSION& session, const QXBITMAP& bitmap) {
  return std::ranges::any_of(planeBytes(bitmap),
                             [&](std::span<const uint8_t> plane) { return overwritesSource(session, plane); });
}

MHA_FILTER* _getSessionSource(const ORBA_SESSION& session) { return mha_getStartFilter(session.sourceStreams.trunk()); }

bool baseapi_userStreamIsUnmodified(const ORBA_SESSION& session) {
  // A running preview has taken its effect out of the stream.
  return mha_getNextFilter(session.firstBridge.get()) == session.lastBridge.get() && session.previewFilter == nullptr;
}

}  // namespace fotoquel
