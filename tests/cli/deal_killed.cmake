# The game killed between writing a consumption's journal and hearing the answer: the next start
# settles the deal with the server (it was never used, so it is made void and the journal goes),
# the rose is not lost, and a new deal spends it for a full field.
include(${CMAKE_CURRENT_LIST_DIR}/returning_player.cmake)
prepare_player()
play_script(${CMAKE_CURRENT_LIST_DIR}/deal_killed_1.txt first RC_VAR rc)
if(rc EQUAL 0 OR NOT first MATCHES "item/get_item.php 200")
  message(FATAL_ERROR "the first run was not killed after asking for its deal (${rc}):\n${first}")
endif()
if(first MATCHES "consume_unmanaged")
  message(FATAL_ERROR "the consumption was answered before the kill:\n${first}")
endif()
deal_journals(journals)
list(LENGTH journals count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one deal journal after the kill, found: ${journals}")
endif()
file(READ ${journals} journal)
string(JSON token GET "${journal}" deal_token)

play_script(${CMAKE_CURRENT_LIST_DIR}/deal_killed_2.txt second)
expect_in_order("${second}" "deal/restore.php 200" "scene Controller.charge" "item/get_item.php 200"
                "item/consume_unmanaged.php 200" "チャージ回復の薔薇を使いました" "回復しました")
if(EXISTS ${journals})
  message(FATAL_ERROR "the journal of deal ${token} was not settled")
endif()
expect_rose_spent()
