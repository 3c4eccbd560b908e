# Runs a fuzz target over every file of its corpus, once each. An empty or missing corpus is
# a failure too: a replay of nothing would pass whatever the target does.
file(GLOB inputs LIST_DIRECTORIES false "${CORPUS}/*")
list(SORT inputs)
list(LENGTH inputs count)
if(count EQUAL 0)
  message(FATAL_ERROR "no corpus files in ${CORPUS}")
endif()
execute_process(COMMAND ${FUZZER} ${inputs} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed on its corpus (${result})")
endif()
message(STATUS "${count} inputs replayed")
