# Quick start: `make demo` and `make test`. Both install what is missing first.
# Every build that runs tests; tsan runs the concurrent-render test alone.
TEST_PRESETS := asan m32 tsan windows
JOBS ?= $(shell nproc)

.PHONY: all setup windows-deps test demo bench format clean $(TEST_PRESETS:%=test-%) release

all: test

setup:
	@bash tools/setup.sh

# The Windows build links libspng, cross-built from Debian's source package
# into build/windows/deps and kept there (a finished build is not redone).
windows-deps: setup
	@JOBS=$(JOBS) bash tools/build-spng-mingw.sh

test: setup windows-deps
	@set -e; for p in $(TEST_PRESETS); do \
	  cmake --preset $$p >/dev/null; \
	  cmake --build --preset $$p -j $(JOBS); \
	  ctest --preset $$p -j $(JOBS); \
	done

$(TEST_PRESETS:%=test-%): test-%: setup
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)
	ctest --preset $*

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
	./build/release/bench/png_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
