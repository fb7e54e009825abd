# The two everyday commands: `make test` and `make demo`.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test demo gui gallery symbols bench fuzz install uninstall package package-test clean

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

# Installs the suite under PREFIX: programs, libraries and data in
# PREFIX/lib/zent10, links in PREFIX/bin, desktop entries, the MIME type of
# symbol libraries, the man page, headers, the CMake package and pkg-config
# files for host programs, and the GDAL driver (in GDAL's plugin folder when
# PREFIX is GDAL's prefix or GDAL_PLUGIN_DIR names one, else in
# PREFIX/lib/gdalplugins). DESTDIR is honoured. A Release build without
# tests or benchmarks, in a build folder of its own (INSTALL_BUILD); only the
# packages the build needs are installed, and only when missing.
PREFIX ?= /usr/local
INSTALL_BUILD ?= build-install
GDAL_PLUGIN_DIR ?=
SHIP_FLAGS = -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZENT_BENCHMARKS=OFF
install:
	@bash tools/install-deps --build
	@cmake -S . -B $(INSTALL_BUILD) -G Ninja $(SHIP_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  -DGDAL_PLUGIN_DIR=$(GDAL_PLUGIN_DIR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(INSTALL_BUILD) -j $(JOBS)
	@cmake --install $(INSTALL_BUILD) --strip

# Removes everything `make install` installed from INSTALL_BUILD (its
# install_manifest.txt), links included, and the folders it created.
uninstall:
	@cmake -P $(INSTALL_BUILD)/install/uninstall.cmake

# Debian packages (CPack: zent6-tools, zent10, the libraries, the QGIS plugin,
# the font, libzent10-dev; see cmake/Package.cmake) in PACKAGE_BUILD/packages,
# for the prefix /usr, checked by lintian (errors fail; warnings are shown).
# PACKAGE_BUILD defaults to the install's Release build; CI packages its
# test build instead (PACKAGE_BUILD=build PACKAGE_FLAGS=), which saves a
# second build of everything.
PACKAGE_BUILD ?= $(INSTALL_BUILD)
PACKAGE_FLAGS ?= $(SHIP_FLAGS)
package:
	@bash tools/install-deps --package
	@cmake -S . -B $(PACKAGE_BUILD) -G Ninja $(PACKAGE_FLAGS) -DCMAKE_INSTALL_PREFIX=/usr \
	  -DGDAL_PLUGIN_DIR= $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@rm -rf $(PACKAGE_BUILD)/packages
	@cd $(PACKAGE_BUILD) && cpack -G DEB --config CPackConfig.cmake
	@bash tools/lint-packages $(PACKAGE_BUILD)/packages

# Installs the packages on this machine with dpkg, runs the installed
# programs and GDAL's driver list, and removes them again (needs root).
package-test: package
	@bash tests/install/package_test.sh $(PACKAGE_BUILD)/packages examples/host

# Benchmarks: never part of `make test`. They run on a Release build of their
# own (BENCH_BUILD), not on the RelWithDebInfo build the tests use; every
# script needs its own program, so the whole (test-free) build is made.
BENCH_BUILD ?= build-release
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for s in bench/run-*.sh; do [ -f "$$s" ] && bash "$$s" $(BENCH_BUILD) || exit 1; done

# Fuzzers (clang + libFuzzer): builds every fuzz target and runs each (or
# those named in FUZZ_ONLY) for FUZZ_SECONDS, starting from its corpus in the
# repository and merging back what reaches new code.
FUZZ_SECONDS ?= 60
FUZZ_ONLY ?=
fuzz:
	@bash tools/install-deps --fuzz
	@cmake -S . -B build-fuzz -G Ninja -DZENT_FUZZ=ON -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@bash tools/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_ONLY)

clean:
	rm -rf $(BUILD) build-fuzz $(INSTALL_BUILD)
