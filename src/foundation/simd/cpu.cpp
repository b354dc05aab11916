#include "foundation/simd/cpu.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#ifdef FOTOQUEL_SIMD_AVX2
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace fotoquel {
namespace {

#ifdef FOTOQUEL_SIMD_AVX2

constexpr unsigned kFeatureLeaf = 1;
constexpr unsigned kExtendedFeatureLeaf = 7;
constexpr unsigned kVendorFeatureLeaf = 0x80000001;
constexpr unsigned kSseAndAvxRegisters = 0x6;

constexpr bool hasAll(unsigned long long bits, unsigned wanted) { return (bits & wanted) == wanted; }

// The compilers' own probe would add a static initialiser to the library.
[[gnu::target("xsave")]] bool probeAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(kFeatureLeaf, &a, &b, &c, &d) && hasAll(c, bit_OSXSAVE | bit_AVX) &&
         hasAll(_xgetbv(0), kSseAndAvxRegisters) && __get_cpuid_count(kExtendedFeatureLeaf, 0, &a, &b, &c, &d) &&
         hasAll(b, bit_AVX2 | bit_BMI | bit_BMI2) && __get_cpuid(kVendorFeatureLeaf, &a, &b, &c, &d) &&
         hasAll(c, bit_LZCNT);
}

#else

bool probeAvx2() { return false; }

#endif

/// FOTOQUEL_SIMD=plain keeps to the forms that every processor of the architecture has, as a check on the wider ones.
bool plainAsked() {
  const char* asked = std::getenv("FOTOQUEL_SIMD");
  return asked != nullptr && std::strcmp(asked, "plain") == 0;
}

enum class Answer { kUnknown, kNo, kYes };
constinit std::atomic<Answer> avx2{Answer::kUnknown};

}  // namespace

bool usesAvx2() {
  Answer answer = avx2.load(std::memory_order_relaxed);
  if (answer == Answer::kUnknown) {
    answer = !plainAsked() && probeAvx2() ? Answer::kYes : Answer::kNo;
    avx2.store(answer, std::memory_order_relaxed);
  }
  return answer == Answer::kYes;
}

void chooseVectorsAgain() { avx2.store(Answer::kUnknown, std::memory_order_relaxed); }

}  // namespace fotoquel
