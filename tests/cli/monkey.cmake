# A short random session over fresh directories: every action checked, and the reader reached.
# With FAULTS, that share of the embedded server's requests fail on purpose, and the summary
# must count at least one fault of every kind.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/docs ${WORK}/tmp)
set(faults)
if(DEFINED FAULTS)
  set(faults --monkey-faults ${FAULTS})
endif()
execute_process(
  COMMAND ${SOLVANE} --headless --monkey ${ACTIONS} ${faults} --seed ${SEED} --documents ${WORK}/docs --temporary ${WORK}/tmp
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "solvane exited ${rc}: ${err}\n${out}")
endif()
foreach(expected "monkey actions ${ACTIONS}" "monkey invariant failures 0" "Controller.screen")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the summary lacks ${expected}:\n${out}")
  endif()
endforeach()
if(DEFINED FAULTS)
  foreach(kind refused held 500 cut empty)
    if(NOT out MATCHES "monkey faults injected [0-9]+ \\([^)]*${kind} [1-9]")
      message(FATAL_ERROR "no ${kind} fault injected:\n${out}")
    endif()
  endforeach()
endif()
