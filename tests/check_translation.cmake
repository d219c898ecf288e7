# SPDX-License-Identifier: GPL-3.0-or-later
# Fails unless the translation TS is complete for the texts in SOURCES: a copy
# is brought up to date with lupdate, and lrelease must call every text
# finished and leave none untranslated.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS} NAME)
configure_file(${TS} ${WORK}/${name} COPYONLY)
file(GLOB sources ${SOURCES}/*.cpp ${SOURCES}/*.h)
execute_process(COMMAND ${LUPDATE} -no-obsolete -locations none ${sources} -ts ${WORK}/${name}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed: ${out}${err}")
endif()
execute_process(COMMAND ${LRELEASE} ${WORK}/${name} -qm ${WORK}/out.qm
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status EQUAL 0 OR NOT out MATCHES " 0 unfinished" OR out MATCHES "untranslated")
  message(FATAL_ERROR "${name} is not complete")
endif()
