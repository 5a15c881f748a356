# The home's candy recovery popup moves candies from the reserve to the ready ones, never above
# five: with 4 ready and 3 in reserve, candy 3 leaves 5 ready and 2 in reserve.
include(${CMAKE_CURRENT_LIST_DIR}/returning_player.cmake)
prepare_player()
play_script(${CMAKE_CURRENT_LIST_DIR}/candy_recovery.txt out)
expect_in_order("${out}" "scene Controller.play" "alert shown \"\" \"キャンディが回復しました\""
                "alert answered \"\" 1" "overlay Controller.profile" "overlay-close Controller.profile")
expect_field(playerInfo.txt ticket 5)
expect_field(playerInfo.txt sub_ticket 2)
