# The stock limit of the tap game raised to 25 by a review (a return from the store page after
# more than 10 s away), then to 30 by a share, which the review button covered until then.
include(${CMAKE_CURRENT_LIST_DIR}/returning_player.cmake)
prepare_player()
play_script(${CMAKE_CURRENT_LIST_DIR}/limit_review.txt review)
expect_in_order("${review}" "scene Controller.charge" "open-url /side/ternoka/solvane/sc.php" "system suspend"
                "system resume" "alert shown \"☆上限UP☆\" \"アイテムの上限が増えました\"")
expect_field(playerInfo.txt potionLimit 25)
expect_field(playerInfo.txt review 1)
expect_field(playerInfo.txt twitter 0)

play_script(${CMAKE_CURRENT_LIST_DIR}/limit_share.txt share)
expect_in_order("${share}" "scene Controller.charge" "alert answered \"☆チャージ上限UP☆\" 1"
                "alert answered \"SNSシェア\" 1 \"Twitter\"" "open-url /intent/tweet"
                "system suspend" "system resume" "alert shown \"☆上限UP☆\" \"アイテムの上限が増えました\"")
expect_field(playerInfo.txt potionLimit 30)
expect_field(playerInfo.txt twitter 1)
expect_field(playerInfo.txt review 1)
