# velmora_man_page(<name>.<section>): turns resources/man/<name>.<section>.scd into a
# manual page in the current build folder, <name>.<section> and, for installing,
# <name>.<section>.gz. Without scdoc it warns and makes nothing; VELMORA_MAN_<name> is
# then empty, else the page's path.
function(velmora_man_page page)
  find_program(VELMORA_SCDOC scdoc)
  string(REGEX REPLACE "\\.[0-9]$" "" name ${page})
  if(NOT VELMORA_SCDOC)
    message(WARNING "scdoc not found: the manual page ${page} is not made")
    set(VELMORA_MAN_${name} "" PARENT_SCOPE)
    return()
  endif()
  set(source ${PROJECT_SOURCE_DIR}/resources/man/${page}.scd)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${page})
  add_custom_command(OUTPUT ${out} ${out}.gz
                     COMMAND ${CMAKE_COMMAND} -DSCDOC=${VELMORA_SCDOC} -DSOURCE=${source}
                             -DOUTPUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/ScdocToMan.cmake
                     DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/ScdocToMan.cmake
                     COMMENT "Writing the manual page ${page}"
                     VERBATIM)
  add_custom_target(${name}-man ALL DEPENDS ${out} ${out}.gz)
  set(VELMORA_MAN_${name} ${out} PARENT_SCOPE)
endfunction()
