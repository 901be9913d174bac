#!/usr/bin/env bash
# Builds zlib, libspng and FreeType (the side-by-side row's captions) for the page's WebAssembly module (the wasm
# presets) from Debian's own source packages with Debian's emscripten, so
# that the module reads and writes PNG files with the same code and the
# same versions as the native devhost.
#
# Everything stays in the deps folder (default build/wasm-deps, shared by the wasm presets), never in
# the sources:
#   src/      Debian's source packages, unpacked with their patches
#   build/    the builds
#   install/  zlib.h, zconf.h, spng.h, FreeType's headers and the three
#             static libraries
# A finished build is kept while the versions and the flags stay the same;
# delete the folder to build again. The wasm presets point
# BEVEL_WASM_DEPS_PREFIX at build/wasm-deps/install.
#
# Needs deb-src entries for apt-get source (tools/debian-source.sh).
#
# Usage: tools/build-wasm-deps.sh [deps folder]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${1:-$root/build/wasm-deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
prefix=$deps/install
stamp=$prefix/.wasm-deps-built

for tool in dpkg-source cmake ninja emcc emar; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: run tools/setup.sh first" >&2
    exit 1
  fi
done
# Debian's emscripten runs its optimiser with the node on the PATH, which
# finds Debian's JavaScript modules only through NODE_PATH when it is not
# Debian's own node.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# The same arithmetic rules as the rest of the build; the libraries are
# plain scalar code (libspng's hand-tuned SIMD paths are off, as in Debian's
# build).
flags="-O2 -ffp-contract=off -fno-fast-math"

. "$root/tools/debian-source.sh"
ensure_deb_src
zlib_dir=$(unpack_source zlib "$deps/src")
spng_dir=$(unpack_source libspng "$deps/src")
freetype_dir=$(unpack_source freetype "$deps/src")
zlib_version=$(basename "$zlib_dir")
spng_version=$(basename "$spng_dir")
freetype_version=$(basename "$freetype_dir")
emcc_version=$(emcc --version | head -n 1)
wanted="$zlib_version, $spng_version, $freetype_version, $emcc_version, CFLAGS $flags"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "wasm deps: $prefix ($zlib_version, $spng_version, already built)"
  exit 0
fi

rm -rf "$deps/build" "$prefix"
mkdir -p "$deps/build/zlib" "$prefix/include" "$prefix/lib"

# zlib: its library sources compiled one by one (its configure probes for
# shared libraries, which a WebAssembly module has none of).
zlib_sources=(adler32 compress crc32 deflate gzclose gzlib gzread gzwrite
              infback inffast inflate inftrees trees uncompr zutil)
cp "$zlib_dir/zconf.h" "$deps/build/zlib/zconf.h"
objects=()
for name in "${zlib_sources[@]}"; do
  emcc $flags -DHAVE_UNISTD_H -I"$deps/build/zlib" -I"$zlib_dir" \
    -c "$zlib_dir/$name.c" -o "$deps/build/zlib/$name.o"
  objects+=("$deps/build/zlib/$name.o")
done
emar rcs "$prefix/lib/libz.a" "${objects[@]}"
cp "$zlib_dir/zlib.h" "$deps/build/zlib/zconf.h" "$prefix/include/"

# libspng against that zlib, its one source file, without its SIMD paths.
emcc $flags -DSPNG_STATIC -DSPNG_DISABLE_OPT -I"$prefix/include" \
  -c "$spng_dir/spng/spng.c" -o "$deps/build/spng.o"
emar rcs "$prefix/lib/libspng.a" "$deps/build/spng.o"
cp "$spng_dir/spng/spng.h" "$prefix/include/"

# FreeType with its own CMake files, against that zlib, as the Windows build
# takes it (tools/build-freetype-mingw.sh): no bzip2, PNG, HarfBuzz or
# Brotli.
emcmake cmake -S "$freetype_dir" -B "$deps/build/freetype" -G Ninja \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$flags" \
  -DBUILD_SHARED_LIBS=OFF \
  -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
  -DCMAKE_INSTALL_PREFIX="$deps/build/freetype-install" >/dev/null
cmake --build "$deps/build/freetype" -j "${JOBS:-4}" >/dev/null
cmake --install "$deps/build/freetype" >/dev/null
cp -r "$deps/build/freetype-install/include/freetype2" "$prefix/include/"
cp "$deps/build/freetype-install/lib/libfreetype.a" "$prefix/lib/"

echo "$wanted" >"$stamp"
echo "wasm deps: $prefix ($zlib_version, $spng_version, $freetype_version)"
