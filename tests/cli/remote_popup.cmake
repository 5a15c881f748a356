# The server's announcement through the whole binary: the embedded server reads its content from
# a copy holding "popup.json" (the "server_content" setting), a first start registers, the next
# one logs in, and the login answer's `remote_popup` shows the popup until its close area is
# tapped. The screenshots stay in WORK/shots.
include(${CMAKE_CURRENT_LIST_DIR}/play_script.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/docs ${WORK}/tmp ${WORK}/shots)
file(COPY ${CONTENT}/ DESTINATION ${WORK}/content)
file(WRITE ${WORK}/content/popup.json [=[[
  {"type": "rect", "width": 640, "height": 1136, "r": 30, "g": 37, "b": 70, "alpha": 102},
  {"type": "rect", "x": 60, "y": 340, "width": 520, "height": 420, "r": 255, "g": 246, "b": 234},
  {"type": "rect", "x": 60, "y": 340, "width": 520, "height": 8, "r": 246, "g": 184, "b": 200},
  {"type": "text", "str": "お知らせ", "x": 256, "y": 380, "size": 32, "r": 30, "g": 37, "b": 70},
  {"type": "image", "normalImage": "{base}assets/reward.png", "x": 95, "y": 450},
  {"type": "text", "str": "冬のおはなしが始まりました", "x": 140, "y": 600, "size": 24, "r": 126, "g": 111, "b": 168},
  {"type": "rect", "x": 200, "y": 670, "width": 240, "height": 56, "r": 232, "g": 87, "b": 110},
  {"type": "text", "str": "とじる", "x": 284, "y": 682, "size": 26, "r": 255, "g": 246, "b": 234},
  {"type": "web", "x": 60, "y": 780, "width": 520, "height": 120, "url": "https://example.org/news/winter"},
  {"type": "rect", "x": 200, "y": 670, "width": 240, "height": 56, "alpha": 0, "releaseAction": "close"}
]]=])
file(WRITE ${WORK}/settings.json "{\"server_content\": \"${WORK}/content\"}")
file(WRITE ${WORK}/docs/playerInfo.txt [[{"prologue":1,"tutorial":8,"first_name":"花子","last_name":"山田"}]])
foreach(run first second)
  if(run STREQUAL first)
    set(script_file ${CMAKE_CURRENT_LIST_DIR}/just_start.txt)
  else()
    set(script_file ${SCRIPT})
  endif()
  file(READ ${script_file} text)
  string(REPLACE "SHOTS" "${WORK}/shots" text "${text}")
  file(WRITE ${WORK}/script.txt "${text}")
  execute_process(
    COMMAND ${SOLVANE} --headless --settings ${WORK}/settings.json --script ${WORK}/script.txt --documents ${WORK}/docs
            --temporary ${WORK}/tmp --seed 5 --trace
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "solvane exited ${rc}: ${err}\n${out}")
  endif()
endforeach()
expect_in_trace("${out}" "popup/show.php 200" "remote_popup shown 11" "remote_popup closed")
foreach(shot popup closed)
  if(NOT EXISTS ${WORK}/shots/${shot}.png)
    message(FATAL_ERROR "no screenshot ${shot}.png:\n${out}")
  endif()
endforeach()
