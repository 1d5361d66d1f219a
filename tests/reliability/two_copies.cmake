# Two copies of the executable on one preference file at the same time: one
# owns the file, the other says in one line that it plays from memory, and
# both play to the end.
# -DGAME=<pillarleap> -DWORK=<scratch folder> [-DEMULATOR=<runner;args> when cross-built]
#
# Given as a pipeline, the two start together and run side by side, each for
# about a second of wall time or more, so that one opens the file while the
# other holds it. On a loaded machine one copy may start only after the
# other has ended: then neither is told, which says nothing about the lock,
# and the pair runs again for longer. Told twice is a fault at once.
# The pipeline joins the first copy's output to the second's input, which it
# never reads: the first writes its result line to /dev/null instead, or a
# second copy ending sooner would kill it with SIGPIPE when it prints.
foreach(seconds 1800 7200 28800)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  set(prefs ${WORK}/same.sqlite3)
  execute_process(
    COMMAND sh -c "exec \"$@\" >/dev/null" sh ${EMULATOR} ${GAME} --headless --autoplay --seconds ${seconds} --seed 1 --prefs ${prefs}
    COMMAND ${EMULATOR} ${GAME} --headless --autoplay --seconds ${seconds} --seed 2 --prefs ${prefs}
    RESULTS_VARIABLE rcs OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rcs STREQUAL "0;0")
    message(FATAL_ERROR "exit statuses ${rcs}, not 0;0: ${err}")
  endif()
  string(REGEX MATCHALL "is in use by another running copy of the game" told "${err}")
  list(LENGTH told times)
  if(times EQUAL 1)
    message(STATUS "two copies, one store (${seconds} simulated s each): ${err}")
    return()
  endif()
  if(NOT times EQUAL 0)
    message(FATAL_ERROR "the second copy was told ${times} times, not once: ${err}")
  endif()
  message(STATUS "the two copies of ${seconds} simulated s did not overlap; again, longer")
endforeach()
message(FATAL_ERROR "the two copies never ran at the same time, even at ${seconds} simulated s each: ${err}")
