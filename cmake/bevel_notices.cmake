# What the shipped binaries link, for the release's third-party notices
# (tools/release/notices.py checks that each has one). The link maps show
# the archives and shared libraries; what a target compiles in (a
# header-only library, data built into the binary) is recorded where the
# target takes it:
#
#   bevel_compiles_in(TARGET KEY)
#
# with KEY a row of tools/release/notices.tsv. bevel_write_compiled_in(),
# at the end of the top-level CMakeLists, writes the records to
# compiled_in_libraries.txt in the build folder.
function(bevel_compiles_in target key)
  set_property(GLOBAL APPEND PROPERTY BEVEL_COMPILED_IN "${key} ${target}")
endfunction()

# bevel_link_map(TARGET): the linker writes TARGET's link map beside it, as
# FILE.map.
function(bevel_link_map target)
  target_link_options(${target} PRIVATE
    -Wl,-Map=$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.map)
endfunction()

function(bevel_write_compiled_in)
  get_property(records GLOBAL PROPERTY BEVEL_COMPILED_IN)
  list(REMOVE_DUPLICATES records)
  list(SORT records)
  list(JOIN records "\n" text)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/compiled_in_libraries.txt
       CONTENT "${text}\n" @ONLY)
endfunction()
