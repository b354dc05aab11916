# Compiler options: fotoquel_warnings for all of the project's code, fotoquel_options for the library itself.

add_library(fotoquel_warnings INTERFACE)
target_compile_options(fotoquel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wundef -Wno-missing-field-initializers -Wno-psabi
  $<$<BOOL:${FOTOQUEL_WERROR}>:-Werror>
  # Output is bit-identical on every processor, so multiplications and additions are never fused.
  -ffp-contract=off)

add_library(fotoquel_options INTERFACE)
target_link_libraries(fotoquel_options INTERFACE fotoquel_warnings)
target_include_directories(fotoquel_options INTERFACE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(fotoquel_options INTERFACE _FILE_OFFSET_BITS=64)
target_compile_options(fotoquel_options INTERFACE
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-semantic-interposition
  -fvisibility=hidden -fvisibility-inlines-hidden -ffunction-sections -fdata-sections -Wvla
  # A function is either declared in a header or private to its file.
  $<IF:$<CXX_COMPILER_ID:GNU>,-Wmissing-declarations,-Wmissing-prototypes>)
