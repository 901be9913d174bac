# Quick start: `make demo` and `make test`. Both install what is missing first.
# Every build that runs tests; tsan runs the concurrent-render test alone.
TEST_PRESETS := asan m32 tsan windows
JOBS ?= $(shell nproc)

.PHONY: all setup windows-deps test demo bench bench-serve bench-m32 format clean $(TEST_PRESETS:%=test-%) release \
	release-build fuzz fuzz-deps fuzz-build test-fuzz soak test-release test-reproducible page page-build test-page

all: test

setup:
	@bash tools/setup.sh

# The Windows build links libspng and FreeType, cross-built from Debian's
# source packages into build/windows/deps and kept there (a finished build
# is not redone).
windows-deps: setup
	@JOBS=$(JOBS) bash tools/build-spng-mingw.sh
	@JOBS=$(JOBS) bash tools/build-freetype-mingw.sh

# A test stopped by its time limit (wine can leave a program hanging before
# it starts) runs once more; a failure is a failure.
test: setup windows-deps
	@set -e; for p in $(TEST_PRESETS); do \
	  cmake --preset $$p >/dev/null; \
	  cmake --build --preset $$p -j $(JOBS); \
	  ctest --preset $$p -j $(JOBS) --repeat after-timeout:2; \
	done
	@$(MAKE) --no-print-directory test-fuzz test-release test-page test-reproducible

# The fuzz targets (clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer). make test runs each for FUZZ_SHORT_SECONDS
# from the committed seeds; make fuzz runs them for FUZZ_SECONDS (ten
# minutes) and keeps what they learn in build/fuzz/corpus/.
FUZZ_SECONDS ?= 600
FUZZ_SHORT_SECONDS ?= 45

# The fuzz build links zlib and libspng built from Debian's source packages
# with the fuzz preset's flags, into build/fuzz/deps (kept while the
# versions and the flags stay the same).
fuzz-deps: setup
	@JOBS=$(JOBS) bash tools/build-fuzz-deps.sh

fuzz-build: fuzz-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

test-fuzz: fuzz-build
	@bash fuzz/run.sh $(FUZZ_SHORT_SECONDS) short

fuzz: fuzz-build
	@bash fuzz/run.sh $(FUZZ_SECONDS) long

# devhost as shipped, without sanitizers: valgrind's memcheck over the demo
# and a failing render, renders under ulimit -v, the peak memory of a
# 3840 x 2160 render; the golden renders and the kernels' choice under
# qemu-x86_64 on three emulated processors.
test-release: release-build
	@bash tests/devhost/valgrind_renders.sh build/release/devhost/devhost
	@/usr/bin/python3 tests/devhost/emulated_renders.py build/release/devhost/devhost build/release/bench/bevel_bench
	@bash tests/devhost/memory_limits.sh build/release/devhost/devhost
	@bash tests/devhost/peak_memory.sh build/release/devhost/devhost

# The page as one file that draws every picture itself: the plug-in and
# devhost's host session compiled to WebAssembly with Debian's emscripten
# (the wasm preset), with zlib, libspng and FreeType built from Debian's
# source packages into build/wasm-deps (kept while the versions stay).
# page-build writes build/page/bevel.html; make page also copies it into
# docs/, for the README's link and for devhost serve, which carries that
# copy (so that its builds need no emscripten).
page-build: setup
	@JOBS=$(JOBS) bash tools/build-wasm-deps.sh
	cmake --preset wasm >/dev/null
	cmake --build --preset wasm -j $(JOBS)
	@mkdir -p build/page
	cp build/wasm/page/bevel.html build/page/bevel.html

page: page-build
	cp build/page/bevel.html docs/bevel.html

# docs/bevel.html must be what a fresh build writes; then the page's module
# against the native devhost in headless Chromium, from a file.
test-page: page-build release-build
	@cmp -s build/page/bevel.html docs/bevel.html || { \
	  echo "docs/bevel.html is not what make page writes now: run make page and commit it" >&2; \
	  exit 1; }
	/usr/bin/python3 tests/page/byte_table_test.py build/release/devhost/devhost \
	  build/page/bevel.html build/page-tests
	/usr/bin/python3 tests/page/file_page_test.py build/release/devhost/devhost \
	  build/page/bevel.html build/page-tests

# Ten thousand renders in one process, in the release build (SOAK_RENDERS).
SOAK_RENDERS ?= 10000
soak: setup
	cmake --preset release -DBEVEL_BUILD_SOAK=ON >/dev/null
	cmake --build --preset release -j $(JOBS) --target soak
	./build/release/tests/soak/soak $(SOAK_RENDERS)

$(TEST_PRESETS:%=test-%): test-%: setup
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)
	ctest --preset $* --repeat after-timeout:2

test-windows: windows-deps

# The native release build (build/release): devhost for the demo, the
# benchmarks and test-release.
release-build:
	@bash tools/setup.sh native
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# The downloads: builds and tests the Windows and the Linux release and packs
# them into dist/ (tools/release/release.sh).
release: setup
	@JOBS=$(JOBS) bash tools/release/release.sh

# The archives built twice, from two clean clones of the last commit in
# different folders (only what is shipped, with the Windows libraries of
# build/windows/deps), must be the same bytes.
test-reproducible: windows-deps
	@JOBS=$(JOBS) bash tools/release/check_reproducible.sh

# The demo needs the plug-in and devhost only, not the benchmarks.
demo:
	@bash tools/setup.sh native
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target VXE_Bevel_Emboss devhost devhost_plugin
	./build/release/devhost/devhost about
	./build/release/devhost/devhost info
	./build/release/devhost/devhost demo out

bench: release-build
	./build/release/bench/bevel_bench
	./build/release/bench/png_bench
	@$(MAKE) --no-print-directory bench-serve

# The page's redraw times, measured in headless Chromium.
bench-serve: release-build page-build
	/usr/bin/python3 bench/serve_bench.py build/release build/page/bevel.html

# The same benchmarks on the 32-bit build, the shipped DLL's arithmetic.
bench-m32: setup
	cmake --preset m32-release >/dev/null
	cmake --build --preset m32-release -j $(JOBS)
	./build/m32-release/bench/bevel_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
