# The manual page made the way the package makes it (help2man over the game's
# --help, with packaging/pillarleap.h2m) has the sections a player looks for:
# the controls, the files the game keeps and reads, and the exit statuses.
execute_process(COMMAND ${HELP2MAN} --no-info --section=6 --source=Pillarleap --name=game
                        --include=${INCLUDE} --output=${WORK}/pillarleap.6 ${GAME}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed (${status}): ${err}")
endif()
file(READ ${WORK}/pillarleap.6 page)
foreach(section "CONTROLS" "FILES" "\"EXIT STATUS\"" "OPTIONS")
  string(FIND "${page}" ".SH ${section}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page has no ${section} section")
  endif()
endforeach()
foreach(words "prefs.sqlite3" "continue from the last pillar" "quit, from the main menu" "a usage error")
  string(FIND "${page}" "${words}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not say \"${words}\"")
  endif()
endforeach()
