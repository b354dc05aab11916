// Open, brighten and save as JPEG: the example program edit_photo against `vips linear`, both as processes, so that
// their times and peak memory count the same things.
#include "bench/harness.h"

namespace bench {
namespace {

void measure(benchmark::State& state, const std::vector<std::string>& command, const std::string& scratch) {
  double peak = 0;
  for (auto _ : state) {
    const ProcessResult result = runProgram(command, scratch);
    if (result.status != 0) {
      state.SkipWithError(("the program failed; see " + scratch + "/peer.log").c_str());
      break;
    }
    peak = std::max(peak, result.peakMegabytes);
  }
  state.counters["peak_MB"] = peak;
}

}  // namespace

void registerSessionRows(const Photo& photo) {
  const std::string out = photo.scratch + "/brightened.jpg";
  addBenchmark("open_brighten_save/fotoquel", [&photo, out](benchmark::State& state) {
    measure(state, {FOTOQUEL_EDIT_PHOTO, photo.jpegPath, out, "0.2"}, photo.scratch);
  });
  if (haveProgram("vips")) {
    // At quality 90 vips would keep full chroma unless told; the library writes 4:2:0.
    addBenchmark("open_brighten_save/vips", [&photo, out](benchmark::State& state) {
      measure(state, {"vips", "linear", photo.jpegPath, out + "[Q=90,subsample-mode=on]", "1", "25", "--uchar"},
              photo.scratch);
    });
  }
  addRow({"open, brighten, save as JPEG (as processes)", "open_brighten_save/fotoquel", "open_brighten_save/vips",
          "`vips linear`", 0.25, "at most 1/4"});
  addRow({"its peak memory (resident)", "open_brighten_save/fotoquel", "open_brighten_save/vips", "`vips linear`", 1.0,
          "no more", "MB", "peak_MB"});
}

}  // namespace bench
