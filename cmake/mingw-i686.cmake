# 32-bit Windows build, cross-compiled with mingw-w64: the library the host
# loads, from the same sources as the native builds.
#
# The posix-threads compiler, because the win32-threads one has neither
# std::mutex nor std::thread (GoogleTest and the thread tests need them).
# SSE2 arithmetic, never x87, so doubles round exactly as on the other builds;
# the top-level CMakeLists adds -ffp-contract=off and -fno-fast-math.
# Everything links with -static: the library and the test programs import
# only from DLLs every Windows system has (KERNEL32 and the C runtime), never
# from the libgcc, libstdc++ or winpthread DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(BEVEL_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${BEVEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BEVEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BEVEL_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${BEVEL_MINGW_TRIPLET}-objdump)

set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Libraries, headers and CMake packages come from the mingw-w64 tree and from
# the Windows libraries this project builds for itself (libspng, made by
# tools/build-spng-mingw.sh under BEVEL_WINDOWS_DEPS_PREFIX); pkg-config looks
# in those two places only. Programs come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BEVEL_MINGW_TRIPLET})
set(_bevel_pkg_config_dirs /usr/${BEVEL_MINGW_TRIPLET}/lib/pkgconfig)
if(BEVEL_WINDOWS_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${BEVEL_WINDOWS_DEPS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${BEVEL_WINDOWS_DEPS_PREFIX})
  list(PREPEND _bevel_pkg_config_dirs ${BEVEL_WINDOWS_DEPS_PREFIX}/lib/pkgconfig)
endif()
list(JOIN _bevel_pkg_config_dirs ":" _bevel_pkg_config_dirs)
set(ENV{PKG_CONFIG_LIBDIR} "${_bevel_pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
# zlib from its static archive too, not through zlib1.dll (FindZLIB).
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
