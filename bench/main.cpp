// fotoquel_bench [PHOTO.jpg | --made=WIDTHxHEIGHT] [--quick] [benchmark options]
//
// Times each row for this library and for the tool that a user would pick instead, one thread each, in the same run,
// and prints a table of medians and their ratios. The photograph defaults to photos/mosaic-12mp.jpg under
// $FOTOQUEL_CORPUS; --made draws one in code instead, and --quick runs every benchmark once, to prove that it works.
#include <cstdio>
// After <cstdio>, which it needs.
#include <jpeglib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "bench/harness.h"

namespace bench {
namespace {

// Set while main reads the arguments. addBenchmark and the functions that register rows look at
// it, so the arguments have to be parsed before anything is registered.
bool gQuick = false;
// The one table that addRow fills and printTable walks, in the order of the calls. As a local
// static it exists from the first call on.
std::vector<Row>& rows() {
  static std::vector<Row> table;
  return table;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + path);
}

/// A scene with smooth light, hard edges and fine texture, as a photograph has; no two rows are alike.
std::vector<uint8_t> drawRgb(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  // A fixed seed: the same sides give the same picture in every run.
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Steps once a pixel and is meant to wrap at 32 bits, which unsigned arithmetic defines.
      noise = noise * 1664525u + 1013904223u;
      const double fx = double(x) / width, fy = double(y) / height;
      // fx and fy are fractions of the sides, so the disc keeps its place at any size and becomes
      // an ellipse on a picture that is not square.
      const bool disc = std::hypot(fx - 0.6, fy - 0.4) < 0.2;
      // The top four bits less 8, which is -8 to 7. The low bits of such a generator repeat after
      // short periods and would show as a pattern.
      const int grain = int(noise >> 28) - 8;
      uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      const double light = 40 + 180 * fx * (1 - 0.5 * fy);
      p[0] = uint8_t(std::clamp(int(disc ? 230 : light) + grain, 0, 255));
      // The sine adds waves about 126 pixels long. Near the left edge of a wide picture green can
      // reach about 35 - 30 - 8 = -3, which the clamp lifts to 0 before the cast to a byte.
      p[1] = uint8_t(std::clamp(int(disc ? 120 : light * 0.8 + 30 * std::sin(x * 0.05)) + grain, 0, 255));
      p[2] = uint8_t(std::clamp(int(disc ? 40 : 200 - light * 0.5) + grain, 0, 255));
    }
  }
  return rgb;
}

std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgb, int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // A null buffer of length 0 makes the library allocate the output with malloc and grow it as
  // needed, so this function has to free it.
  unsigned char* out = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&info, &out, &length);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  // jpeg_set_defaults reads the input colour space. For RGB it picks YCbCr with 4:2:0 sampling,
  // the form that Photo::jpegPath promises.
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(info.next_scanline) * width * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The length is final once the compression has finished; the bytes are copied before the
  // library's buffer goes.
  std::vector<uint8_t> bytes(out, out + length);
  free(out);
  return bytes;
}

/// Decodes the whole picture in one colour space, with every chroma sample of the file repeated.
std::vector<uint8_t> decodeJpeg(const std::vector<uint8_t>& jpeg, J_COLOR_SPACE space, int* width, int* height) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), jpeg.size());
  jpeg_read_header(&info, TRUE);
  // After the header, whose reading sets the default output, and before the start, which fixes it.
  info.out_color_space = space;
  info.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&info);
  *width = int(info.output_width);
  *height = int(info.output_height);
  // output_components follows the colour space, 4 for JCS_EXT_ARGB and 3 for JCS_YCbCr, and is
  // known once decoding has started. A row of 4000 pixels takes 16,000 or 12,000 bytes.
  const size_t rowBytes = size_t(info.output_width) * info.output_components;
  std::vector<uint8_t> pixels(rowBytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &pixels[info.output_scanline * rowBytes];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return pixels;
}

// Fills the JPEG, A, R, G, B and planar YUV forms of one picture. A drawn picture goes through the
// encoder and back too, so the pixels come from the same JPEG bytes in either case. When both are
// given, made wins over path.
Photo loadPhoto(const std::string& path, const std::string& made, const std::string& scratch) {
  Photo photo;
  photo.scratch = scratch;
  if (!made.empty()) {
    int width = 0, height = 0;
    // Multiples of 16 give whole 16 x 16 blocks of a 4:2:0 JPEG, so the encoder pads no edge.
    if (std::sscanf(made.c_str(), "%dx%d", &width, &height) != 2 || width < 64 || height < 64 || width % 16 != 0 ||
        height % 16 != 0) {
      fail("--made wants WIDTHxHEIGHT, multiples of 16 from 64 on");
    }
    photo.jpeg = encodeJpeg(drawRgb(width, height), width, height);
    photo.jpegPath = scratch + "/made.jpg";
    // Rows may want a file as well as the bytes, so a drawn photograph gets one in the scratch
    // folder.
    writeFile(photo.jpegPath, photo.jpeg);
  } else {
    photo.jpegPath = path;
    photo.jpeg = readFile(path);
  }

  const std::vector<uint8_t> argb = decodeJpeg(photo.jpeg, JCS_EXT_ARGB, &photo.width, &photo.height);
  photo.argb = argb;
  // Half sides are used from here on, in the chroma planes below and in Photo::u and Photo::v. An
  // odd side would leave a column or row without a 2 x 2 block.
  if (photo.width % 2 != 0 || photo.height % 2 != 0) fail("the photograph needs even sides");
  const std::vector<uint8_t> yuv = decodeJpeg(photo.jpeg, JCS_YCbCr, &photo.width, &photo.height);
  const size_t w = size_t(photo.width), h = size_t(photo.height);
  photo.yuv420.resize(w * h * 3 / 2);
  // The decoder gives Y, Cb, Cr for each pixel; byte 0 of every three is the luma.
  for (size_t i = 0; i < w * h; ++i) photo.yuv420[i] = yuv[i * 3];
  uint8_t* u = photo.yuv420.data() + w * h;
  uint8_t* v = u + (w / 2) * (h / 2);
  for (size_t y = 0; y < h / 2; ++y) {
    for (size_t x = 0; x < w / 2; ++x) {
      // Averages component c over the 2 x 2 block at (2x, 2y). A 4:2:0 file has its chroma
      // repeated by decodeJpeg, so the four are equal and the file's own sample comes back: (4 *
      // 90 + 2) / 4 = 90. With finer chroma it is a rounded mean: 100, 100, 101, 101 gives 101.
      const auto mean = [&](int c) {
        const size_t top = (2 * y * w + 2 * x) * 3 + c, bottom = top + w * 3;
        return uint8_t((yuv[top] + yuv[top + 3] + yuv[bottom] + yuv[bottom + 3] + 2) / 4);
      };
      u[y * (w / 2) + x] = mean(1);
      v[y * (w / 2) + x] = mean(2);
    }
  }
  return photo;
}

/// Keeps the median of every benchmark, and its counters, as the console shows them.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter() : ConsoleReporter(OO_Tabular) {}

  struct Result {
    double time = 0;
    std::map<std::string, double> counters;
  };
  // Keyed by the name given to addBenchmark, which is what a Row uses to find its two sides.
  std::map<std::string, Result> results;
  std::vector<std::string> failures;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A failed run leaves no result, so its row reads "not run"; the message is kept for the
      // end, where it decides the exit status.
      if (run.error_occurred) {
        failures.push_back(run.benchmark_name() + ": " + run.error_message);
        continue;
      }
      const bool median = run.aggregate_name == "median";
      // A median is taken whenever it comes. A plain run counts just while the name has no result
      // yet, which is how a quick run, with its single pass and no median, gets into the table.
      // Other aggregates, such as the mean, are skipped.
      if (!median && (run.run_type != Run::RT_Iteration || results.count(run.run_name.function_name) != 0)) continue;
      Result& result = results[run.run_name.function_name];
      // In the unit of the run, which addBenchmark sets to milliseconds to match the default unit
      // of a Row.
      result.time = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// About three significant digits: 123.4 prints as 123, 12.34 as 12.3 and 1.234 as 1.23.
std::string format(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.2f", value);
  return text;
}

void printTable(const TableReporter& reporter, const Photo& photo) {
  std::printf("\n%d x %d, one thread each; medians\n\n", photo.width, photo.height);
  std::printf("| work | Fotoquel | peer | peer's | ratio | reach | met |\n|---|---|---|---|---|---|---|\n");
  for (const Row& row : rows()) {
    // Looks up the time of a benchmark, or the counter that the row names. It returns false and
    // leaves out alone if the benchmark did not run or has no such counter.
    const auto value = [&](const std::string& name, double* out) {
      const auto found = reporter.results.find(name);
      if (found == reporter.results.end()) return false;
      if (row.counter.empty()) {
        *out = found->second.time;
        return true;
      }
      const auto counter = found->second.counters.find(row.counter);
      if (counter == found->second.counters.end()) return false;
      *out = counter->second;
      return true;
    };
    double ours = 0, peer = 0;
    const bool hasOurs = value(row.ours, &ours);
    const bool hasPeer = !row.peer.empty() && value(row.peer, &peer);
    // Neither side ran, for example because a filter left them out, so there is nothing to print.
    if (!hasOurs && !hasPeer) continue;
    // What the reach is compared with: our value itself without a peer, the ratio with one. It is
    // NAN if a side is missing or the peer's value is 0, which also avoids dividing by zero.
    const double measure = !hasOurs ? NAN : row.peer.empty() ? ours : hasPeer && peer > 0 ? ours / peer : NAN;
    const std::string ratio = hasOurs && hasPeer && peer > 0 ? format(ours / peer) : "";
    // The order matters: a comparison with NAN is false, so without the isnan test before it a row
    // that lacks a side would read "no" instead of "?".
    const std::string met = row.reachText.empty()  ? ""
                            : std::isnan(measure)  ? "?"
                            : measure <= row.reach ? "yes"
                                                   : "no";
    const auto shown = [&](bool has, double v) { return has ? format(v) + " " + row.unit : std::string("not run"); };
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", row.work.c_str(), shown(hasOurs, ours).c_str(),
                row.peerName.c_str(), row.peer.empty() ? "" : shown(hasPeer, peer).c_str(), ratio.c_str(),
                row.reachText.c_str(), met.c_str());
  }
}

}  // namespace

bool quick() { return gQuick; }

void addRow(Row row) { rows().push_back(std::move(row)); }

benchmark::internal::Benchmark* addBenchmark(const std::string& name, std::function<void(benchmark::State&)> body,
                                             bool slow) {
  auto* run = benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); });
  // The wall time is used because a peer program works in another process, whose CPU time does not
  // count in this one.
  run->Unit(benchmark::kMillisecond)->UseRealTime();
  // One pass and no repetitions, so no aggregates are produced; TableReporter takes the plain run.
  if (gQuick) return run->Iterations(1);
  // A slow benchmark runs one pass in each of 3 repetitions. The others leave the number of passes
  // to the library and repeat 5 times; the table shows the median of either.
  if (slow) return run->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
  return run->Repetitions(5)->ReportAggregatesOnly(true);
}

void fail(const std::string& message) {
  std::fprintf(stderr, "fotoquel_bench: %s\n", message.c_str());
  std::exit(EXIT_FAILURE);
}

}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  // Comes before the photograph is loaded, since the process that runs the peers has to be forked
  // while this one is small.
  startSpawner();
  std::string path, made;
  // The repetitions of all rows run in a shuffled order, so that a change in the machine's load falls on both sides of
  // a ratio alike; a later --benchmark_enable_random_interleaving=false turns this off.
  std::string interleaved = "--benchmark_enable_random_interleaving=true";
  // benchmark::Initialize takes writable char pointers, so interleaved is a plain string that has
  // to outlive rest.
  std::vector<char*> rest{argv[0], interleaved.data()};
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--quick") {
      gQuick = true;
    } else if (argument.rfind("--made=", 0) == 0) {
      // Skips the seven characters of "--made=".
      made = argument.substr(7);
    } else if (argument.rfind("--", 0) == 0) {
      // Other options are passed on; the benchmark library rejects those that it does not know,
      // further down.
      rest.push_back(argv[i]);
    } else {
      path = argument;
    }
  }
  if (path.empty() && made.empty()) {
    const char* corpus = std::getenv("FOTOQUEL_CORPUS");
    if (corpus == nullptr) fail("name a photograph, or set FOTOQUEL_CORPUS, or draw one with --made=4000x3000");
    path = std::string(corpus) + "/photos/mosaic-12mp.jpg";
  }

  const std::string pattern = (std::filesystem::temp_directory_path() / "fotoquel-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable copy that ends in a zero.
  // From then on scratch holds the real path.
  std::vector<char> scratch(pattern.begin(), pattern.end());
  scratch.push_back('\0');
  if (mkdtemp(scratch.data()) == nullptr) fail("cannot make a scratch folder");

  // The registered benchmarks keep references to this object, so it has to live until
  // RunSpecifiedBenchmarks returns.
  Photo photo = loadPhoto(path, made, scratch.data());
  registerPixelRows(photo);
  registerJpegRows(photo);
  registerPngRows(photo);
  registerSessionRows(photo);
  registerCameraRows(photo);

  int count = int(rest.size());
  // Removes the options it knows from rest and lowers count to match; what remains besides the
  // program's name is reported as unrecognized and ends the run.
  benchmark::Initialize(&count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return EXIT_FAILURE;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printTable(reporter, photo);
  // After the last benchmark, as the rows read and write their files in this folder.
  std::filesystem::remove_all(scratch.data());
  for (const std::string& failure : reporter.failures) std::fprintf(stderr, "fotoquel_bench: %s\n", failure.c_str());
  return reporter.failures.empty() ? EXIT_SUCCESS : EXIT_FAILURE;
}
