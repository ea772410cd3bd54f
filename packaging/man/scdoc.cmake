# Turns one scdoc source into a roff manual page:
#   cmake -DSCDOC=scdoc -DSOURCE=page.1.scd -DOUTPUT=page.1 [-DDATE=SECONDS] -P scdoc.cmake
# scdoc reads standard input and writes standard output; a page it rejects
# leaves no output behind, so that the next build tries again. The page is
# dated DATE (seconds since 1970) unless SOURCE_DATE_EPOCH says otherwise.
if(DATE AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${DATE})
endif()
# Not every generator makes the output's folder before the command runs.
get_filename_component(output_folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_folder})
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "scdoc failed on ${SOURCE} (${result}): ${errors}")
endif()
