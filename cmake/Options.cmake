# Compiler options: fotoquel_warnings for all of the project's code, fotoquel_options for the library itself.

add_library(fotoquel_warnings INTERFACE)
target_compile_options(fotoquel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wundef -Wno-missing-field-initializers -Wno-psabi
  $<$<BOOL:${FOTOQUEL_WERROR}>:-Werror>
  # Output is bit-identical on every processor, so multiplications and additions are never fused.
  -ffp-contract=off)

# The wide forms: second copies of the hot loops for processors with AVX2, chosen at run time (foundation/simd/cpu.h).
# The build alone turns them on, so that every build of x86-64 code, the sanitizers' and the fuzzers' among them, holds
# the same kernels.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(fotoquel_x86_64 ON)
else()
  set(fotoquel_x86_64 OFF)
endif()
option(FOTOQUEL_SIMD_AVX2 "Build the AVX2 forms of the hot loops, chosen at run time (x86-64 only)" ${fotoquel_x86_64})
if(FOTOQUEL_SIMD_AVX2 AND NOT fotoquel_x86_64)
  message(FATAL_ERROR "FOTOQUEL_SIMD_AVX2 needs an x86-64 target, not ${CMAKE_SYSTEM_PROCESSOR}")
endif()
target_compile_definitions(fotoquel_warnings INTERFACE $<$<BOOL:${FOTOQUEL_SIMD_AVX2}>:FOTOQUEL_SIMD_AVX2>)

add_library(fotoquel_options INTERFACE)
target_link_libraries(fotoquel_options INTERFACE fotoquel_warnings)
target_include_directories(fotoquel_options INTERFACE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(fotoquel_options INTERFACE _FILE_OFFSET_BITS=64)
target_compile_options(fotoquel_options INTERFACE
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-semantic-interposition
  -fvisibility=hidden -fvisibility-inlines-hidden -ffunction-sections -fdata-sections -Wvla
  # A function is either declared in a header or private to its file.
  $<IF:$<CXX_COMPILER_ID:GNU>,-Wmissing-declarations,-Wmissing-prototypes>)
