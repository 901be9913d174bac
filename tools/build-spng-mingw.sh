#!/usr/bin/env bash
# Builds libspng for 32-bit Windows with the project's mingw-w64 toolchain,
# from Debian's own source package, against Debian's zlib for mingw-w64
# (libz-mingw-w64-dev). Debian packages no PNG library for mingw.
#
# Everything stays in the deps folder (default build/windows/deps), never in
# the sources:
#   src/      Debian's source package, unpacked with its patches
#   build/    the cross build
#   install/  spng.h, the static library, its pkg-config and CMake files
# A finished build is kept; delete the folder to build again. The windows
# preset points BEVEL_WINDOWS_DEPS_PREFIX at build/windows/deps/install.
#
# Needs deb-src entries for apt-get source: as root, adds a deb-src source
# for the release's main component when there is none
# (tools/debian-source.sh).
#
# Usage: tools/build-spng-mingw.sh [deps folder]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${1:-$root/build/windows/deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
prefix=$deps/install
stamp=$prefix/.libspng-built
triplet=i686-w64-mingw32

if [ -f "$stamp" ]; then
  echo "libspng for Windows: $prefix ($(cat "$stamp"), already built)"
  exit 0
fi

for tool in dpkg-source cmake ninja "$triplet-gcc-posix"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: run tools/setup.sh first" >&2
    exit 1
  fi
done
if [ ! -f "/usr/$triplet/lib/libz.a" ]; then
  echo "zlib for mingw-w64 is missing: run tools/setup.sh first" >&2
  exit 1
fi

. "$root/tools/debian-source.sh"
ensure_deb_src
source_dir=$(unpack_source libspng "$deps/src")
if [ ! -f "$source_dir/CMakeLists.txt" ]; then
  echo "apt-get source libspng gave no CMake project in $source_dir" >&2
  exit 1
fi

# A static library only, so that devhost.exe links it in (-static) and
# imports nothing but system DLLs; zlib likewise from its static archive.
# As in Debian's own build, without libspng's hand-tuned SIMD paths. libspng's
# CMake files cannot configure the static library alone, so both are
# configured and only the static one is built; it is installed by hand as
# libspng.a, under the pkg-config name Debian uses, "spng".
rm -rf "$deps/build"
cmake -S "$source_dir" -B "$deps/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DENABLE_OPT=OFF -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF \
  -DZLIB_INCLUDE_DIR="/usr/$triplet/include" \
  -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a"
cmake --build "$deps/build" -j "${JOBS:-4}" --target spng_static

version=$(basename "$source_dir")
version=${version#libspng-}
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
cp "$source_dir/spng/spng.h" "$prefix/include/"
cp "$deps/build/libspng_static.a" "$prefix/lib/libspng.a"
# SPNG_STATIC: without it spng.h declares the functions as DLL imports.
cat >"$prefix/lib/pkgconfig/spng.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: spng
Description: PNG decoding and encoding library (static, 32-bit Windows)
Version: $version
Requires: zlib
Libs: -L\${libdir} -lspng
Cflags: -I\${includedir} -DSPNG_STATIC
EOF

echo "libspng $version" >"$stamp"
echo "libspng for Windows: $prefix"
