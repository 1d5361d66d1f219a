# The executable's bot skill, recording and replay, from the command line:
# the documented skill-0.7 run dies, continues and restarts and its summary
# says so; its recording replays to the same summary; a bad skill and a
# recording that does not fit are refused with one line and exit status 2.
# -DGAME=<pillarleap> -DWORK=<scratch folder> [-DEMULATOR=<runner;args> when cross-built]
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run out_var)
  execute_process(COMMAND ${EMULATOR} ${GAME} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(${out_var}_out "${out}" PARENT_SCOPE)
  set(${out_var}_err "${err}" PARENT_SCOPE)
  set(${out_var}_rc "${rc}" PARENT_SCOPE)
endfunction()

function(expect_refused label expected_text)
  run(r ${ARGN})
  if(NOT r_rc EQUAL 2)
    message(FATAL_ERROR "${label}: exit status ${r_rc}, not 2: ${r_err}")
  endif()
  string(FIND "${r_err}" "${expected_text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${label}: expected \"${expected_text}\" in: ${r_err}")
  endif()
  message(STATUS "${label}: refused: ${r_err}")
endfunction()

# The documented run, recorded.
run(bot --headless --autoplay --bot-skill 0.7 --seconds 600 --seed 1 --record ${WORK}/run.txt)
if(NOT bot_rc EQUAL 0)
  message(FATAL_ERROR "the skill-0.7 run failed (${bot_rc}): ${bot_err}")
endif()
foreach(count deaths continuesUsed restarts)
  if(NOT bot_out MATCHES "\"${count}\": [1-9]")
    message(FATAL_ERROR "the skill-0.7 run has no ${count}: ${bot_out}")
  endif()
endforeach()
if(NOT bot_out MATCHES "\"runs\": [1-9][0-9]*, \"runSecondsMedian\": [0-9]+\\.[0-9]+, \"runSecondsMax\": [0-9]+\\.[0-9]+")
  message(FATAL_ERROR "the summary has no run lengths: ${bot_out}")
endif()

# Played again, headless: the same line but for the wall time.
run(again --headless --replay ${WORK}/run.txt)
if(NOT again_rc EQUAL 0)
  message(FATAL_ERROR "the replay failed (${again_rc}): ${again_err}")
endif()
string(REGEX REPLACE ", \"wallSeconds\": [0-9.]+" "" bot_line "${bot_out}")
string(REGEX REPLACE ", \"wallSeconds\": [0-9.]+" "" again_line "${again_out}")
if(NOT bot_line STREQUAL again_line)
  message(FATAL_ERROR "the replay differs:\n recorded: ${bot_line}\n replayed: ${again_line}")
endif()
message(STATUS "recorded and replayed: ${again_line}")

# Refused skills.
foreach(skill 1.5 -0.1 abc 0.5x nan)
  expect_refused("--bot-skill ${skill}" "--bot-skill wants a number from 0 to 1" --headless --autoplay --bot-skill ${skill})
endforeach()
expect_refused("a skill without the bot" "give --autoplay too" --headless --bot-skill 0.5)

# Refused replays.
file(READ ${WORK}/run.txt good)
string(REGEX REPLACE "data fnv1a64:[0-9a-f]+" "data fnv1a64:0000000000000000" other_data "${good}")
file(WRITE ${WORK}/other-data.txt "${other_data}")
expect_refused("other data" "recorded on data version fnv1a64:0000000000000000" --headless --replay ${WORK}/other-data.txt)
string(REPLACE "press Jump" "press Fire" other_button "${good}")
file(WRITE ${WORK}/other-button.txt "${other_button}")
expect_refused("an unknown button" "unknown button \"Fire\"" --headless --replay ${WORK}/other-button.txt)
file(WRITE ${WORK}/not-a-recording.txt "{\"seed\": 1}\n")
expect_refused("not a recording" "not-a-recording.txt: line 1:" --headless --replay ${WORK}/not-a-recording.txt)
expect_refused("a missing file" "missing.txt: cannot be opened" --headless --replay ${WORK}/missing.txt)
expect_refused("a replay with its own seed" "--seed excludes --replay" --headless --replay ${WORK}/run.txt --seed 2)
