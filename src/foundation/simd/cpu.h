// Choosing the instruction set at run time.
#pragma once

// The sanitizers' checks keep loops scalar, so a second copy of each kernel would only cost them build time.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define FOTOQUEL_DISPATCH_AVX2
#endif

namespace fotoquel {

#ifdef FOTOQUEL_DISPATCH_AVX2

bool cpuHasAvx2();

// Kept out of GCC's analyses across functions, which once took a kernel that returns nothing for a call without
// effects, and dropped it. Clang has no such analyses to turn off.
#if __has_cpp_attribute(gnu::noipa)
#define FOTOQUEL_NO_IPA gnu::noipa
#else
#define FOTOQUEL_NO_IPA
#endif

template <class Kernel>
[[gnu::target("avx2,bmi,bmi2,lzcnt"), gnu::flatten, FOTOQUEL_NO_IPA]] auto runWithAvx2(Kernel kernel) {
  return kernel();
}

#endif

/// Runs `kernel()`, compiled for the widest vectors that the processor has.
///
/// Everything that the kernel calls is inlined into a second, AVX2 copy of it, so wrap a row or a plane of hot loops
/// and no more. The kernel should capture by value: a store through a byte pointer could change whatever it refers to.
template <class Kernel>
auto withBestVectors(Kernel kernel) {
#ifdef FOTOQUEL_DISPATCH_AVX2
  if (cpuHasAvx2()) return runWithAvx2(kernel);
#endif
  return kernel();
}

}  // namespace fotoquel
