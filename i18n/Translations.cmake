# SPDX-License-Identifier: GPL-3.0-or-later
# The window's translation catalogues. tk86_en.ts holds every text of the windows (app/) and the texts
# of device/ that they show, with today's Chinese texts as the source texts; lupdate keeps it up to
# date (the target update_translations), lrelease compiles it at build time into the target's
# resources, and the test test_catalogue fails while an entry is unfinished or a text is missing.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

set(TK86_TS_FILES ${CMAKE_SOURCE_DIR}/i18n/tk86_en.ts)
# device/ marks its texts with its own macro, being free of Qt.
set(TK86_LUPDATE_OPTIONS -I ${CMAKE_SOURCE_DIR} -locations none -no-obsolete -tr-function-alias QT_TRANSLATE_NOOP+=TK86_TRANSLATE_NOOP)
set(TK86_LUPDATE_SOURCES ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/device)

function(tk86_add_translations target)
    qt_add_lrelease(${target} TS_FILES ${TK86_TS_FILES} QM_FILES_OUTPUT_VARIABLE qm_files)
    qt_add_resources(${target} tk86_translations PREFIX /i18n BASE ${CMAKE_CURRENT_BINARY_DIR} FILES ${qm_files})
    add_custom_target(update_translations
        COMMAND Qt6::lupdate ${TK86_LUPDATE_OPTIONS} ${TK86_LUPDATE_SOURCES} -ts ${TK86_TS_FILES}
        COMMENT "Updating ${TK86_TS_FILES}"
        VERBATIM)
endfunction()
