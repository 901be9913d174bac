# Fails if the plug-in's own code gives Windows anything to run when the
# library is loaded or unloaded: constructors or destructors of statics, TLS
# callbacks or data, a DllMain of its own. (The runtime's entry point, which
# only registers the unwind tables, is not ours.)
#   cmake -DOBJDUMP=... -DFILES="a.obj;b.a;..." -P check_no_load_time_work.cmake
set(found "")
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -h -t ${file}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${file}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *[0-9]+ (\\.ctors|\\.dtors|\\.init_array|\\.fini_array|\\.CRT\\$[A-Z]+|\\.tls)[^ ]* ")
      list(APPEND found "${file}: section ${CMAKE_MATCH_1}")
    elseif(line MATCHES "\\(sec +[1-9][0-9]*\\).* (_DllMain@12|_DllEntryPoint@12)$")
      list(APPEND found "${file}: defines ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "work at load or unload time:\n  ${text}")
endif()
list(LENGTH FILES count)
message(STATUS "${count} files, nothing run at load or unload")
