# Writes a C++ source that holds a file's bytes as an array, so that a
# program carries the file in itself (devhost's caption font).
#   cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DSYMBOL=name -DNAMESPACE=ns -P embed_file.cmake
# The array is `const unsigned char SYMBOL[]`, its length `SYMBOL_size`.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
  "// Generated from ${name} by cmake/embed_file.cmake; not to be edited.\n"
  "#include <cstddef>\n\n"
  "namespace ${NAMESPACE} {\n"
  "extern const unsigned char ${SYMBOL}[];\n"
  "extern const size_t ${SYMBOL}_size;\n"
  "const unsigned char ${SYMBOL}[] = {\n${hex}\n};\n"
  "const size_t ${SYMBOL}_size = ${bytes};\n"
  "}  // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
