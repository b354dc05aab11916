// What every row of the benchmark shares: the photograph in each form that a row starts from, the table of rows, the
// heap meter and the runner of peer programs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

/// The photograph, decoded once by the peer so that no row of ours decodes the input of another.
struct Photo {
  int width = 0;
  int height = 0;
  std::string jpegPath;         ///< A 4:2:0 JPEG file.
  std::vector<uint8_t> jpeg;    ///< Its bytes.
  std::vector<uint8_t> argb;    ///< Bytes A, R, G, B.
  std::vector<uint8_t> yuv420;  ///< Planar full-range YUV 4:2:0: luma, then U, then V.
  std::string pngPath;          ///< An RGB PNG of the same pixels, made on demand.
  std::vector<uint8_t> png;
  std::string scratch;  ///< A folder for the files that rows write.

  const uint8_t* u() const { return yuv420.data() + size_t(width) * height; }
  const uint8_t* v() const { return u() + size_t(width / 2) * (height / 2); }
};

/// Whether the run only proves that every row works.
bool quick();

/// One line of the table: our benchmark against the peer's, or against a fixed reach when there is no peer run.
struct Row {
  std::string work;
  std::string ours;      ///< The name of our benchmark.
  std::string peer;      ///< The name of the peer's benchmark, or empty.
  std::string peerName;  ///< How the table names the peer.
  double reach;          ///< The largest ratio that meets the row; or, without a peer, the largest value.
  std::string reachText;
  std::string unit = "ms";
  std::string counter;  ///< A counter to show in place of the time, such as a peak in megabytes.
};

void addRow(Row row);

/// Registers a benchmark that runs `body` once an iteration; slow ones run a fixed few times.
benchmark::internal::Benchmark* addBenchmark(const std::string& name, std::function<void(benchmark::State&)> body,
                                             bool slow = false);

/// The largest number of bytes that the heap held at once since `start`, beyond what it held then.
class HeapPeak {
 public:
  HeapPeak();
  int64_t bytes() const;

 private:
  int64_t base_;
};

/// The largest resident set of this process since `start`, beyond the resident set then; for memory that a heap
/// peak counts but nobody touches.
class ResidentPeak {
 public:
  ResidentPeak();
  int64_t bytes() const;

 private:
  int64_t base_;
};

/// A finished peer program: its wall time and the largest resident set of the process.
struct ProcessResult {
  double seconds = 0;
  double peakMegabytes = 0;
  int status = -1;
};

/// Forks the process that runs the peer programs; call it first, while this process is small.
void startSpawner();

/// Runs a program with one thread, its output sent to a log in the scratch folder.
ProcessResult runProgram(const std::vector<std::string>& arguments, const std::string& scratch);

/// Whether an executable of that name is on the PATH.
bool haveProgram(const std::string& name);

/// Stops the run with a message.
[[noreturn]] void fail(const std::string& message);

void registerPixelRows(const Photo& photo);
void registerJpegRows(const Photo& photo);
void registerPngRows(Photo& photo);
void registerSessionRows(const Photo& photo);
void registerCameraRows(const Photo& photo);

/// The photograph's pixels as the peer writes them: an RGB PNG in memory.
std::vector<uint8_t> encodePng(const Photo& photo);

}  // namespace bench
