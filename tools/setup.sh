#!/usr/bin/env bash
# Installs what the builds and tests need from Debian's packages. As root it
# runs apt-get; as anyone else it prints the line to run and fails if
# something is missing.
#
#   tools/setup.sh          everything `make test` needs
#   tools/setup.sh native   only what the native release build needs (`make demo`)
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-format
  libgtest-dev googletest libbenchmark-dev
  libspng-dev libcli11-dev pkg-config
  # devhost's captions: FreeType, and the face built into devhost.
  libfreetype-dev fonts-dejavu-core
  # devhost serve: its HTTP server (Boost.Beast and Boost.Asio, header-only)
  # and JSON.
  libboost-dev nlohmann-json3-dev
)
if [ "${1:-all}" != native ]; then
  packages+=(
    # The 32-bit native build, and its benchmarks (make bench-m32).
    g++-multilib libbenchmark-dev:i386
    # The Windows build: mingw-w64 (posix threads), its zlib, wine to run the
    # tests, dpkg-dev for the libspng source package
    # (tools/build-spng-mingw.sh).
    g++-mingw-w64-i686 binutils-mingw-w64-i686 libz-mingw-w64-dev
    wine wine32:i386 dpkg-dev
    # The fuzz build (clang's libFuzzer and sanitizer runtimes), and
    # valgrind's memcheck over devhost.
    clang libclang-rt-14-dev valgrind python3
    # The system calls of a write, seen by the durability test.
    strace
    # The kernels' choice on emulated processors (with and without AVX2).
    qemu-user
    # devhost serve's browser test: headless Chromium driven by Selenium.
    chromium chromium-driver python3-selenium
    # The page's WebAssembly module (make page): Debian's emscripten, which
    # brings its clang, lld, binaryen and node.
    emscripten
    # The page's shell quoting, tested under node.
    nodejs
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  # Installing takes root. sudo is named only where it is there; su works on
  # any Debian system.
  echo "Missing packages: ${missing[*]}" >&2
  steps="apt-get update && apt-get install -y ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    steps="dpkg --add-architecture i386 && $steps"
  fi
  if command -v sudo >/dev/null; then
    echo "Run first, as root: sudo sh -c '$steps'" >&2
  else
    echo "Run first, as root: su -c '$steps'" >&2
  fi
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# wine32 is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update
apt-get install -y "${missing[@]}"
