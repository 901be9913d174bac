# Fails unless every global symbol that the *_avx2 members of LIBRARIES
# define names an AVX2 form (contains "Avx2"), and at least one does. The
# unwinder's reference to the C++ personality routine (DW.ref.*) is data,
# and the 32-bit position-independent code's thunks (__x86.get_pc_thunk.*)
# are two instructions the compiler writes alike into every object.
set(forms 0)
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -A --defined-only ${library}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  string(REPLACE "\n" ";" lines "${symbols}")
  foreach(line IN LISTS lines)
    # library:member: [address] TYPE name
    if(NOT line MATCHES "_avx2[^:]*: *[0-9a-fA-F]* ([A-Za-z]) (.+)$")
      continue()
    endif()
    set(type ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    # Lower case: local to the object. Upper case: global, weak or common.
    if(type MATCHES "^[a-z]$" OR name MATCHES "^DW\\.ref\\."
       OR name MATCHES "^__x86\\.get_pc_thunk\\.")
      continue()
    endif()
    if(name MATCHES "Avx2")
      math(EXPR forms "${forms} + 1")
    else()
      message(FATAL_ERROR "an AVX2 object defines ${name} (${type}):\n${line}")
    endif()
  endforeach()
endforeach()
if(forms EQUAL 0)
  message(FATAL_ERROR "no AVX2 form found in ${LIBRARIES}")
endif()
message(STATUS "${forms} AVX2 forms, no other global symbol")
