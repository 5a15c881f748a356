# Runs `solvane --headless` over fresh directories and checks the screenshot and the record.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/docs ${WORK}/tmp)
execute_process(
  COMMAND ${SOLVANE} --headless --seconds 3 --screenshot ${WORK}/start.png --documents ${WORK}/docs
          --temporary ${WORK}/tmp --seed 7 --trace
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "solvane exited ${rc}: ${out} ${err}")
endif()
if(NOT out MATCHES "scene Controller.start")
  message(FATAL_ERROR "trace lacks the start scene: ${out}")
endif()
if(NOT EXISTS ${WORK}/start.png)
  message(FATAL_ERROR "no screenshot")
endif()
file(READ ${WORK}/start.png head LIMIT 24 HEX)
# PNG signature, then the IHDR width (640 = 0x280).
if(NOT head MATCHES "^89504e470d0a1a0a0000000d4948445200000280")
  message(FATAL_ERROR "not a 640-wide PNG: ${head}")
endif()
file(READ ${WORK}/docs/playerInfo.txt record)
foreach(field storyPhase shortStory strength_limit potionLimit charge_diff roulette_diff is_share iab_exp iab_rare
              mission selected level lap first_name last_name)
  string(JSON value ERROR_VARIABLE missing GET "${record}" ${field})
  if(missing)
    message(FATAL_ERROR "playerInfo.txt lacks ${field}: ${record}")
  endif()
endforeach()
