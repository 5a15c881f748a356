# A rose earned for the walker's video and consumed against the embedded server: the field is
# full again with a rare last icon, and the rose count is the server's answer (none left).
include(${CMAKE_CURRENT_LIST_DIR}/returning_player.cmake)
prepare_player()
play_script(${CMAKE_CURRENT_LIST_DIR}/rose_for_video.txt out)
expect_in_order("${out}" "scene Controller.charge" "alert shown \"ラッキーチャンス\"" "alert answered \"ラッキーチャンス\" 2"
                "alert answered \"ラッキーチャンス\" 1" "ads video rewardedVideo"
                "incentive/share.php 200" "チャージ回復の薔薇をGETしました" "sound play potion"
                "item/get_item.php 200" "item/consume_unmanaged.php 200" "チャージ回復の薔薇を使いました"
                "alert shown \"\" \"回復しました\"")
expect_rose_spent()
