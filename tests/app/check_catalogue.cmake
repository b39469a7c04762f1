# SPDX-License-Identifier: GPL-3.0-or-later
# The English catalogue is finished and current: lupdate, run over the sources into a copy of it,
# finds no text the catalogue lacks and none it holds in vain, and every entry has its translation.
# Arguments: -DLUPDATE=... -DTS=... -DWORK=... -DOPTIONS=...(;-separated) -DSOURCES=...(;-separated)
file(READ ${TS} original)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"(unfinished|vanished|obsolete)\""
       open_entries "${original}")
if(open_entries)
    string(REPLACE ";" "\n" open_entries "${open_entries}")
    message(FATAL_ERROR "${TS}: entries without their translation:\n${open_entries}")
endif()
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS} NAME)
set(copy ${WORK}/${name})
file(COPY_FILE ${TS} ${copy})
execute_process(COMMAND ${LUPDATE} -silent ${OPTIONS} ${SOURCES} -ts ${copy} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "lupdate failed")
endif()
file(READ ${copy} updated)
if(NOT updated STREQUAL original)
    execute_process(COMMAND diff -u ${TS} ${copy})
    message(FATAL_ERROR "${TS} is not what lupdate makes of the sources (see the difference above); "
                        "run the target update_translations and translate what it adds")
endif()
