# Fails if the program headers of LIBRARY include a PT_TLS segment.
execute_process(COMMAND ${READELF} -lW ${LIBRARY}
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT headers MATCHES "LOAD")
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
if(headers MATCHES "\n *TLS ")
  message(FATAL_ERROR "${LIBRARY} has a PT_TLS segment:\n${headers}")
endif()
message(STATUS "no PT_TLS segment in ${LIBRARY}")
