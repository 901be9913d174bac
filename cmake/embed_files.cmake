# Turns files into one C++ source holding their bytes, so that a program
# carries them in itself and never reads them from disk:
#   cmake -DOUTPUT=out.cpp -DHEADER=devhost/tool/serve/page_files.h
#         -DFILES="a.html;b.js" -P embed_files.cmake
# Each file becomes one entry of kPageFiles: its name (without the folder),
# its media type (from the extension) and its bytes.
cmake_minimum_required(VERSION 3.25)

set(body "// Made by cmake/embed_files.cmake; do not edit.\n")
string(APPEND body "#include \"${HEADER}\"\n\nnamespace devhost {\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  get_filename_component(extension ${file} LAST_EXT)
  if(extension STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(extension STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(extension STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(extension STREQUAL ".svg")
    set(type "image/svg+xml")
  else()
    message(FATAL_ERROR "embed_files: no media type for ${file}")
  endif()
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of a readable length.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char kFile${index}[] = {\n${bytes}0};\n\n")
  string(APPEND table "    {\"${name}\", \"${type}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nconst PageFile kPageFiles[] = {\n${table}};\n")
string(APPEND body "const size_t kPageFileCount = ${index};\n\n}  // namespace devhost\n")

# Written only when it changes, so that nothing rebuilds for nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
  if(previous STREQUAL body)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${body}")
