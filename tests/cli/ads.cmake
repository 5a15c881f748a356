# The ads through the whole binary, against the embedded server reading a copy of its content
# (the "server_content" setting) whose ad settings and orders each run changes: the interstitial
# on entry to the reader when the settings ask for it; at home the web-view banner (its link
# opens the store page and reloads it in place) and the rewarded video, paying one candy when
# watched to the end and nothing when closed early; the banner network's panel in the tap game;
# and the four house ads, each ordered by the registration's answer. The screenshots stay in
# WORK/shots.
include(${CMAKE_CURRENT_LIST_DIR}/returning_player.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/shots)

# Plays SCRIPT over fresh directories (a returning player's record when RECORD is given) with the
# content copy changed by ADS (JSON merged into ads.json) and ORDER (the registration's ad
# order, none when empty); the trace goes to OUT_VAR.
function(play_ads name script ads order out_var)
  cmake_parse_arguments(PARSE_ARGV 5 arg "" "RECORD" "")
  set(run ${WORK}/${name})
  file(MAKE_DIRECTORY ${run}/docs ${run}/tmp)
  file(COPY ${CONTENT}/ DESTINATION ${run}/content)
  file(READ ${run}/content/ads.json settings)
  string(JSON count LENGTH "${ads}" ads)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON entry GET "${ads}" ads ${i})
      string(JSON length LENGTH "${settings}" ads)
      string(JSON settings SET "${settings}" ads ${length} "${entry}")
    endforeach()
  endif()
  string(JSON wall ERROR_VARIABLE none GET "${ads}" hidden_wall)
  if(NOT none)
    if(wall)
      string(JSON settings SET "${settings}" hidden_wall true)
    else()
      string(JSON settings SET "${settings}" hidden_wall false)
    endif()
  endif()
  file(WRITE ${run}/content/ads.json "${settings}")
  if(NOT order STREQUAL "")
    file(WRITE ${run}/content/ads_orders.json "{\"user/register.php\": \"${order}\"}")
  endif()
  if(arg_RECORD)
    file(WRITE ${run}/docs/playerInfo.txt "${arg_RECORD}")
  endif()
  file(WRITE ${run}/settings.json "{\"server_content\": \"${run}/content\"}")
  file(READ ${script} text)
  string(REPLACE "SHOTS" "${WORK}/shots" text "${text}")
  file(WRITE ${run}/script.txt "${text}")
  execute_process(
    COMMAND ${SOLVANE} --headless --settings ${run}/settings.json --script ${run}/script.txt --documents ${run}/docs
            --temporary ${run}/tmp --seed 11 --clock ${CLOCK} --trace
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(WRITE ${run}/trace.txt "${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "solvane exited ${rc} playing ${name}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_shots)
  foreach(shot IN LISTS ARGN)
    if(NOT EXISTS ${WORK}/shots/${shot}.png)
      message(FATAL_ERROR "no screenshot ${shot}.png")
    endif()
  endforeach()
endfunction()

set(none [[{"ads": []}]])
set(chartboost_interstitial [[{"hidden_wall": true, "ads": [{"type": "interstitial", "service": "chartboost"}]}]])
play_ads(entry ${CMAKE_CURRENT_LIST_DIR}/ads_entry.txt "${chartboost_interstitial}" "" out)
expect_in_order("${out}" "scene Controller.screen" "ads interstitial")
expect_shots(interstitial interstitial_closed)

play_ads(home ${CMAKE_CURRENT_LIST_DIR}/ads_home.txt "${none}" "" out RECORD
         [=[{"first_name":"花子","last_name":"山田","prologue":1,"tutorial":8,"storyPhase":3,"shortStory":2,
"love_point":25,"strength":1200,"ticket":0,"sub_ticket":0,"ticket_date":20261225,"potion":20,"potionLimit":20,
"recoveryTime":1798160000,"review":0,"twitter":0}]=])
expect_in_order("${out}" "scene Controller.play" "webview load footer /side/ternoka/solvane/ads/pages/banner.html"
                "webview navigate footer /side/ternoka/solvane/store.php link" "analytics ads-action {\"type\":\"footer\",\"url\":\"store.php\"}"
                "open-url /side/ternoka/solvane/store.php" "webview load footer" "ads video rewardedVideo" "ads video rewardedVideo"
                "alert shown \"☆動画視聴完了☆\"" "scene Controller.charge" "ads panel charge_footer")
string(REGEX MATCHALL "☆動画視聴完了☆\" \"" paid "${out}")
list(LENGTH paid times)
if(NOT times EQUAL 1)
  message(FATAL_ERROR "the videos paid ${times} times, not once:\n${out}")
endif()
# One candy, for the video watched to the end (the record checks read WORK/docs).
set(all ${WORK})
set(WORK ${all}/home)
expect_field(playerInfo.txt sub_ticket 1)
set(WORK ${all})
expect_shots(webview_banner banner)

play_ads(wall ${CMAKE_CURRENT_LIST_DIR}/ads_wall.txt "${none}" wall out)
expect_in_order("${out}" "scene Controller.screen" "ads house showed wall" "webview navigate vomel-wall" "ads house closed wall")
play_ads(affiliate ${CMAKE_CURRENT_LIST_DIR}/ads_affiliate.txt "${none}" affiliate out)
expect_in_order("${out}" "ads house showed affiliate" "ads house closed affiliate")
play_ads(pomkari ${CMAKE_CURRENT_LIST_DIR}/ads_pomkari.txt "${none}" pomkari out)
expect_in_order("${out}" "ads house showed pomkari" "webview navigate vomel-pomkari" "open-url /side/ternoka/solvane/store.php")
set(house_interstitial [[{"hidden_wall": true, "ads": [{"type": "interstitial", "service": "vomel", "url": "{base}ads/pages/interstitial.html"}]}]])
play_ads(house_interstitial ${CMAKE_CURRENT_LIST_DIR}/ads_house_interstitial.txt "${house_interstitial}" "" out)
expect_in_order("${out}" "scene Controller.screen" "ads house showed interstitial" "sound play push" "ads house closed interstitial")
expect_shots(wall_settled wall_sliding affiliate pomkari house_interstitial)
