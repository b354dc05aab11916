/*
 * Runs test code once with the processor's own choice of vector code and once with the plain
 * copies, and checks that the outputs agree. The first output is also written to, or compared
 * with, a file that outlives the run, depending on how the build is configured. VectorChoice
 * switches through the environment, which is shared by the whole process.
 */
#include "tests/support/roads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/simd/cpu.h"

namespace fotoquel::test {
namespace {

constexpr const char* kChoice = "FOTOQUEL_SIMD";

/// Sets FOTOQUEL_SIMD for its lifetime, and puts back what was there.
class VectorChoice {
 public:
  explicit VectorChoice(const char* value) {
    if (const char* before = std::getenv(kChoice)) before_ = before;
    setenv(kChoice, value, 1);
    chooseVectorsAgain();
  }
  VectorChoice(const VectorChoice&) = delete;
  ~VectorChoice() {
    // An empty value is treated like an unset one, so either ends up unset.
    if (before_.empty()) {
      unsetenv(kChoice);
    } else {
      setenv(kChoice, before_.c_str(), 1);
    }
    chooseVectorsAgain();
  }

 private:
  std::string before_;
};

}  // namespace

void forEachVectorCopy(const std::function<void(bool plain)>& body) {
  {
    // The block ends this choice, and restores the variable, before the plain one is made.
    const VectorChoice chosen("");
    SCOPED_TRACE(usesAvx2() ? "the AVX2 copies" : "the plain copies, the processor's choice");
    body(false);
  }
  const VectorChoice plain("plain");
  SCOPED_TRACE("FOTOQUEL_SIMD=plain");
  EXPECT_FALSE(usesAvx2());
  body(true);
}

void expectSameOnEveryRoad(const std::string& name, const std::function<Bytes()>& road) {
  Bytes outputs[2];
  // Index 0 holds the processor's choice and index 1 the plain copies.
  forEachVectorCopy([&](bool plain) { outputs[plain ? 1 : 0] = road(); });
  EXPECT_EQ(outputs[0], outputs[1]) << name << ": the AVX2 and plain copies differ";

  const std::filesystem::path file = std::filesystem::path(FOTOQUEL_ROADS_FOLDER) / (name + ".out");
#if FOTOQUEL_ROADS_KEEP
  std::filesystem::create_directories(file.parent_path());
  writeFile(file.string(), outputs[0]);
#else
  if (!std::filesystem::exists(file)) {
    // The emulated builds have nothing else to hold them to the other processors.
    if (FOTOQUEL_ROADS_REQUIRED) ADD_FAILURE() << file << " is missing: run the x86-64 tests (make test) first";
    return;
  }
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both byte vectors.
  EXPECT_TRUE(readFile(file.string()) == outputs[0]) << name << " differs from what x86-64 gave, in " << file;
#endif
}

}  // namespace fotoquel::test
