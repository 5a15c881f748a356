# A short random session over fresh directories: every action checked, and the reader reached.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/docs ${WORK}/tmp)
execute_process(
  COMMAND ${SOLVANE} --headless --monkey ${ACTIONS} --seed ${SEED} --documents ${WORK}/docs --temporary ${WORK}/tmp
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
