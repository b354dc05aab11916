/*
 * Checks how system properties, camera parameters and the environment turn into switches, timings
 * and log lines of the camera front end. The clock is replaced by a wrapper that hands out queued
 * times first, so a test can load the queue and predict a duration to the millisecond. Settings
 * are put in place before the object that reads them is built, and results show in its fields or
 * in captured log text. The queue is shared by the tests, so times left in it would reach the next
 * reader of the clock.
 */
#include <sys/system_properties.h>
#include <sys/time.h>

#include <cstring>
#include <deque>

#include "fotoquel/camera/hdr_capture.h"
#include "tests/camera/camera_rig.h"

namespace {

/// The times that the front end's clock tells next; the real time when none is left.
std::deque<timeval> fakeTimes;

}  // namespace

extern "C" int __real_gettimeofday(timeval* time, void* zone);
// The linker option --wrap=gettimeofday sends callers here and lets the __real_ name reach the C
// library. C linkage keeps both names unmangled, without which the linker could not match them.
extern "C" int __wrap_gettimeofday(timeval* time, void* zone) {
  if (fakeTimes.empty()) return __real_gettimeofday(time, zone);
  *time = fakeTimes.front();
  fakeTimes.pop_front();
  return 0;
}

namespace fotoquel::test {
namespace {

TEST(CameraSettings, TimingIsOnForAPositiveNumberAlone) {
  // The last two values catch a number cut to 32 bits: 4294967296 is 2^32 and would become 0, and
  // -4294967295 would become 1.
  const struct {
    const char* value;
    uint8_t enabled;
  } cases[] = {{nullptr, 0}, {"0", 0}, {"-1", 0},         {"abc", 0},        {"", 0},
               {"2", 1},     {"1", 1}, {"4294967296", 1}, {"-4294967295", 0}};
  for (const auto& [value, enabled] : cases) {
    ScopedProperty kpi("persist.camera.pp.kpi", value);
    // No case expects 7, so a match shows that the constructor below wrote the flag.
    KPI_pp_enable = 7;
    android::QVD_PP pp;
    EXPECT_EQ(KPI_pp_enable, enabled) << (value != nullptr ? value : "missing");
  }
}

TEST(CameraSettings, SwitchesTakeTheExactTextOn) {
  const struct {
    const char* value;
    uint8_t on;
  } cases[] = {{nullptr, 0}, {"on", 1}, {"On", 0}, {"on ", 0}, {"off", 0}, {"", 0}, {"onn", 0}};
  for (const auto& [value, on] : cases) {
    android::CameraParameters params;
    // Stays on in each case, to show that the denoise text has no effect on the other switch.
    params.set("postproc-enable-imboost", "on");
    if (value != nullptr) params.set("postproc-enable-denoise", value);
    android::QVD_PP pp;
    pp.setParameters(params);
    EXPECT_EQ(pp.bUseNoise, on) << (value != nullptr ? value : "missing");
    EXPECT_EQ(pp.bUseBoost, 1);
  }
}

TEST(CameraSettings, ParametersCopyByValue) {
  android::CameraParameters params;
  params.set("a", "1");
  params.set("b", "2");
  android::CameraParameters copy = params;
  params.set("a", "3");
  EXPECT_STREQ(copy.get("a"), "1");
  EXPECT_STREQ(params.get("a"), "3");
  EXPECT_STREQ(params.get("b"), "2");
  EXPECT_EQ(params.get("c"), nullptr);
  copy = params;
  EXPECT_STREQ(copy.get("a"), "3");
}

TEST(CameraSettings, PropertiesComeFromTheEnvironment) {
  const std::string longValue(200, 'x');
  ScopedProperty present("persist.camera.test", longValue.c_str()), empty("persist.camera.empty", "");
  char value[PROP_VALUE_MAX];
  // PROP_VALUE_MAX counts the terminating zero, so a longer value is cut to one character less.
  EXPECT_EQ(__system_property_get("persist.camera.test", value), PROP_VALUE_MAX - 1);
  EXPECT_EQ(std::string(value), longValue.substr(0, PROP_VALUE_MAX - 1));
  EXPECT_EQ(__system_property_get("persist.camera.empty", value), 0);
  EXPECT_EQ(__system_property_get("persist.camera.missing", value), 0);
  EXPECT_STREQ(value, "");
}

TEST(CameraSettings, TimingLogsTheStepsInMilliseconds) {
  ScopedProperty kpi("persist.camera.pp.kpi", "1");
  android::QVD_PP pp;
  CapturedLog log;
  // One second less 800000 microseconds: 1000 - 800 = 200 ms. Start and done take one time each.
  fakeTimes = {{1, 900000}, {2, 100000}};
  pp.KPI_start(KPI_STEP_POST_PROCESS);
  pp.KPI_done(KPI_STEP_POST_PROCESS);
  fakeTimes = {{3, 500}, {4, 400}};  // 999.9 ms, of which the part under a second truncates toward zero.
  pp.KPI_start(KPI_STEP_STILL_DENOISE);
  pp.KPI_done(KPI_STEP_STILL_DENOISE);
  fakeTimes = {{9, 0}, {9, 0}};
  pp.KPI_start(-1);
  pp.KPI_done(3);
  EXPECT_EQ(fakeTimes.size(), 2u) << "a step outside 0..2 reads the clock";
  fakeTimes.clear();
  EXPECT_EQ(log.text(),
            "D/QVD_PP: Camera KPI [PP SNAPSHOT TOTAL] TIME: 200 ms.\n"
            "D/QVD_PP: Camera KPI [DN SNAPSHOT MAINIMAGE] TIME: 1000 ms.\n");
}

TEST(CameraSettings, TheLogShowsErrorsAloneUnlessAskedForMore) {
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // deduce.
  for (const char* level : {static_cast<const char*>(nullptr), "info", "debug"}) {
    ScopedProperty wanted("FOTOQUEL_LOG", level);
    testing::internal::CaptureStderr();
    // Built only once stderr is captured, because the debug line looked for below comes from this
    // constructor.
    android::Fotoquel fotoquel;
    android::hdr_data_type request{.mode = 7};
    fotoquel.handleHDRPicture(nullptr, &request);
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("E/QVD_PP: [HDR] @ handleHDRPicture: Unknown HDR mode!!\n"), std::string::npos);
    const bool debug = level != nullptr && std::strcmp(level, "debug") == 0;
    EXPECT_EQ(text.find("D/Fotoquel: Fotoquel::Fotoquel()\n") != std::string::npos, debug);
  }
}

TEST(CameraSettings, RequestsWithoutRecordOrImplementationDoNothing) {
  CapturedLog log;
  android::Fotoquel fotoquel;
  fotoquel.handleAutoEnhance(nullptr, nullptr);
  fotoquel.handleHDRPicture(nullptr, nullptr);
  const std::string text = log.text();
  EXPECT_NE(text.find("D/QVD_PP: QVD_PP::handleAutoEnhance() data (nil)\n"), std::string::npos);
  EXPECT_NE(text.find("D/QVD_PP: QVD_PP::handleHDRPicture() data (nil)\n"), std::string::npos);
  EXPECT_EQ(text.find("postProcess"), std::string::npos);
  EXPECT_EQ(text.find("ToneCurve"), std::string::npos);
}

}  // namespace
}  // namespace fotoquel::test
