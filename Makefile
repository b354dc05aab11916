# The front door. Each target installs the Debian packages that it lacks; CMakePresets.json does the rest.

JOBS ?= $(shell nproc)
NEED := scripts/install-packages
SOURCES = $(shell find $(wildcard include src platform tests examples bench fuzz) -name '*.[ch]' -o -name '*.cpp')

define build_and_test
	cmake --preset $(1)
	cmake --build --preset $(1) -j $(JOBS)
	ctest --preset $(1) -j $(JOBS)
endef

.PHONY: all demo test test-sanitize test-clang test-armv7 test-aarch64 bench fuzz fuzz-coverage format check-format clean

all:
	@$(NEED) build
	cmake --preset release -DFOTOQUEL_BUILD_TESTS=OFF
	cmake --build --preset release -j $(JOBS)

# Fuses a bracket of a scene drawn in code, and says where the pictures lie.
demo:
	@$(NEED) build
	cmake --preset release -DFOTOQUEL_BUILD_TESTS=OFF
	cmake --build --preset release -j $(JOBS) --target hdr_demo
	build/release/examples/hdr_demo build/demo

test:
	@$(NEED) build test
	$(call build_and_test,release)

test-sanitize:
	@$(NEED) build test
	$(call build_and_test,sanitize)

# What only Clang compiles, the AVX2 copies among them, meets the tests too.
test-clang:
	@$(NEED) build test fuzz
	$(call build_and_test,clang)

test-armv7 test-aarch64: test-%:
	@$(NEED) build $*
	$(call build_and_test,$*)

# Times the library against its peers on PHOTO (by default photos/mosaic-12mp.jpg under $$FOTOQUEL_CORPUS), one
# thread each, and prints a table; `make bench BENCH_ARGS=--benchmark_filter=jpeg` runs some rows.
bench:
	@$(NEED) build bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	build/bench/bench/fotoquel_bench $(PHOTO) $(BENCH_ARGS)

# Runs every fuzz target for FUZZ_SECONDS; `make fuzz FUZZ_TARGETS="decode_png jpeg_index"` chooses some.
FUZZ_SECONDS ?= 60
fuzz:
	@$(NEED) build fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# How much of the library the inputs that `make fuzz` kept reach.
fuzz-coverage:
	@$(NEED) build fuzz
	cmake --preset fuzz-coverage
	cmake --build --preset fuzz-coverage -j $(JOBS)
	scripts/fuzz-coverage build/fuzz/inputs $(FUZZ_TARGETS)

format:
	@$(NEED) format
	@clang-format -i $(SOURCES)

check-format:
	@$(NEED) format
	@clang-format --dry-run --Werror $(SOURCES)

# Runs clang-tidy over the library and the platform stand-ins with the release build's compile flags.
.PHONY: tidy
tidy:
	@$(NEED) build tidy
	cmake --preset release
	find src platform -name '*.cpp' | sort | xargs -P $(JOBS) -n 4 clang-tidy -p build/release --quiet

clean:
	rm -rf build
