# The executable's headless autoplay run from the zip archive of the data
# prints the same summary as from the folder (wall time aside).
# -DGAME=<pillarleap> -DFOLDER=<data> -DARCHIVE=<zip> [-DEMULATOR=<runner;args> when cross-built]
foreach(source FOLDER ARCHIVE)
  execute_process(COMMAND ${EMULATOR} ${GAME} --headless --autoplay --seconds 120 --seed 7 --data ${${source}}
                  OUTPUT_VARIABLE out_${source} ERROR_VARIABLE err_${source} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "autoplay from ${${source}} failed (${rc}): ${err_${source}}")
  endif()
  string(REGEX REPLACE ", \"wallSeconds\": [0-9.]+" "" out_${source} "${out_${source}}")
endforeach()
if(NOT out_FOLDER STREQUAL out_ARCHIVE)
  message(FATAL_ERROR "the runs differ:\n folder:  ${out_FOLDER}\n archive: ${out_ARCHIVE}")
endif()
if(NOT out_ARCHIVE MATCHES "\"landings\": [1-9]")
  message(FATAL_ERROR "the bot landed nowhere: ${out_ARCHIVE}")
endif()
message(STATUS "same run from both: ${out_ARCHIVE}")
