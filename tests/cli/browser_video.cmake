# The browser video through the whole binary and the embedded server: the server's content copy
# routes "rewardedVideo" to a web-view service with its watch page, so the home's video offer
# opens the page in the browser; the page's return link, followed by the script as a browser
# would, pays one candy, and the same link again pays nothing. Then a start by a return link
# whose solt the server never minted: the link waits for the home scene, the server refuses it,
# and the session stays.
include(${CMAKE_CURRENT_LIST_DIR}/returning_player.cmake)
prepare_player()
file(COPY ${CONTENT}/ DESTINATION ${WORK}/content)
file(READ ${WORK}/content/ads.json ads)
string(JSON ads SET "${ads}" ads 0 [=[{"type": "rewardedVideo", "service": "nend", "url": "{base}video/watch.php"}]=])
file(WRITE ${WORK}/content/ads.json "${ads}")
file(WRITE ${WORK}/settings.json "{\"server_content\": \"${WORK}/content\"}")
file(READ ${SCRIPT} text)
string(REPLACE "SHOTS" "${WORK}/shots" text "${text}")
file(WRITE ${WORK}/script.txt "${text}")
function(run_game out_var)
  execute_process(
    COMMAND ${SOLVANE} --headless --settings ${WORK}/settings.json --script ${WORK}/script.txt --documents ${WORK}/docs
            --temporary ${WORK}/tmp --seed 7 --clock ${CLOCK} --trace ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(APPEND ${WORK}/script.trace "${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "solvane exited ${rc}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()
file(REMOVE ${WORK}/script.trace)
run_game(out)
expect_in_order("${out}" "scene Controller.play" "open-url /side/ternoka/solvane/video/watch.php"
                "http GET /side/ternoka/solvane/video/watch.php 200" "system open-link solvane://reward"
                "http POST /side/ternoka/solvane/video/verify.php 200" "browser-video reward"
                "alert shown \"☆動画視聴完了☆\"" "system open-link solvane://reward" "browser-video failed")
string(REGEX MATCHALL "video/verify.php" verifies "${out}")
string(REGEX MATCHALL "☆動画視聴完了☆\" \"" paid "${out}")
list(LENGTH verifies verified)
list(LENGTH paid paid)
if(NOT verified EQUAL 1 OR NOT paid EQUAL 1)
  message(FATAL_ERROR "expected one check by the server and one candy paid, got ${verified} and ${paid}:\n${out}")
endif()
expect_field(playerInfo.txt sub_ticket 4)
if(EXISTS ${WORK}/docs/session_id.txt)
  message(FATAL_ERROR "the paid session is still kept")
endif()

file(WRITE ${WORK}/docs/session_id.txt "abcdefg")
string(SHA256 hash "abcdefg0123456789abcdef0123456789abcdef")
file(WRITE ${WORK}/script.txt "wait 5000\n")
run_game(out "solvane://reward?solt=0123456789abcdef0123456789abcdef&hash=${hash}")
expect_in_order("${out}" "system open-link solvane://reward" "scene Controller.play"
                "http POST /side/ternoka/solvane/video/verify.php 200" "browser-video failed")
file(READ ${WORK}/docs/session_id.txt kept)
if(NOT kept STREQUAL "abcdefg")
  message(FATAL_ERROR "a refused return spent the session: ${kept}")
endif()
