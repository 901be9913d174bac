# The page's WebAssembly module: Debian's emscripten. Its own toolchain file
# does the work; this one adds what every wasm build shares. The vector form
# is chosen by the preset (BEVEL_WASM_SIMD).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
