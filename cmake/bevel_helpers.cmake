if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/bevel_wine.cmake)
endif()

# GoogleTest is built from source with the flags of the build that uses it,
# so the 32-bit, sanitizer and cross builds all get a matching copy.
macro(bevel_use_googletest)
  if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    # GoogleTest keeps the arithmetic flags but not our warnings-as-errors.
    get_directory_property(_bevel_options COMPILE_OPTIONS)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS
                             "-ffp-contract=off;-fno-fast-math")
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest
                     EXCLUDE_FROM_ALL SYSTEM)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_bevel_options}")
  endif()
endmacro()

# bevel_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One test executable, registered with CTest as one test.
function(bevel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(WIN32)
    # Runs under wine, in the prefix the fixture makes first. A program
    # that wine leaves hanging is stopped rather than waited for.
    set_tests_properties(${name} PROPERTIES
                         FIXTURES_REQUIRED ${BEVEL_WINE_FIXTURE}
                         TIMEOUT 120)
  endif()
endfunction()

# bevel_avx2_sources(a_avx2.cpp ...)
# Compiles the given sources of the current directory, and no others, for
# AVX2 on an x86 target; elsewhere they build their plain fallback.
function(bevel_avx2_sources)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-mavx2")
  endif()
endfunction()
