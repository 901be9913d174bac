# Fails if the link map MAP shows an archive member of the threads runtime
# (libwinpthread) or of emulated thread-local storage (emutls, whose
# __emutls_get_address aborts the process when its allocation fails).
if(NOT EXISTS "${MAP}")
  message(FATAL_ERROR "no link map at ${MAP}")
endif()
file(STRINGS "${MAP}" members REGEX "\\.a\\([^)]*\\)")
if(NOT members)
  message(FATAL_ERROR "${MAP} lists no archive members: not a link map?")
endif()
set(found "")
foreach(line IN LISTS members)
  if(line MATCHES "(libwinpthread[^ ]*\\.a\\([^)]*\\))" OR
     line MATCHES "([^ /]*\\.a\\(emutls[^)]*\\))" OR
     line MATCHES "(__emutls_[A-Za-z_]+)")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES found)
if(found)
  message(FATAL_ERROR "the plug-in links: ${found}")
endif()
list(LENGTH members count)
message(STATUS "${count} archive-member lines, none of a threads runtime")
