// A graph as text in the dot language.
#include <string_view>

#include "fotoquel/graph/filter_stream.h"
#include "foundation/cpp_helpers/handles.h"

using namespace fotoquel;

namespace {

// Leaves the graph's brace open for `mhaGenerateDotGraph` to close. `ordering=in` keeps incoming
// edges in the order written, which is pin order.
constexpr std::string_view kHeader =
    "digraph vorta_graph {\n\n"
    "\tordering=in;\n"
    "\tnode [shape = \"box\" color=\"black\" width=\"1.0\" height=\"0.2\" fixedsize=\"true\" fontsize=\"7\" "
    "fontname=\"Verdana\" fontcolor=\"black\"];\n"
    "\tedge [dir=\"none\" arrowsize=\"0.5\" weight=\"1\" fontsize=\"6\" fontname=\"Verdana\"];\n\n";

void write(OSLFILE* file, std::string_view text) {
  oslfile_write(file, text.data(), static_cast<uint32_t>(text.size()));
}
void write(OSLFILE* file, char character) { oslfile_write(file, &character, 1); }

/// Nodes are named a to z, then aa, ab and so on.
void writeName(OSLFILE* file, int32_t node) {
  constexpr int kLetters = 26;
  // Subtracting 1 makes the leading letters start at a again: node 25 is z, 26 is aa, 701 is zz
  // and 702 is aaa.
  if (node >= kLetters) writeName(file, node / kLetters - 1);
  write(file, static_cast<char>('a' + node % kLetters));
}

}  // namespace

// Writes a node for the filter and then for its inputs, depth first. Numbers follow the visits, so
// a filter reached by two paths appears twice.
void mhaScanFilter(const IPLFilter* filter, OSLFILE* file, int32_t* node) {
  if (filter == nullptr || file == nullptr || node == nullptr) return;
  writeName(file, (*node)++);
  write(file, " [label=\"");
  for (const char* name = filter->metaInfo[0]; name != nullptr && *name != '\0'; ++name) {
    // Quotes and backslashes would otherwise end or alter the quoted label.
    if (*name == '"' || *name == '\\') write(file, '\\');
    write(file, *name);
  }
  write(file, "\"];\n");
  for (int pin = 0; pin < IPLFILTER_MAX_INPUTS && filter->inputs[pin] != nullptr; ++pin) {
    mhaScanFilter(filter->inputs[pin], file, node);
  }
}

void mhaScanConnection(const IPLFilter* filter, OSLFILE* file, int32_t* node) {
  if (filter == nullptr || file == nullptr || node == nullptr) return;
  // Takes a number at the same moment as `mhaScanFilter` does. Both walks must keep the same order
  // and stop at the first empty pin, or edges would name the wrong nodes.
  const int32_t self = (*node)++;
  for (int pin = 0; pin < IPLFILTER_MAX_INPUTS && filter->inputs[pin] != nullptr; ++pin) {
    // The input has not been visited yet, but the counter already holds the number that the
    // recursive call below will take.
    writeName(file, *node);
    write(file, " -> ");
    writeName(file, self);
    write(file, " [headlabel=\"");
    write(file, static_cast<char>('0' + pin));
    write(file, "\"];\n");
    mhaScanConnection(filter->inputs[pin], file, node);
  }
}

void mhaGenerateDotGraph(const IPLFilter* filter, const char* path) {
  OwnedFile file;
  if (filter == nullptr || ZOL_FAILED(oslfile_open(path, OSLFILE_WRITE | OSLFILE_TEXT, file.receive()))) return;
  write(file.get(), kHeader);
  for (const auto scan : {mhaScanFilter, mhaScanConnection}) {
    // Each pass counts from 0 so that the names of the second match those of the first.
    int32_t node = 0;
    scan(filter, file.get(), &node);
  }
  write(file.get(), "\n}");
}
