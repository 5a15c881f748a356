# Registration, the home's review prompt, the tap game's reminder and push messages, end to end
# with the embedded server: the first start registers without an id and keeps the one given,
# which the next start sends.
include(${CMAKE_CURRENT_LIST_DIR}/returning_player.cmake)
prepare_player()
file(READ ${WORK}/docs/playerInfo.txt record)
string(JSON record SET "${record}" storyPhase 4)
string(JSON record SET "${record}" potion 0)
file(WRITE ${WORK}/docs/playerInfo.txt "${record}")

play_script(${CMAKE_CURRENT_LIST_DIR}/push_review.txt review)
expect_in_order("${review}" "notification register none" "http POST /side/ternoka/solvane/notification/init.php 200"
                "open-url /side/ternoka/solvane/sc.php" "system resume" "scene Controller.charge" "scene Controller.play"
                "open-url /side/ternoka/solvane/sc.php" "system resume" "alert shown \"☆上限UP☆\"")
string(FIND "${review}" "☆上限UP☆" raised)
string(FIND "${review}" "scene Controller.charge" charged)
if(raised LESS charged)
  message(FATAL_ERROR "the limit was raised after 5 s away:\n${review}")
endif()
expect_field(playerInfo.txt potionLimit 25)
expect_field(playerInfo.txt review 1)
record_field(info.json id id)
expect_field(info.json recovery ON)

# As a phone: the tap game reminds on leaving.
file(WRITE ${WORK}/phone.json [=[{"device": {"platform_name": "Android"}}]=])
play_script(${CMAKE_CURRENT_LIST_DIR}/push_reminder.txt phone ARGS --settings ${WORK}/phone.json)
expect_in_order("${phone}" "notification register ${id}" "scene Controller.charge" "scene Controller.play"
                "notification set charge " "scene Controller.charge" "notification remove charge"
                "alert shown \"Discount!\" \"今日だけの特別セール！\"" "alert shown \"Button Pressed!\" \"ButtonID:later\""
                "push message \"新しいストーリーが届いたよ\"" "push message \"新しいストーリーが届いたよ\""
                "alert shown \"Solvane Push Message\" \"新しいストーリーが届いたよ\"")
string(FIND "${phone}" "alert shown \"Solvane Push Message\"" first)
string(FIND "${phone}" "alert shown \"Solvane Push Message\"" last REVERSE)
if(NOT first EQUAL last)
  message(FATAL_ERROR "a push with unknown extra data showed an alert:\n${phone}")
endif()
file(READ ${WORK}/docs/reminders.json kept)
if(NOT kept STREQUAL "{}")
  message(FATAL_ERROR "a reminder is left after coming back: ${kept}")
endif()

# What a user timer runs at the reminder's time: the kept text is shown (no session bus here, so
# nowhere) and forgotten; a name no longer kept answers 1.
file(WRITE ${WORK}/docs/reminders.json [=[{"charge": {"time": 1, "text": "満タン", "timer": true}, "roulette": {"time": 2, "text": "r"}}]=])
foreach(want 0 1)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DBUS_SESSION_BUS_ADDRESS --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          ${SOLVANE} --notify charge --documents ${WORK}/docs
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL want)
    message(FATAL_ERROR "--notify charge exited ${rc}, expected ${want}")
  endif()
endforeach()
file(READ ${WORK}/docs/reminders.json kept)
string(JSON left LENGTH "${kept}")
string(JSON roulette GET "${kept}" roulette text)
if(NOT left EQUAL 1 OR NOT roulette STREQUAL "r")
  message(FATAL_ERROR "--notify charge should forget charge only: ${kept}")
endif()
