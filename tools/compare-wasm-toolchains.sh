#!/usr/bin/env bash
# Measures the two WebAssembly toolchains Debian packages on the render path
# (the README's page section gives the figures): the plug-in's sources and
# devhost's core, compiled with emscripten and with clang's wasm32-wasi
# target (wasi-libc, libc++ for wasm32, lld), each plain and with the SSE2
# forms in 128-bit WebAssembly SIMD; each renders the 1920 x 1080 benchmark
# layer through devhost's session 15 times under Node, and prints the
# module's size and the median render.
#
# Debian's libc++ for wasm32-wasi has no threads and its libc++abi no C++
# exceptions, which devhost's core uses (a lock around its books, and a
# failed allocation turned into a message): for this measurement alone, a
# forced-in header makes the lock do nothing and compiles the catches away.
# The SSE2 intrinsics for the wasi build are emscripten's.
#
# Usage: tools/compare-wasm-toolchains.sh [work folder]   (default build/wasm-compare)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$root/build/wasm-compare}
mkdir -p "$work/sysroot/lib"
work=$(cd "$work" && pwd)
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
for tool in em++ clang++-14 wasm-ld node; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: apt-get install emscripten wasi-libc libc++-14-dev-wasm32 libclang-rt-14-dev-wasm32 lld-14" >&2
    exit 1
  fi
done

cat >"$work/render_driver.cpp" <<'CPP'
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/silhouette.h"
#include "devhost/core/dev_host.h"
#include "host/plugin_main.h"

int main() {
  devhost::FillFreshHandleMemory(false);
  devhost::Session session(PluginMain);
  if (session.GlobalSetup() != 0 || session.ParamsSetup() != 0) {
    std::puts("setup failed");
    return 1;
  }
  devhost::RenderRequest request;
  request.input = bench::Silhouette(1920, 1080);
  request.values = devhost::DefaultValuesOf(session.DeclaredParams());
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const devhost::RenderResult result = session.Render(request);
    const auto end = std::chrono::steady_clock::now();
    if (result.error != 0) {
      std::puts("render failed");
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("render median %.1f ms\n", times[times.size() / 2]);
  return 0;
}
CPP
cat >"$work/wasi_shim.h" <<'CPP'
#pragma once
#include <mutex>
namespace std {
struct mutex {
  void lock() {}
  void unlock() {}
};
template <class M> struct lock_guard {
  explicit lock_guard(M&) {}
};
template <class M> struct unique_lock {
  explicit unique_lock(M&) {}
  void lock() {}
  void unlock() {}
};
}  // namespace std
#define try if (true)
#define catch(...) else if (false)
CPP
cat >"$work/run_wasi.js" <<'JS'
const {WASI} = require('wasi');
const wasi = new WASI({version: 'preview1', args: ['render'], env: {}});
WebAssembly.instantiate(require('fs').readFileSync(process.argv[2]),
                        {wasi_snapshot_preview1: wasi.wasiImport})
    .then(({instance}) => wasi.start(instance));
JS
ln -sfn /usr/include/wasm32-wasi "$work/sysroot/include"
ln -sfn /usr/lib/wasm32-wasi "$work/sysroot/lib/wasm32-wasi"
# devhost's image refuses a negative size by throwing: a trap instead.
sed 's/throw std::invalid_argument([^;]*;/__builtin_trap();/' \
  "$root/devhost/core/image.cpp" >"$work/image_wasi.cpp"

common=(-std=c++20 -O3 -DNDEBUG -ffp-contract=off -I"$root")
plugin=("$root"/host/{plugin_main,plugin_strings,global_commands,params_setup,frame_setup}.cpp
        "$root"/render/*.cpp "$root"/blur/*.cpp "$root"/shade/*.cpp
        "$root"/devhost/core/{registration_properties,services,session}.cpp
        "$root/bench/silhouette.cpp" "$work/render_driver.cpp")
for form in plain simd; do
  simd=()
  [ "$form" = simd ] && simd=(-msimd128 -msse2)
  # Run from one file (emscripten 3.1.6's loader cannot find a .wasm beside
  # it under Node 20), and built again beside its .wasm for the size.
  em++ "${common[@]}" "${simd[@]}" -fwasm-exceptions "${plugin[@]}" \
    "$root/devhost/core/image.cpp" -o "$work/emscripten-$form.js" \
    -sENVIRONMENT=node -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 \
    -sMAXIMUM_MEMORY=4GB
  em++ "${common[@]}" "${simd[@]}" -fwasm-exceptions "${plugin[@]}" \
    "$root/devhost/core/image.cpp" -o "$work/emscripten-$form-size.js" \
    -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB
  [ "$form" = simd ] && simd=(-msimd128 -D__SSE__ -D__SSE2__
                              -isystem /usr/share/emscripten/system/include/compat)
  clang++-14 --target=wasm32-wasi --sysroot="$work/sysroot" "${common[@]}" \
    "${simd[@]}" -fno-exceptions -include "$work/wasi_shim.h" "${plugin[@]}" \
    "$work/image_wasi.cpp" -fuse-ld=lld -Wl,-z,stack-size=1048576 \
    -Wl,--max-memory=4294967296 -o "$work/wasi-$form.wasm"
  if command -v wasm-opt >/dev/null; then
    wasm-opt --enable-simd --enable-bulk-memory --enable-sign-ext \
      --enable-nontrapping-float-to-int --strip-debug \
      "$work/wasi-$form.wasm" -o "$work/wasi-$form.wasm"
  fi
done
for form in plain simd; do
  printf 'emscripten %-5s %7d bytes  %s\n' "$form" \
    "$(stat -c %s "$work/emscripten-$form-size.wasm")" \
    "$(node "$work/emscripten-$form.js")"
  printf 'wasi       %-5s %7d bytes  %s\n' "$form" \
    "$(stat -c %s "$work/wasi-$form.wasm")" \
    "$(node --no-warnings "$work/run_wasi.js" "$work/wasi-$form.wasm")"
done
