# Quick start: `make demo` and `make test`. Both install what is missing first.
# Every build that runs tests; tsan runs the concurrent-render test alone.
TEST_PRESETS := asan m32 tsan windows
JOBS ?= $(shell nproc)

.PHONY: all setup windows-deps test demo bench bench-m32 format clean $(TEST_PRESETS:%=test-%) release

all: test

setup:
	@bash tools/setup.sh

# The Windows build links libspng, cross-built from Debian's source package
# into build/windows/deps and kept there (a finished build is not redone).
windows-deps: setup
	@JOBS=$(JOBS) bash tools/build-spng-mingw.sh

# A test stopped by its time limit (wine can leave a program hanging before
# it starts) runs once more; a failure is a failure.
test: setup windows-deps
	@set -e; for p in $(TEST_PRESETS); do \
	  cmake --preset $$p >/dev/null; \
	  cmake --build --preset $$p -j $(JOBS); \
	  ctest --preset $$p -j $(JOBS) --repeat after-timeout:2; \
	done

$(TEST_PRESETS:%=test-%): test-%: setup
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)
	ctest --preset $* --repeat after-timeout:2

test-windows: windows-deps

release:
	@bash tools/setup.sh native
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

demo: release
	./build/release/devhost/devhost about
	./build/release/devhost/devhost info
	./build/release/devhost/devhost demo out

bench: release
	./build/release/bench/bevel_bench

# The same benchmarks on the 32-bit build, the shipped DLL's arithmetic.
bench-m32: setup
	cmake --preset m32-release >/dev/null
	cmake --build --preset m32-release -j $(JOBS)
	./build/m32-release/bench/bevel_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
