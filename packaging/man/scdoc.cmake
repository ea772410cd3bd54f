# Turns one scdoc source into a roff manual page:
#   cmake -DSCDOC=scdoc -DSOURCE=page.1.scd -DOUTPUT=page.1 -P scdoc.cmake
# scdoc reads standard input and writes standard output; a page it rejects
# leaves no output behind, so that the next build tries again.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "scdoc failed on ${SOURCE}: ${errors}")
endif()
