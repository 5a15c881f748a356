# Plays first_start.txt headless over fresh directories and checks the trace and the record.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/docs ${WORK}/tmp ${WORK}/shots)
file(READ ${SCRIPT} text)
string(REPLACE "SHOTS" "${WORK}/shots" text "${text}")
file(WRITE ${WORK}/script.txt "${text}")
execute_process(
  COMMAND ${SOLVANE} --headless --script ${WORK}/script.txt --documents ${WORK}/docs --temporary ${WORK}/tmp
          --seed 11 --trace
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "solvane exited ${rc}: ${err}\n${out}")
endif()
foreach(expected "scene Controller.screen" "alert shown \"☆名前変更☆\"" "名前：山田 花子" "alert answered \"☆名前変更☆\" 1"
                 "scene Controller.play" "http GET /side/ternoka/solvane//resource/select_action.php 200")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "trace lacks ${expected}:\n${out}")
  endif()
endforeach()
file(READ ${WORK}/docs/playerInfo.txt record)
foreach(pair "prologue;1" "tutorial;1" "storyPhase;1" "shortStory;2" "first_name;花子" "last_name;山田")
  list(GET pair 0 key)
  list(GET pair 1 want)
  string(JSON got GET "${record}" ${key})
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "playerInfo.txt has ${key} = ${got}, expected ${want}: ${record}")
  endif()
endforeach()
