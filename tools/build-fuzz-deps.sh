#!/usr/bin/env bash
# Builds zlib and libspng for the fuzz preset from Debian's own source
# packages, with the preset's own C flags (clang, the fuzzer's coverage,
# AddressSanitizer and UndefinedBehaviorSanitizer), so that fuzz_png sees
# into the decoder and the sanitizers watch its memory. The system's
# libraries are built without them: linked against those, the fuzzer sees
# nothing past devhost's own calls.
#
# Everything stays in the deps folder (default build/fuzz/deps), never in
# the sources:
#   src/      Debian's source packages, unpacked with their patches
#   build/    the builds
#   install/  zlib.h, zconf.h, spng.h and the two static libraries
# A finished build is kept while the versions and the flags stay the same;
# delete the folder to build again. The fuzz preset points
# BEVEL_FUZZ_DEPS_PREFIX at build/fuzz/deps/install.
#
# Needs deb-src entries for apt-get source (tools/debian-source.sh).
#
# Usage: tools/build-fuzz-deps.sh [deps folder]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${1:-$root/build/fuzz/deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
prefix=$deps/install
stamp=$prefix/.fuzz-deps-built

for tool in dpkg-source cmake ninja make clang python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: run tools/setup.sh first" >&2
    exit 1
  fi
done

# The C flags of the fuzz preset, read from the presets so that they are
# written once.
flags=$(python3 - "$root/CMakePresets.json" <<'EOF'
import json, sys
presets = json.load(open(sys.argv[1]))["configurePresets"]
fuzz = next(p for p in presets if p["name"] == "fuzz")
print(fuzz["cacheVariables"]["CMAKE_C_FLAGS"])
EOF
)

. "$root/tools/debian-source.sh"
ensure_deb_src
zlib_dir=$(unpack_source zlib "$deps/src")
spng_dir=$(unpack_source libspng "$deps/src")
zlib_version=$(basename "$zlib_dir")
spng_version=$(basename "$spng_dir")
wanted="$zlib_version, $spng_version, CFLAGS $flags"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "fuzz deps: $prefix ($zlib_version, $spng_version, already built)"
  exit 0
fi

rm -rf "$deps/build" "$prefix"
mkdir -p "$deps/build" "$prefix/include" "$prefix/lib"

# zlib's own configure and Makefile, on a copy of the tree (they build in
# place): the static library only.
cp -a "$zlib_dir" "$deps/build/zlib"
(
  cd "$deps/build/zlib"
  CC=clang CFLAGS="$flags" ./configure --static --prefix="$prefix" >/dev/null
  make -j "${JOBS:-4}" libz.a >/dev/null
)
cp "$deps/build/zlib/libz.a" "$prefix/lib/"
cp "$zlib_dir/zlib.h" "$deps/build/zlib/zconf.h" "$prefix/include/"

# libspng against that zlib. As in Debian's own build, without libspng's
# hand-tuned SIMD paths. Its CMake files cannot configure the static library
# alone, so both are configured and only the static one is built.
cmake -S "$spng_dir" -B "$deps/build/spng" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="$flags" \
  -DENABLE_OPT=OFF -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF \
  -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" >/dev/null
cmake --build "$deps/build/spng" -j "${JOBS:-4}" --target spng_static >/dev/null
cp "$spng_dir/spng/spng.h" "$prefix/include/"
cp "$deps/build/spng/libspng_static.a" "$prefix/lib/libspng.a"

echo "$wanted" >"$stamp"
echo "fuzz deps: $prefix ($zlib_version, $spng_version)"
