#!/usr/bin/env bash
# Builds FreeType for 32-bit Windows with the project's mingw-w64 toolchain,
# from Debian's own source package, for the captions devhost.exe draws on
# sheets. Debian packages no FreeType for mingw. Built against Debian's
# zlib for mingw-w64 (libz-mingw-w64-dev, which libspng links too: with its
# own copy of zlib, FreeType's archive would define zlib's functions a
# second time), without bzip2, PNG, HarfBuzz or Brotli (devhost feeds it one
# TrueType face of its own).
#
# Everything stays in the deps folder (default build/windows/deps), beside
# libspng (tools/build-spng-mingw.sh), never in the sources:
#   src/      Debian's source package, unpacked with its patches
#   build-freetype/   the cross build
#   install/  the headers, the static library and its pkg-config file
# A finished build is kept; delete install/.freetype-built to build again.
#
# Needs deb-src entries for apt-get source; tools/build-spng-mingw.sh adds
# one as root when there is none, and runs first.
#
# Usage: tools/build-freetype-mingw.sh [deps folder]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${1:-$root/build/windows/deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
prefix=$deps/install
stamp=$prefix/.freetype-built
triplet=i686-w64-mingw32

if [ ! -f "/usr/$triplet/lib/libz.a" ]; then
  echo "zlib for mingw-w64 is missing: run tools/setup.sh first" >&2
  exit 1
fi
if [ -f "$stamp" ]; then
  echo "FreeType for Windows: $prefix ($(cat "$stamp"), already built)"
  exit 0
fi

for tool in dpkg-source cmake ninja "$triplet-gcc-posix"; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: run tools/setup.sh first" >&2
    exit 1
  fi
done

# Debian's source package, unpacked once.
mkdir -p "$deps/src"
source_dir=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'freetype-*' | head -n 1)
if [ -z "$source_dir" ]; then
  (cd "$deps/src" && apt-get source freetype)
  source_dir=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'freetype-*' | head -n 1)
fi
if [ -z "$source_dir" ] || [ ! -f "$source_dir/CMakeLists.txt" ]; then
  echo "apt-get source freetype gave no source tree in $deps/src" >&2
  exit 1
fi

# A static library, so that devhost.exe links it in (-static) and imports
# nothing but system DLLs. It goes into the same prefix as libspng; its
# own files only.
rm -rf "$deps/build-freetype" "$deps/install-freetype"
cmake -S "$source_dir" -B "$deps/build-freetype" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF \
  -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DZLIB_INCLUDE_DIR="/usr/$triplet/include" \
  -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a" \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DCMAKE_INSTALL_PREFIX="$deps/install-freetype"
cmake --build "$deps/build-freetype" -j "${JOBS:-4}"
cmake --install "$deps/build-freetype" >/dev/null

version=$(basename "$source_dir")
version=${version#freetype-}
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
rm -rf "$prefix/include/freetype2"
cp -r "$deps/install-freetype/include/freetype2" "$prefix/include/"
cp "$deps/install-freetype/lib/libfreetype.a" "$prefix/lib/libfreetype.a"
cat >"$prefix/lib/pkgconfig/freetype2.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: FreeType 2
Description: A free, high-quality, and portable font engine (static, 32-bit Windows)
Version: $version
Requires: zlib
Libs: -L\${libdir} -lfreetype
Cflags: -I\${includedir}/freetype2
PC

echo "freetype $version" >"$stamp"
echo "FreeType for Windows: $prefix"
