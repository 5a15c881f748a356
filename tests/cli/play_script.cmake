# Shared by the scripted checks: plays ${SCRIPT} headless over ${WORK}/docs and ${WORK}/tmp (made
# by the caller), with SHOTS in the script standing for ${WORK}/shots.

# Plays it with the given seed and leaves the trace in `out`.
function(play_script seed)
  file(READ ${SCRIPT} text)
  string(REPLACE "SHOTS" "${WORK}/shots" text "${text}")
  file(WRITE ${WORK}/script.txt "${text}")
  execute_process(
    COMMAND ${SOLVANE} --headless --script ${WORK}/script.txt --documents ${WORK}/docs --temporary ${WORK}/tmp
            --seed ${seed} --trace
    RESULT_VARIABLE rc OUTPUT_VARIABLE trace ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "solvane exited ${rc}: ${err}\n${trace}")
  endif()
  set(out "${trace}" PARENT_SCOPE)
endfunction()

# Fails unless the trace holds every one of the given texts.
function(expect_in_trace trace)
  foreach(expected IN LISTS ARGN)
    string(FIND "${trace}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "trace lacks ${expected}:\n${trace}")
    endif()
  endforeach()
endfunction()
