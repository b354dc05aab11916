/*
 * Dumps a long chain of filters and has the external dot program lay it out, so the test needs dot
 * and grep in the shell's path.
 */
#include <cstdlib>
#include <string>

#include "tests/graph/graph_fixture.h"

namespace fotoquel::test {
namespace {

TEST(DotGraph, GivesEveryFilterOfALongChainANodeThatDotReads) {
  Graph graph(noise(4, 4));
  // Together with the source and the sink these make 60 nodes.
  for (int i = 0; i < 58; ++i) graph.add(IPLFBridge_Construct);
  graph.render(4, 4);
  const TempFile dump, layout;
  mhaGenerateDotGraph(mha_getIPLFilter(graph.sink), dump.path());
  const std::string command = std::string("dot -Tplain ") + dump.path() + " | grep -c ^node >" + layout.path();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(layout.read(), (Bytes{'6', '0', '\n'}));
}

}  // namespace
}  // namespace fotoquel::test
