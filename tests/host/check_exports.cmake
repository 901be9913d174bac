# Fails unless the dynamic symbol table of LIBRARY defines exactly one
# function, main.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(defined "")
foreach(line IN LISTS lines)
  # Version nodes (type A) are not symbols of ours.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
    list(APPEND defined "${CMAKE_MATCH_2}")
  endif()
endforeach()
if(NOT defined STREQUAL "main")
  message(FATAL_ERROR "exported: '${defined}', expected only main")
endif()
message(STATUS "exports: ${defined}")
