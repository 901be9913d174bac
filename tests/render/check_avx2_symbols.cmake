# Fails unless every global symbol that the *_avx2 members of LIBRARIES
# define names an AVX2 form (contains "Avx2"), every one that the *_sse2
# members define names an SSE2 form (contains "Sse2"), and at least one of
# each is found. The vector bodies are shared by the widths' files: a symbol
# of a body that one of them defined with external linkage would be defined
# by the other too, and the linker could give an SSE2 caller the copy
# compiled for AVX2. The unwinder's reference to the C++ personality routine
# (DW.ref.*) is data, and the 32-bit position-independent code's thunks
# (__x86.get_pc_thunk.*) are two instructions the compiler writes alike into
# every object.
set(avx2_forms 0)
set(sse2_forms 0)
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -A --defined-only ${library}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    # library:member: [address] TYPE name
    if(NOT line MATCHES "_(avx2|sse2)[^:]*: *[0-9a-fA-F]* ([A-Za-z]) (.+)$")
      continue()
    endif()
    set(width ${CMAKE_MATCH_1})
    set(type ${CMAKE_MATCH_2})
    set(name ${CMAKE_MATCH_3})
    # Lower case: local to the object. Upper case: global, weak or common.
    if(type MATCHES "^[a-z]$" OR name MATCHES "^DW\\.ref\\."
       OR name MATCHES "^__x86\\.get_pc_thunk\\.")
      continue()
    endif()
    if(width STREQUAL "avx2" AND name MATCHES "Avx2")
      math(EXPR avx2_forms "${avx2_forms} + 1")
    elseif(width STREQUAL "sse2" AND name MATCHES "Sse2")
      math(EXPR sse2_forms "${sse2_forms} + 1")
    else()
      message(FATAL_ERROR
        "an ${width} object defines ${name} (${type}):\n${line}")
    endif()
  endforeach()
endforeach()
if(avx2_forms EQUAL 0 OR sse2_forms EQUAL 0)
  message(FATAL_ERROR
    "${avx2_forms} AVX2 and ${sse2_forms} SSE2 forms found in ${LIBRARIES}")
endif()
message(STATUS
  "${avx2_forms} AVX2 and ${sse2_forms} SSE2 forms, no other global symbol")
