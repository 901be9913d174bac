# The page's WebAssembly module: Debian's emscripten. Its own toolchain file
# does the work; this one adds what every wasm build shares. The vector form
# is chosen by the preset (BEVEL_WASM_SIMD).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emscripten runs its optimiser with the node on the PATH when it
# links; that node finds Debian's JavaScript modules only through NODE_PATH
# when it is not Debian's own.
find_program(BEVEL_ENV env REQUIRED)
set(CMAKE_CXX_LINKER_LAUNCHER ${BEVEL_ENV} NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${BEVEL_ENV} NODE_PATH=/usr/share/nodejs)
