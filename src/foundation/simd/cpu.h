// Choosing the instruction set at run time, in one place.
//
// The build's switch FOTOQUEL_SIMD_AVX2 (a CMake option, on for x86-64 whatever the compiler and its sanitizers)
// gives each kernel passed to withBestVectors() a second copy, compiled for AVX2. Each call runs that copy where the
// processor has AVX2 and FOTOQUEL_SIMD in the environment is not "plain"; otherwise the copy for what every processor
// of the architecture has (SSE2 on x86-64, NEON on ARM). Both copies give the same bytes.
#pragma once

#include <type_traits>

namespace fotoquel {

/// Which copy of a kernel runs.
enum class Vectors { kPlain, kAvx2 };

/// What withBestVectors() hands a kernel that asks which copy it is: `if constexpr (vectors == Vectors::kAvx2)`.
template <Vectors kVectors>
using VectorsTag = std::integral_constant<Vectors, kVectors>;

/// Whether withBestVectors() runs the AVX2 copies: the build has them, the processor has AVX2 with BMI1, BMI2 and
/// LZCNT, and FOTOQUEL_SIMD is not "plain". Worked out once, on the first call.
bool usesAvx2();

/// Works usesAvx2() out again, from the processor and the environment as they are now: for tests that run a road both
/// ways in one process. Not to be called while another thread may be in the library.
void chooseVectorsAgain();

#ifdef FOTOQUEL_SIMD_AVX2

// Kept out of GCC's analyses across functions, which once took a kernel that returns nothing for a call without
// effects, and dropped it. Clang has no such analyses to turn off.
#if __has_cpp_attribute(gnu::noipa)
#define FOTOQUEL_NO_IPA gnu::noipa
#else
#define FOTOQUEL_NO_IPA
#endif

/// The AVX2 copy of a kernel, the one function built for AVX2: code that only it runs lies in files named `_avx2`,
/// in namespace avx2, built for no instruction set of its own (see simd_avx2.h).
template <class Kernel>
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::flatten, FOTOQUEL_NO_IPA]] auto runWithAvx2(Kernel kernel) {
  if constexpr (std::is_invocable_v<Kernel, VectorsTag<Vectors::kAvx2>>) {
    return kernel(VectorsTag<Vectors::kAvx2>{});
  } else {
    return kernel();
  }
}

#endif

/// Runs `kernel()`, compiled for the widest vectors that the processor has: the one way the library picks a kernel.
///
/// Everything that the kernel calls is inlined into a second, AVX2 copy of it, so wrap a row or a plane of hot loops
/// and no more. The kernel should capture by value: a store through a byte pointer could change whatever it refers to.
/// A kernel that takes a VectorsTag learns which copy it is, and may call code of its own for AVX2 there.
template <class Kernel>
auto withBestVectors(Kernel kernel) {
#ifdef FOTOQUEL_SIMD_AVX2
  if (usesAvx2()) return runWithAvx2(kernel);
#endif
  if constexpr (std::is_invocable_v<Kernel, VectorsTag<Vectors::kPlain>>) {
    return kernel(VectorsTag<Vectors::kPlain>{});
  } else {
    return kernel();
  }
}

}  // namespace fotoquel
