# What the economy's whole-binary checks share: a returning player at stage 3 (past the prologue
# and the guidance, 4 candies ready and 3 in reserve, a full field of 20), headless runs of a
# script over one documents directory with the embedded server, and checks of the trace and of
# the records the runs leave. Included by the check scripts; SOLVANE and WORK come from ctest.
set(ENV{TZ} UTC)
set(CLOCK 1798160000)  # 2026-12-25 01:33 UTC: the candies' day below is today

function(prepare_player)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/docs ${WORK}/tmp ${WORK}/shots)
  file(WRITE ${WORK}/docs/playerInfo.txt [=[{"first_name":"花子","last_name":"山田","prologue":1,"tutorial":8,
"storyPhase":3,"shortStory":2,"love_point":25,"strength":1200,"ticket":4,"sub_ticket":3,"ticket_date":20261225,
"potion":20,"potionLimit":20,"recoveryTime":1798160000,"review":0,"twitter":0}]=])
endfunction()

# Plays SCRIPT (SHOTS in it standing for the screenshot folder), with the options after ARGS
# added; the trace goes to OUT_VAR (and beside the script, to read after a failure) and the exit
# code to RC_VAR, which must be 0 unless the caller takes it.
function(play_script script out_var)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "RC_VAR" "ARGS")
  file(READ ${script} text)
  string(REPLACE "SHOTS" "${WORK}/shots" text "${text}")
  get_filename_component(name ${script} NAME)
  file(WRITE ${WORK}/${name} "${text}")
  execute_process(
    COMMAND ${SOLVANE} --headless --script ${WORK}/${name} --documents ${WORK}/docs --temporary ${WORK}/tmp
            --seed 7 --clock ${CLOCK} --trace ${arg_ARGS}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(WRITE ${WORK}/${name}.trace "${out}")
  if(arg_RC_VAR)
    set(${arg_RC_VAR} "${rc}" PARENT_SCOPE)
  elseif(NOT rc EQUAL 0)
    message(FATAL_ERROR "solvane exited ${rc} playing ${name}: ${err}\n${out}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# Each expected line must be in the trace, in the order given.
function(expect_in_order trace)
  set(rest "${trace}")
  foreach(expected IN LISTS ARGN)
    string(FIND "${rest}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the trace lacks ${expected} (or has it out of order):\n${trace}")
    endif()
    string(SUBSTRING "${rest}" ${at} -1 rest)
  endforeach()
endfunction()

# The field KEY of the JSON record in FILE (under the documents) into OUT_VAR.
function(record_field file key out_var)
  file(READ ${WORK}/docs/${file} record)
  string(JSON value ERROR_VARIABLE missing GET "${record}" ${key})
  if(missing)
    message(FATAL_ERROR "${file} lacks ${key}: ${record}")
  endif()
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

function(expect_field file key want)
  record_field(${file} ${key} got)
  if(NOT got STREQUAL want)
    file(READ ${WORK}/docs/${file} record)
    message(FATAL_ERROR "${file} has ${key} = ${got}, expected ${want}: ${record}")
  endif()
endfunction()

# The roses the server counts for the account, as a start's login brings them, into OUT_VAR.
function(server_roses out_var)
  play_script(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/just_start.txt started)
  record_field(userInfo.txt item count)
  set(${out_var} "${count}" PARENT_SCOPE)
endfunction()

# The deal journals (deal/TOKEN.json) the documents hold, into OUT_VAR.
function(deal_journals out_var)
  file(GLOB found ${WORK}/docs/deal/*.json)
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# The field as charge_data.txt keeps it: how many icons, and whether the last one is rare (2 or more).
function(expect_full_field_with_rare_last count)
  file(READ ${WORK}/docs/charge_data.txt field)
  string(JSON icons LENGTH "${field}")
  if(NOT icons EQUAL count)
    message(FATAL_ERROR "the field holds ${icons} icons, expected ${count}: ${field}")
  endif()
  math(EXPR last "${icons} - 1")
  string(JSON rarity GET "${field}" ${last} value rarity)
  if(rarity LESS 2)
    message(FATAL_ERROR "the last icon has rarity ${rarity}, expected 2 or more: ${field}")
  endif()
endfunction()

# After the one rose the account had was consumed: a full field of 20 with a rare last icon, no
# deal journal left, and none counted by the server.
function(expect_rose_spent)
  expect_field(playerInfo.txt potion 20)
  expect_full_field_with_rare_last(20)
  deal_journals(left)
  if(left)
    message(FATAL_ERROR "deal journals left after the consumption: ${left}")
  endif()
  server_roses(roses)
  if(NOT roses EQUAL 0)
    message(FATAL_ERROR "the server counts ${roses} roses after the one earned was consumed")
  endif()
endfunction()
