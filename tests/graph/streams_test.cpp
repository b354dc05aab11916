/*
 * Drives stream editing, block-wise rendering, undo and the graph dump of the mha API through
 * small graphs, and checks the outcome as handle lists, rendered pictures, error codes or text. A
 * test builds a Graph, swaps or adds streams where it needs more than one, edits them, and then
 * renders or reads the lists back with listOf. constructMasker and feedColor together supply the
 * two-input case: a filter that needs a second stream, and the stream that feeds it. Order matters
 * in the undo tests, where a step has to be set before the edits it is meant to take back.
 */
#include <string>

#include "graph/filter_class.h"
#include "tests/graph/graph_fixture.h"

namespace fotoquel::test {
namespace {

using Handles = std::vector<MHA_FILTER*>;

// Walks from the start filter until a null handle, so a null start gives an empty list. Handles
// are compared by address, which lets tests tell a filter from an equal copy.
Handles listOf(const MHA_STREAM* stream) {
  Handles list;
  for (MHA_FILTER* handle = mha_getStartFilter(stream); handle != nullptr; handle = mha_getNextFilter(handle))
    list.push_back(handle);
  return list;
}

/// Takes its first input, but the alpha of its second.
IPLFilter* constructMasker() {
  const auto respond = [](IPLFilter*, IPL_PINRECORD* out, IPL_PINRECORD* in) {
    // Writes byte 0 of each four-byte pixel into the first input's own block, which is then passed
    // on as the output, so no third buffer is filled.
    for (size_t i = 0; i < pixelsOf(*out).size_bytes(); i += 4) in[0].data[i] = in[1].data[i];
    return passBlockOn(out, in);
  };
  // The quotes in the name are deliberate: the dump tests below expect them escaped inside a
  // label.
  IPLFilter* filter = constructFilter<IPLFilter>(
      {.name = "Say \"mask\"", .slots = {.Destruct = destructFilter<IPLFilter>, .OnRenderResponse = respond}});
  // Without the second input, feedColor would have nowhere to attach its stream and in[1] nothing
  // to read.
  filter->inputCount = 2;
  return filter;
}

// Connects a new stream, holding just a 20 by 20 color source, to the next input of `point`. The
// checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
MHA_STREAM* feedColor(Graph& graph, MHA_FILTER* point) {
  MHA_STREAM* side = graph.addStream();
  MHA_FILTER* color = graph.make(IPLSrcColor_Construct);
  EXPECT_OK(setParams(color, IPLSRCCOLOR_PARAMS{20, 20, {0, 1, 2, 3}}));
  EXPECT_OK(mha_insertFilter(side, color, MHA_INSERT_AT_END));
  EXPECT_OK(mha_connectStream(graph.stream, point, side));
  return side;
}

TEST(Streams, InsertAroundTheInsertPoint) {
  Graph graph;
  MHA_STREAM* stream = graph.stream;
  Handles h;
  for (int i = 0; i < 7; ++i) h.push_back(graph.make(IPLFBridge_Construct));
  ASSERT_OK(mha_replaceEndFilter(stream, h[0]));
  // No insert point has been set yet, and AFTER then puts h[1] ahead of h[0]. The later inserts go
  // around h[0]: h[2] just before it, h[3] just after it.
  ASSERT_OK(mha_insertFilter(stream, h[1], MHA_INSERT_AFTER));
  ASSERT_OK(mha_setInsertPoint(stream, h[0]));
  ASSERT_OK(mha_insertFilter(stream, h[2], MHA_INSERT_BEFORE));
  ASSERT_OK(mha_insertFilter(stream, h[3], MHA_INSERT_AFTER));
  ASSERT_OK(mha_insertFilter(stream, h[4], MHA_INSERT_AT_START));
  EXPECT_EQ(listOf(stream), (Handles{h[4], h[1], h[2], h[0], h[3]}));
  // h[4] already sits in the stream, so it cannot go in twice; h[5] is in no stream, so there is
  // nothing to remove.
  EXPECT_EQ(mha_insertFilter(stream, h[4], MHA_INSERT_AT_END), ZOLERR_WRONG_STATE);
  EXPECT_EQ(mha_removeFilter(stream, h[5]), ZOLERR_NOT_FOUND);

  ASSERT_OK(mha_replaceFilter(h[4], h[5]));
  ASSERT_OK(mha_replaceFilter(h[2], h[6]));
  EXPECT_EQ(mha_getInsertPoint(stream), h[0]);
  // Removing the insert point itself hands the role to the filter that followed it, here h[3].
  ASSERT_OK(mha_removeFilter(stream, h[0]));
  EXPECT_EQ(listOf(stream), (Handles{h[5], h[1], h[6], h[3]}));
  EXPECT_EQ(mha_getInsertPoint(stream), h[3]);
  EXPECT_EQ(mha_getPreviousFilter(h[5]), nullptr);
  EXPECT_FALSE(mha_canUndo(graph.context));

  std::string name = "########";
  // The '#' filling shows how far the calls write. The second has room for 4 and stores "Brid"
  // with no terminating zero; bytes 4 to 7 must survive both calls.
  mha_getFilterMetaInfo(h[0], 2, name.data(), 8);
  mha_getFilterMetaInfo(h[0], 1, name.data(), 4);
  EXPECT_EQ(name, "Brid####");
}

TEST(Streams, LeaveDisabledFiltersOutOfATree) {
  const Picture picture = noise(20, 20);
  Graph graph(picture);
  // The original stream with the source becomes `upstream`, and the filters added next land in the
  // new one, so the picture has to cross a stream boundary.
  MHA_STREAM* upstream = std::exchange(graph.stream, graph.addStream());
  MHA_FILTER* flip = graph.add(IPLFFlip_Construct, IPLFFLIP_PARAMS{IPLFFLIP_VERTICAL});
  MHA_FILTER* masker = graph.add(constructMasker);
  ASSERT_OK(mha_appendStream(upstream, graph.stream));
  MHA_STREAM* side = feedColor(graph, masker);
  // Bit 0 switches flip and bit 1 masker. With 1, row 0 shows row 19 of the picture and channel 0
  // stays as it was; with 2, rows stay and channel 0 is 255. Ending on 3 checks that both filters
  // come back after being disabled, and leaves them enabled for the checks below.
  for (const int enabled : {3, 0, 1, 2, 3}) {
    ASSERT_OK(mha_enableFilter(flip, enabled & 1));
    ASSERT_OK(mha_enableFilter(masker, enabled & 2));
    EXPECT_EQ(graph.render(20, 20), drawn(20, 20,
                                          [&](int x, int y, int c) {
                                            return c == 0 && (enabled & 2) ? 255
                                                                           : picture.at(x, enabled & 1 ? 19 - y : y, c);
                                          }))
        << enabled;
  }
  EXPECT_EQ(mhaGetInputFilter(flip, 0), graph.source);
  EXPECT_EQ(mhaGetInputFilter(masker, 1), mha_getEndFilter(side));
  // Disabling flip does not by itself move the connection of `upstream`: the valid point is null
  // until the relay passes it on to masker, the next enabled filter.
  ASSERT_OK(mha_enableFilter(flip, 0));
  EXPECT_EQ(mhaGetValidConnectionPoint(upstream), nullptr);
  mhaRelayConnectionPoint(upstream);
  EXPECT_EQ(mhaGetValidConnectionPoint(upstream), masker);
  // `side` already feeds masker in graph.stream, so feeding graph.stream into `side` would close a
  // loop.
  EXPECT_EQ(mha_connectStream(side, mha_getEndFilter(side), graph.stream), ZOLERR_BAD_ARGUMENT);
}

TEST(Streams, RefuseAGraphWithAGap) {
  using Damage = void (*)(Graph&);
  // Each entry spoils a working graph in one way. Results of the edits are ignored, as only the
  // refusal of the render counts.
  constexpr Damage kDamages[] = {[](Graph& g) { mha_removeFilter(g.stream, g.source); },
                                 [](Graph& g) { mha_enableFilter(g.source, 0); },
                                 [](Graph& g) { mha_enableFilter(g.sink, 0); },
                                 [](Graph& g) { mha_removeFilter(g.stream, g.sink); },
                                 [](Graph& g) { mha_removeAllFilters(g.stream); },
                                 [](Graph& g) { mha_setParams(g.source, nullptr); },
                                 [](Graph& g) { mha_setParams(g.sink, nullptr); },
                                 [](Graph& g) { mha_replaceFilter(g.source, g.make(IPLSrcColor_Construct)); },
                                 [](Graph& g) { mha_replaceFilter(g.source, g.make(IPLSrcVoskelDec_Construct)); },
                                 [](Graph& g) { mha_replaceFilter(g.source, g.make(IPLSrcQXRegionDec_Construct)); },
                                 [](Graph& g) { mha_replaceFilter(g.sink, g.make(IPLSinkEncoder_Construct)); },
                                 [](Graph& g) { feedColor(g, g.sink); },
                                 [](Graph& g) {
                                   // Leaves the color stream connected to a filter that is no
                                   // longer in the main stream.
                                   MHA_FILTER* point = g.add(IPLFBridge_Construct);
                                   feedColor(g, point);
                                   mha_removeFilter(g.stream, point);
                                 }};
  // Has to be a reference: the failure message gets the entry's index from its address in the
  // array.
  for (const Damage& damage : kDamages) {
    Graph graph(noise(8, 8));
    graph.add(IPLFAdjust_Construct);
    // Proves nothing by itself, but gives the damage a sink to act on and a graph that has already
    // been rendered.
    graph.render(8, 8);
    damage(graph);
    EXPECT_EQ(mha_render(graph.stream), ZOLERR_WRONG_STATE) << &damage - kDamages;
  }
}

TEST(Streams, RefuseWhatWouldBreakARender) {
  Graph graph(noise(60, 60));
  MHA_FILTER* adjust = graph.add(IPLFAdjust_Construct, kStretch);
  // Taken from an undisturbed render. The stepped render below must match it, which shows that the
  // refused calls changed nothing.
  const Picture expected = graph.render(50, 50);
  graph.addSink(50, 50);
  MHA_STREAM* other = graph.addStream();
  MHA_FILTER* spare = graph.make(IPLFBridge_Construct);
  ASSERT_OK(mha_renderBegin(graph.stream));
  do {
    uint32_t count;
    UTIL_POINT point{};
    // The list is evaluated in full before the first check, so all the calls are made ahead of the
    // first block and again between blocks. The last two use another stream: a running render
    // blocks the whole context, not just its own stream.
    for (const ZOLERROR result :
         {mha_updateScales(graph.stream), mha_getRenderBlockCount(graph.stream, &count),
          mha_transformCoordinate(graph.context, graph.sink, adjust, &point, &point), mha_enableFilter(adjust, 0),
          mha_insertFilter(graph.stream, spare, MHA_INSERT_AT_END), mha_removeFilter(graph.stream, adjust),
          mha_replaceFilter(adjust, spare), mha_appendStream(other, graph.stream), mha_undo(graph.context),
          mha_renderBegin(other), mha_renderBlock(other)}) {
      ASSERT_EQ(result, ZOLERR_WRONG_STATE);
    }
  } while (mha_renderBlock(graph.stream) == IPL_RENDER_MORE);
  EXPECT_EQ(graph.canvas, expected);
  // One more block after the end is no error.
  EXPECT_OK(mha_renderBlock(graph.stream));

  ASSERT_OK(mha_renderBegin(graph.stream));
  // Requiring MORE three times makes sure the render is still unfinished when its filters go.
  // Unlike removing a single filter, removing all is accepted then, and the next block fails.
  for (int step = 0; step < 3; ++step) ASSERT_EQ(mha_renderBlock(graph.stream), IPL_RENDER_MORE);
  EXPECT_OK(mha_removeAllFilters(graph.stream));
  EXPECT_EQ(mha_renderBlock(graph.stream), ZOLERR_FAILED);
}

TEST(Undo, RestoresListsAndOutputAfterRandomEdits) {
  // A square picture keeps its size under the quarter turns that the random edits insert.
  Graph graph(noise(12, 12));
  MHA_STREAM* upstream = std::exchange(graph.stream, graph.addStream());
  MHA_FILTER* point = graph.add(IPLFBridge_Construct);
  graph.addSink(12, 12);
  ASSERT_OK(mha_appendStream(upstream, graph.stream));
  // Inserts with BEFORE therefore always land between `point` and the sink.
  ASSERT_OK(mha_setInsertPoint(graph.stream, graph.sink));

  Random random;
  const auto newFilter = [&] {
    MHA_FILTER* handle = graph.make(random.between(0, 1) ? IPLFFlip_Construct : IPLFRotate90_Construct);
    setParams(handle, static_cast<uint8_t>(random.between(0, 3)));
    return handle;
  };
  const auto edit = [&]() -> ZOLERROR {
    const Handles list = listOf(graph.stream);
    // Only `point` and the sink are left, so there is nothing to pick. Otherwise the index skips
    // both ends: a list of 5 gives 1 to 3.
    if (list.size() == 2) return mha_insertFilter(graph.stream, newFilter(), MHA_INSERT_BEFORE);
    MHA_FILTER* some = list[random.between(1, static_cast<int>(list.size()) - 2)];
    switch (random.between(0, 5)) {
      case 0: return mha_removeFilter(graph.stream, some);
      case 1: return mha_replaceFilter(some, newFilter());
      case 2: return mha_enableFilter(some, random.between(0, 1));
      // Reconnects to the same place, so the list stays equal while undo has two more operations
      // to reverse.
      case 3: ZOL_TRY(mha_disconnectStream(upstream)); return mha_connectStream(graph.stream, point, upstream);
      default: return mha_insertFilter(graph.stream, newFilter(), MHA_INSERT_BEFORE);
    }
  };
  const auto state = [&] { return std::tuple{listOf(graph.stream), mha_getInsertPoint(graph.stream), graph.render()}; };

  std::vector<decltype(state())> history;
  for (int step = 0; step < 40; ++step) {
    // The snapshot comes before the step is set, so undoing that step must lead back to exactly
    // this state. A step may hold no edits and still takes one undo.
    history.push_back(state());
    ASSERT_OK(mha_setUndoStep(graph.context));
    for (int edits = random.between(0, 4); edits > 0; --edits) ASSERT_OK(edit());
  }
  for (; !history.empty(); history.pop_back()) {
    ASSERT_OK(mha_undo(graph.context));
    ASSERT_EQ(state(), history.back());
    EXPECT_FALSE(mha_canRedo(graph.context));
  }
  EXPECT_FALSE(mha_canUndo(graph.context));
}

TEST(Undo, EndsEachCustomRecordOnceAndReportsTheFirstError) {
  Graph graph;
  std::string log;
  const auto add = [&](const char* name) {
    // Logs the record's letter. 'c' and 'b' fail with different codes, so the result tells which
    // error was kept.
    const MHA_URFUNC undo = [](MHA_CONTEXT*, MHA_CUSTOMURDATA* record, int32_t) -> ZOLERROR {
      const char letter = *static_cast<const char*>(record->b);
      *static_cast<std::string*>(record->a) += letter;
      return letter == 'c' ? ZOLERR_NOT_ALLOWED : letter == 'b' ? ZOLERR_FAILED : ZOLERR_OK;
    };
    const MHA_URDESTROYFUNC purge = [](MHA_CONTEXT*, MHA_CUSTOMURDATA* record) {
      *static_cast<std::string*>(record->a) += '~';
      mha_destroyCustomURData(record);
    };
    MHA_CUSTOMURDATA* record;
    // The record points at `log`, which is destroyed before `graph`; the records must be gone by
    // then, which disableUndo sees to.
    ASSERT_OK(mha_createCustomURData(undo, nullptr, purge, &log, const_cast<char*>(name), nullptr, &record));
    ASSERT_OK(mha_addCustomUndoOp(graph.context, record));
  };
  add("a");
  ASSERT_OK(mha_setUndoStep(graph.context));
  for (const char* name : {"b", "c", "d"}) add(name);
  // Records run from last to first: d succeeds, c fails, and b still runs, but its error does not
  // replace that of c.
  EXPECT_EQ(mha_undo(graph.context), ZOLERR_NOT_ALLOWED);
  mha_disableUndo(graph.context);
  // "a" was added before the step, so undo leaves it alone and it is purged instead, giving the
  // single '~'. Undone records are not purged as well.
  EXPECT_EQ(log, "dcb~");
  ASSERT_OK(mha_setUndoStep(graph.context));
  EXPECT_FALSE(mha_canUndo(graph.context));
}

TEST(Undo, ForgetsItsStepsOnlyWhenDestroyedFiltersAreInThem) {
  for (const bool recording : {false, true}) {
    Graph graph;
    MHA_FILTER* handle;
    // Created directly, since destroyAllFilters ends the handle here.
    ASSERT_OK(mha_createFilterDirect(graph.context, IPLFBridge_Construct, 1, &handle));
    ASSERT_OK(mha_insertFilter(graph.stream, handle, MHA_INSERT_AT_END));
    ASSERT_OK(mha_setUndoStep(graph.context));
    if (!recording) mha_suspendUR(graph.context);
    ASSERT_OK(mha_destroyAllFilters(graph.stream));
    // While recording, the destroyed filter would be part of the step, so the steps are dropped.
    // While suspended, the step knows nothing of it and remains. Undo succeeds either way and must
    // not bring the filter back.
    EXPECT_EQ(mha_canUndo(graph.context), !recording);
    EXPECT_OK(mha_undo(graph.context));
    EXPECT_TRUE(mha_streamIsEmpty(graph.stream));
  }
}

TEST(Streams, LeakNothingWhenMemoryRunsOut) {
  failEachAllocation([]() -> ZOLERROR {
    // Declaration order sets the cleanup order on every early return: handles first, then streams,
    // the context last.
    Owned<MHA_CONTEXT, mha_destroy> context;
    Owned<MHA_STREAM, mha_destroyStream> streams[2];
    Owned<MHA_FILTER, mha_destroyFilter> handles[12];
    ZOL_TRY(mha_init(context.receive()));
    ZOL_TRY(mha_setUndoStep(context.get()));
    for (auto& stream : streams) ZOL_TRY(mha_createStream(context.get(), stream.receive()));
    for (auto& handle : handles) {
      const bool first = &handle == handles;
      ZOL_TRY(mha_createFilterDirect(context.get(), first ? IPLSrcColor_Construct : IPLFBridge_Construct, 1,
                                     handle.receive()));
      // The color source goes to streams[0], the bridges to streams[1].
      const ZOLERROR inserted = mha_insertFilter(streams[!first].get(), handle.get(), MHA_INSERT_AT_END);
      // Checked before ZOL_TRY can return, so that a failed insert is also seen to leave the
      // handle without a host.
      EXPECT_EQ(mha_getHostStream(handle.get()) == nullptr, ZOL_FAILED(inserted));
      ZOL_TRY(inserted);
    }
    ZOL_TRY(mha_appendStream(streams[0].get(), streams[1].get()));
    ZOL_TRY(setParams(handles[0].get(), IPLSRCCOLOR_PARAMS{9, 99}));
    ZOL_TRY(mha_renderBegin(streams[1].get()));
    for (int step = 0; step < 3; ++step) {
      if (const ZOLERROR result = mha_renderBlock(streams[1].get()); result != IPL_RENDER_MORE) return result;
    }
    return ZOLERR_OK;
  });
}

TEST(DotGraph, NamesFiltersFromTheSinkBack) {
  Graph graph(noise(4, 4));
  feedColor(graph, graph.add(constructMasker));
  // Letters follow the walk from the sink to its inputs: a is the sink, b the masker, c and d its
  // inputs 0 and 1. The headlabel is the input's index.
  graph.render(4, 4);
  const TempFile file;
  mhaGenerateDotGraph(mha_getIPLFilter(graph.sink), file.path());
  const Bytes text = file.read();
  EXPECT_EQ(std::string(text.begin(), text.end()), R"(digraph vorta_graph {

	ordering=in;
	node [shape = "box" color="black" width="1.0" height="0.2" fixedsize="true" fontsize="7" fontname="Verdana" fontcolor="black"];
	edge [dir="none" arrowsize="0.5" weight="1" fontsize="6" fontname="Verdana"];

a [label="Sink Memory"];
b [label="Say \"mask\""];
c [label="Source Memory"];
d [label="Source Color"];
b -> a [headlabel="0"];
c -> b [headlabel="0"];
d -> b [headlabel="1"];

})");
}

// The two passes that make the dump also serve on their own, for any part of a graph and from any name on.
TEST(DotGraph, ScansNodesAndConnectionsOfAPartFromAGivenName) {
  Graph graph(noise(4, 4));
  MHA_FILTER* masker = graph.add(constructMasker);
  feedColor(graph, masker);
  graph.render(4, 4);
  const TempFile file;
  {
    // The inner block closes the file before it is read back.
    OwnedFile out;
    ASSERT_OK(oslfile_open(file.path(), OSLFILE_WRITE, out.receive()));
    for (const auto scan : {mhaScanFilter, mhaScanConnection}) {
      // Both passes start from the same number, so that nodes and connections agree on names. 25
      // is z, 26 is aa and 27 is ab; the counter ends at 28, the next free one.
      int32_t node = 25;
      scan(mha_getIPLFilter(masker), out.get(), &node);
      EXPECT_EQ(node, 28);
    }
  }
  const Bytes text = file.read();
  EXPECT_EQ(std::string(text.begin(), text.end()), R"(z [label="Say \"mask\""];
aa [label="Source Memory"];
ab [label="Source Color"];
aa -> z [headlabel="0"];
ab -> z [headlabel="1"];
)");
}

}  // namespace
}  // namespace fotoquel::test
