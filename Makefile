# The two everyday commands: `make test` and `make demo`.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo gui gallery symbols bench fuzz install clean

all: build

deps:
	@bash tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@bash tools/demo.sh $(BUILD)

# The converter's window on a desktop (needs a display).
gui: build
	@$(BUILD)/bin/Zent6ToShape

# Every exported class of the libraries at work, one page each (needs a display).
gallery: build
	@$(BUILD)/bin/tessel-gallery

# «МОКС», the symbol-library browser, over the sample library (needs a display).
symbols: build
	@$(BUILD)/bin/zent-symbols $(BUILD)/bin/symbols/topo25-100.gly

# Installs the suite under PREFIX (programs and data in PREFIX/lib/zent10,
# links in PREFIX/bin, desktop entries, man page, the GDAL driver in GDAL's
# plugin folder). DESTDIR is honoured for packaging.
PREFIX ?= /usr/local
install: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cmake --install $(BUILD)

# Benchmarks: never part of `make test`. They run on a Release build of their
# own (BENCH_BUILD), not on the RelWithDebInfo build the tests use; every
# script needs its own program, so the whole (test-free) build is made.
BENCH_BUILD ?= build-release
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for s in bench/run-*.sh; do [ -f "$$s" ] && bash "$$s" $(BENCH_BUILD) || exit 1; done

# Fuzzers (clang + libFuzzer): builds every fuzz target and runs each for
# FUZZ_SECONDS on a fresh corpus folder under build-fuzz/corpus.
FUZZ_SECONDS ?= 60
fuzz:
	@bash tools/install-deps --fuzz
	@cmake -S . -B build-fuzz -G Ninja -DZENT_FUZZ=ON -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@bash tools/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) build-fuzz
