/*
 * Drives the rendering engine through small graphs and checks results, step counts, order of calls
 * and heap use. Several tests put a probe filter into the chain that adds a letter to a string for
 * its calls, so that a whole render can be compared with a literal. The failure tests let one call
 * or allocation after another fail and then render again with the same graph. The tests of scratch
 * memory and pins call those parts directly and render nothing.
 */
#include <string>

#include "fotoquel/graph/scratch.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"
#include "tests/graph/graph_fixture.h"

namespace fotoquel::test {
namespace {

/// Passes blocks on, spells its calls, keeps what it analyses, and fails the call that it is told to.
struct Probe : Filter<int> {
  std::string calls;
  // Number of the call that fails, counted from 1 since the string was last cleared. 0 never
  // matches, because note() appends its letter before it compares.
  size_t failAt = 0;
  Picture analyzed;
};

// The letter is given and the other arguments are deduced from the type of the slot, so one
// template fits slots with different parameter lists.
template <char Letter, class... Arguments>
ZOLERROR note(IPLFilter* filter, Arguments...) {
  Probe& self = filterAs<Probe>(filter);
  self.calls += Letter;
  return self.calls.size() == self.failAt ? ZOLERR_CORRUPT_DATA : ZOLERR_OK;
}

// Joins the blocks of one analysis into a picture. The block at (0, 0) allocates it in the size of
// the scaled viewport, so it has to come before the others; rows of a block follow each other
// without padding.
ZOLERROR keepBlock(IPLFilter* filter, IPL_PINRECORD* in) {
  Picture& kept = filterAs<Probe>(filter).analyzed;
  if (in->rect.x == 0 && in->rect.y == 0) kept = Picture{filter->scaledViewport.width, filter->scaledViewport.height};
  for (int y = 0; y < in->rect.height; ++y) {
    std::copy_n(in->data + y * in->rect.width * 4, in->rect.width * 4, &kept.at(in->rect.x, in->rect.y + y));
  }
  return note<'a'>(filter);
}

// The data is handed over before the call is noted, so a response that is told to fail has already
// filled its output.
ZOLERROR respond(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  passBlockOn(out, in);
  return note<'r'>(filter);
}

// In the resulting strings mp stands for viewport and preparation, <qa> for an analysis with one
// block and (qr) for a rendering with one block. The scale of 1/4 applies to the analysis only.
IPLFilter* constructProbe() {
  return constructFilter<Probe>({.name = "Probe",
                                 .analyzeScale = ZOLFIXED_ONE / 4,
                                 .slots = {.Destruct = destructFilter<Probe>,
                                           .OnModifyViewport = note<'m'>,
                                           .OnPrepare = note<'p'>,
                                           .OnPreAnalyze = note<'<'>,
                                           .OnAnalyze = keepBlock,
                                           .OnPostAnalyze = note<'>'>,
                                           .OnPreRender = note<'('>,
                                           .OnRenderRequest = note<'q'>,
                                           .OnRenderResponse = respond,
                                           .OnPostRender = note<')'>}});
}

Probe& addProbe(Graph& graph, bool analyzes) {
  Probe& probe = filterAs<Probe>(mha_getIPLFilter(graph.add(constructProbe)));
  // With the base function back in its slot the probe gets no analysis pass of its own, though it
  // still takes part in those of filters downstream.
  if (!analyzes) probe.slots.OnAnalyze = IPLFilter_OnAnalyze;
  return probe;
}

int stepsOfRender(MHA_STREAM* stream) {
  EXPECT_OK(mha_renderBegin(stream));
  // Starts at 1 for the last call, the one that no longer returns IPL_RENDER_MORE.
  int steps = 1;
  ZOLERROR result;
  while ((result = mha_renderBlock(stream)) == IPL_RENDER_MORE) ++steps;
  EXPECT_OK(result);
  return steps;
}

TEST(Engine, CopiesExactlyInTheStepsThatItAnnounces) {
  const Picture picture = noise(131, 37);
  for (const UTIL_COLORMODE mode : {kArgb, kAyuv}) {
    // The block count is the product of both sizes divided by the block size and rounded up:
    // shifts 7 and 4 give blocks of 128 by 16, so 131 by 37 takes 2 * 3. The engine announces two
    // steps more than that. A shift of 30 is the largest used here, and 31 is refused in a test
    // below.
    for (const auto& [x, y, blocks] : {std::tuple{3, 3, 17 * 5}, {7, 4, 2 * 3}, {10, 10, 1}, {30, 0, 37}}) {
      Graph graph(picture, mode);
      graph.add(IPLFBridge_Construct);
      const IPLFilter* sink = graph.addSink(131, 37);
      mha_setRenderOptions(graph.stream, x, y, IPL_RENDER_NORMAL);
      uint32_t count;
      ASSERT_OK(mha_getRenderBlockCount(graph.stream, &count));
      EXPECT_EQ(count, blocks + 2u);
      EXPECT_EQ(stepsOfRender(graph.stream), blocks + 2);
      EXPECT_EQ(graph.canvas, picture);
      EXPECT_EQ(sink->workingMode, mode);
      EXPECT_EQ(sink->flags & IPLFILTER_CHANGED, 0u);
    }
  }
}

TEST(Engine, AnalysesUpstreamFirstAtTheFiltersScale) {
  const Picture picture = noise(140, 16);
  Graph graph(picture);
  Probe& first = addProbe(graph, true);
  Probe& second = addProbe(graph, true);
  Probe& plain = addProbe(graph, false);
  graph.addSink(140, 16);
  const int steps = stepsOfRender(graph.stream);
  // The first probe runs three times: for its own analysis, for that of the second probe, which
  // pulls its input through it, and for the final picture. Each pass starts with mp again because
  // the scale changes. The reduced picture of 35 by 4 fits one block, the full 140 columns need
  // two.
  EXPECT_EQ(first.calls,
            "mp<qa>"
            "mp(qr)"
            "mp(qrqr)");
  EXPECT_EQ(second.calls,
            "mp<qa>"
            "mp(qrqr)");
  EXPECT_EQ(plain.calls, "mp(qrqr)");
  // The analysis sees every fourth pixel in both directions, not an average.
  EXPECT_EQ(second.analyzed, drawn(35, 4, [&](int x, int y, int c) { return picture.at(4 * x, 4 * y, c); }));
  EXPECT_EQ(graph.canvas, picture);
  uint32_t count;
  ASSERT_OK(mha_getRenderBlockCount(graph.stream, &count));
  EXPECT_EQ(count, static_cast<uint32_t>(steps));
}

TEST(Engine, RunsNothingUpstreamForABlockOutsideThePicture) {
  const Picture picture = noise(100, 10);
  Graph graph(picture);
  const Probe& probe = addProbe(graph, false);
  // The canvas is three times as wide as the picture, but only its first block touches the
  // picture. The others are filled with background without a request upstream, hence the single
  // (qr).
  EXPECT_EQ(graph.render(300, 40), cutOut(picture, {0, 0, 300, 40}));
  EXPECT_EQ(probe.calls, "mp(qr)");
}

// A reduction by exactly 3 lies midway between the powers 2 and 4: the normal option goes down to
// 2, the fast one up to 4. The best option rounds down, from 7.9 to 4 and from 3.9 to 3. A
// reduction by 320 stops at 128, or at 255 when powers of two are not asked for.
TEST(Engine, RoundsDecimationByOption) {
  struct Case {
    int width, options;
    bool powersOfTwo;
    int decimation;
  };
  // A square of this width is reduced to 100 pixels a side.
  for (const Case& c : {Case{300, IPL_RENDER_NORMAL, true, 2},
                        {302, IPL_RENDER_NORMAL, true, 4},
                        {299, IPL_RENDER_FAST, true, 2},
                        {300, IPL_RENDER_FAST, true, 4},
                        {790, IPL_RENDER_BEST, true, 4},
                        {249, IPL_RENDER_NORMAL, false, 2},
                        {250, IPL_RENDER_FAST, false, 3},
                        {390, IPL_RENDER_BEST, false, 3},
                        {30, IPL_RENDER_NORMAL, true, 1},
                        {32000, IPL_RENDER_NORMAL, true, 128},
                        {32000, IPL_RENDER_NORMAL, false, 255}}) {
    Graph graph;
    IPLFilter* source = mha_getIPLFilter(graph.add(IPLSrcColor_Construct, IPLSRCCOLOR_PARAMS{c.width, c.width}));
    source->engineBits = c.powersOfTwo ? IPL_POWER_OF_TWO_DECIMATION : 0;
    graph.add(IPLFAdjust_Construct);
    mha_setRenderOptions(graph.stream, 7, 7, c.options);
    graph.render(100, 100);
    EXPECT_EQ(decimationOf(*source->outputRecord), c.decimation) << c.width << " with option " << c.options;
  }
}

TEST(Engine, NeedsAWorkingModeThatAllAccept) {
  Graph graph(noise(8, 8), kAyuv);
  // The graph works in kAyuv and the probe takes kArgb alone, so no mode is left for both.
  addProbe(graph, false).modeMask = kArgb;
  graph.addSink(8, 8);
  EXPECT_EQ(mha_render(graph.stream), ZOLERR_NO_COMMON_COLORMODE);
}

void addBusyChain(Graph& graph) {
  graph.add(IPLFRotate90_Construct, IPLFROTATE90_PARAMS{IPLFROTATE90_CLOCKWISE});
  graph.add(IPLFAdjust_Construct, kStretch);
  graph.add(IPLFCustomSharp_Construct);
}

TEST(Engine, StopsAllocatingAfterTheFirstBlocks) {
  Graph graph(noise(300, 200));
  addBusyChain(graph);
  graph.addSink(251, 411);
  mha_setRenderOptions(graph.stream, 4, 4, IPL_RENDER_NORMAL);
  ASSERT_OK(mha_renderBegin(graph.stream));
  // Blocks of 16 by 16 divide 251 by 411 into 16 * 26 = 416, so well over 300 steps remain to be
  // watched.
  for (int step = 0; step < 100; ++step) ASSERT_EQ(mha_renderBlock(graph.stream), IPL_RENDER_MORE);
  const size_t allocations = heap.allocations;
  while (mha_renderBlock(graph.stream) == IPL_RENDER_MORE) ASSERT_EQ(heap.allocations, allocations);
}

TEST(Engine, RecoversFromTheFailureOfAnyMemberFunction) {
  Graph graph(noise(40, 30));
  Probe& upstream = addProbe(graph, false);
  Probe& analyzer = addProbe(graph, true);
  addBusyChain(graph);
  const Picture expected = graph.render(50, 35);
  // Taken after a complete render, so what the graph keeps between renders belongs to the
  // baseline.
  const size_t liveBlocks = heap.liveBlocks;
  // The lengths are read before the loop clears the strings. They are the number of calls in a
  // good render, so each of these calls fails once.
  for (const auto& [probe, calls] : {std::pair{&upstream, upstream.calls.size()}, {&analyzer, analyzer.calls.size()}}) {
    for (size_t call = 1; call <= calls; ++call) {
      probe->calls.clear();
      probe->failAt = call;
      EXPECT_EQ(mha_render(graph.stream), ZOLERR_CORRUPT_DATA) << probe->calls;
      // A filter whose pre-render function was called gets its post-render call too, even if the
      // failure came in between.
      EXPECT_EQ(std::ranges::count(probe->calls, '('), std::ranges::count(probe->calls, ')'));
      // A failed render cannot be stepped further, yet aborting it still succeeds and gives back
      // its memory.
      EXPECT_EQ(mha_renderBlock(graph.stream), ZOLERR_FAILED);
      EXPECT_OK(mha_renderAbort(graph.stream));
      EXPECT_EQ(heap.liveBlocks, liveBlocks);
      probe->failAt = 0;
      ASSERT_EQ(graph.render(50, 35), expected);
    }
  }
}

TEST(Engine, RecoversFromTheFailureOfAnyAllocation) {
  Graph reference(noise(40, 30));
  addBusyChain(reference);
  const Picture expected = reference.render(50, 35);
  for (size_t allocation = 1;; ++allocation) {
    // A new graph each time, so that no memory kept from an earlier round saves an allocation and
    // shifts the count.
    Graph graph(noise(40, 30));
    addProbe(graph, true);
    addBusyChain(graph);
    graph.addSink(50, 35);
    heap.failAt = heap.allocations + allocation;
    const ZOLERROR result = mha_render(graph.stream);
    // Disarms the heap before anything else allocates and tells whether the failure was reached.
    // With 500 allocations before and a failure set for the third, failAt is 503; a render that
    // ends at 502 never got there, so every allocation has had its turn.
    if (std::exchange(heap.failAt, 0) > heap.allocations) break;
    EXPECT_EQ(result, ZOLERR_NO_MEMORY);
    ASSERT_EQ(graph.render(), expected);
  }
}

TEST(Engine, StepsAfterTheEndAndRestartsDoNoHarm) {
  Graph graph(noise(20, 40));
  Probe& probe = addProbe(graph, false);
  IPLFilter* sink = graph.addSink(20, 40);
  ASSERT_OK(mha_updateScales(graph.stream));
  const size_t liveBlocks = heap.liveBlocks;
  IPL_ENGINE* engine;
  ASSERT_OK(ipl_createEngine(&engine));
  EXPECT_EQ(ipl_renderBlock(engine), ZOLERR_FAILED);
  EXPECT_EQ(ipl_renderBegin(engine, sink, 31, 4, IPL_RENDER_FAST), ZOLERR_BAD_ARGUMENT);
  ASSERT_OK(ipl_renderBegin(engine, sink, 7, 4, IPL_RENDER_FAST));
  // Shifts 7 and 4 cut the 20 by 40 picture into three blocks, and with the two further steps the
  // render is still unfinished when the next one replaces it.
  for (int step = 0; step < 3; ++step) ASSERT_EQ(ipl_renderBlock(engine), IPL_RENDER_MORE);
  probe.calls.clear();
  // A block height of 64 covers the picture at once, so the string shows one complete render and
  // nothing of the abandoned one.
  ASSERT_OK(ipl_render(engine, sink, 7, 6, IPL_RENDER_FAST));
  EXPECT_OK(ipl_renderBlock(engine));
  EXPECT_OK(ipl_renderEnd(engine));
  EXPECT_EQ(probe.calls, "mp(qr)");
  ipl_destroyEngine(engine);
  EXPECT_EQ(heap.liveBlocks, liveBlocks);
}

TEST(Engine, RendersAFilterThatEndsAStream) {
  Graph graph(noise(20, 9));
  const Probe& probe = addProbe(graph, false);
  graph.add(IPLFRotate90_Construct, IPLFROTATE90_PARAMS{IPLFROTATE90_CLOCKWISE});
  EXPECT_OK(mha_render(graph.stream));
  EXPECT_EQ(probe.calls, "mp(qrqr)");
}

TEST(Scratch, ReusesTheBestFitAndHasSixteenSlots) {
  Owned<IPL_MEMORY, ipl_destroyMemory> memory;
  ASSERT_OK(ipl_createMemory(memory.receive()));
  IPL_MEMORYSLOT* slot;
  for (size_t i = 0; i < IPL_MEMORY_SLOTS; ++i) ASSERT_OK(iplAlloc(memory.get(), 100 * (i + 1), &slot));
  EXPECT_EQ(iplAlloc(memory.get(), 1, &slot), ZOLERR_NO_MEMORY);
  for (const int index : {1, 4, 9}) iplFree(memory.get(), index);
  // Slots 1, 4 and 9 hold 200, 500 and 1000 bytes. For 250 bytes the smallest sufficient one is
  // slot 4. Nothing free holds 5000, so slot 1 gets a new buffer, and the idle 1000 bytes of slot
  // 9 are given up.
  ASSERT_OK(iplAlloc(memory.get(), 250, &slot));
  EXPECT_EQ(slot->index, 4);
  ASSERT_OK(iplAlloc(memory.get(), 5000, &slot));
  EXPECT_EQ(slot->index, 1);
  EXPECT_EQ(memory->slots[9].buffer, nullptr);

  // This is 2^32 pixels, a product that would wrap to 0 in 32 bits and then look like a tiny
  // request.
  IPL_PINRECORD huge{.rect = {0, 0, 65536, 65536}};
  EXPECT_EQ(interfaceNonPlanar.alloc(memory.get(), &huge), ZOLERR_NO_MEMORY);
}

TEST(Scratch, ExtendsEdgesByRepeatedReflection) {
  const Picture inside = noise(9, 8);
  Picture block = inside;
  // The block lies at (50, 60), but the edges are given from its own corner: columns 3 to 4 and
  // rows 1 to 3 are the valid part.
  IPL_PINRECORD record{.rect = {50, 60, 9, 8}, .data = block.bytes.data()};
  interfaceNonPlanar.extendEdges(3, 1, 2, 3, 1, &record);
  // The mirrored strip is repeated as it is and not mirrored back: to the right of columns 3, 4
  // follow 4, 3, 4, 3.
  constexpr int kColumns[] = {3, 4, 3, 3, 4, 4, 3, 4, 3};
  constexpr int kRows[] = {1, 1, 2, 3, 3, 2, 1, 3};
  // Copied pixels take the colour of their origin, but their alpha is 0.
  EXPECT_EQ(block, drawn(9, 8, [&](int x, int y, int c) {
              const bool copied = x < 3 || x > 4 || y < 1 || y > 3;
              return c == 0 && copied ? 0 : inside.at(kColumns[x], kRows[y], c);
            }));
}

TEST(Pins, KeepBothDirectionsOfALink) {
  Graph graph;
  IPLFilter* source = mha_getIPLFilter(graph.make(IPLSrcColor_Construct));
  IPLFilter* middle = mha_getIPLFilter(graph.make(IPLFBridge_Construct));
  IPLFilter* end = mha_getIPLFilter(graph.make(IPLFBridge_Construct));
  // Gives the bridge a second input, so that pin 1 can be linked while pin 0 stays open. That open
  // pin is why the check of this filter fails although it reaches the source.
  end->inputCount = 2;
  ipl_connectPins(middle, end, 1);
  EXPECT_FALSE(ipl_isConnectedToSource(end));
  ipl_connectPins(source, middle, 0);
  EXPECT_TRUE(ipl_isConnectedToSource(end));
  EXPECT_TRUE(ipl_checkGraph(middle));
  EXPECT_FALSE(ipl_checkGraph(end));
  EXPECT_EQ(ipl_getFirstFreePin(end), 0);
  EXPECT_EQ(ipl_getFirstFreePin(source), IPL_NO_PIN);
  EXPECT_EQ(ipl_getConnectionPin(middle), 1);

  ipl_disconnectPins(source, end);
  EXPECT_TRUE(ipl_isConnectedOnPin(middle, end, 1));
  EXPECT_TRUE(ipl_isConnectedOnPin(source, middle, 0));
  EXPECT_FALSE(ipl_checkGraph(middle));

  ipl_connectPins(source, middle, 0);
  ipl_disconnectAllFilters(middle);
  // Both links of the middle filter are gone, and the receiving pins no longer name a filter.
  EXPECT_FALSE(ipl_areConnected(source, middle) || ipl_isConnected(middle, end));
  EXPECT_FALSE(ipl_getFilterOnPin(middle, 0) || ipl_getFilterOnPin(end, 1));
}

}  // namespace
}  // namespace fotoquel::test
