# cmake -DSCDOC=scdoc -DSOURCE=page.1.scd -DOUTPUT=page.1 -P ScdocToMan.cmake
# Writes OUTPUT (roff) and OUTPUT.gz (gzip without name or time, as packages want it).
#
# Trap: scdoc prints a date in the page's footer: the current one unless
# SOURCE_DATE_EPOCH is set. The date of the commit that last changed the source stays
# the same in every checkout of one commit and in a build folder that did not remake
# the page since; without git the caller's SOURCE_DATE_EPOCH (or today) is used.
get_filename_component(source_dir ${SOURCE} DIRECTORY)
execute_process(COMMAND git -C ${source_dir} log -1 --format=%ct -- ${SOURCE}
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_result ERROR_QUIET)
if(git_result EQUAL 0 AND epoch MATCHES "^[0-9]+$")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
# The page as man formats it, with groff's warnings on: any warning fails the build.
find_program(MAN man)
if(MAN)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                          ${MAN} --warnings -E UTF-8 -l ${OUTPUT}
                  OUTPUT_QUIET ERROR_VARIABLE warnings RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "man --warnings on ${OUTPUT}:\n${warnings}")
  endif()
endif()
execute_process(COMMAND gzip -9 -n -c ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
