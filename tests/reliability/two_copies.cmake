# Two copies of the executable on one preference file at the same time: one
# owns the file, the other says in one line that it plays from memory, and
# both play to the end.
# -DGAME=<pillarleap> -DWORK=<scratch folder> [-DEMULATOR=<runner;args> when cross-built]
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefs ${WORK}/same.sqlite3)
# Given as a pipeline, the two start together and run side by side: the
# second for about a second of wall time, the first for a fraction of that
# (its summary waits in the pipe), so that each opens the file while the
# other holds it, whichever is first.
execute_process(
  COMMAND ${EMULATOR} ${GAME} --headless --autoplay --seconds 60 --seed 1 --prefs ${prefs}
  COMMAND ${EMULATOR} ${GAME} --headless --autoplay --seconds 1800 --seed 2 --prefs ${prefs}
  RESULTS_VARIABLE rcs OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rcs STREQUAL "0;0")
  message(FATAL_ERROR "exit statuses ${rcs}, not 0;0: ${err}")
endif()
string(REGEX MATCHALL "is in use by another running copy of the game" told "${err}")
list(LENGTH told times)
if(NOT times EQUAL 1)
  message(FATAL_ERROR "the second copy was told ${times} times, not once: ${err}")
endif()
message(STATUS "two copies, one store: ${err}")
