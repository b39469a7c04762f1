# SPDX-License-Identifier: GPL-3.0-or-later
# Install layout: the AppStream metainfo and the man pages. The programs are installed by app/,
# sim/ and cli/, the desktop entry and the icons by assets/.

set(TK86_APPSTREAM_ID io.github.tk86.tk86)
# Date of the release named by project(VERSION); change both together.
set(TK86_RELEASE_DATE 2026-12-31)

configure_file(${CMAKE_SOURCE_DIR}/assets/${TK86_APPSTREAM_ID}.metainfo.xml
    ${CMAKE_BINARY_DIR}/share/${TK86_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/${TK86_APPSTREAM_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages are made from each program's own --help, so they cannot drift from it. A program whose
# help text lives in one of its libraries names that library too: in a tree of shared libraries the
# program is not linked again when only the library changes.
find_program(HELP2MAN help2man REQUIRED)
set(man_dir ${CMAKE_BINARY_DIR}/share/man)
set(man_pages)
foreach(row "tk86|configure and read the TK86 temperature transmitter|"
            "tk86-sim|simulated TK86 temperature transmitter on a pseudo-terminal|tk86_simcore"
            "tk86-cli|read, configure and find TK86 temperature transmitters from the command line|")
    tk86_unpack_row("${row}" program summary help_library)
    if(NOT TARGET ${program})
        continue()
    endif()
    set(page ${man_dir}/${program}.1)
    # The build has no display, and sanitized builds must not fail on leaks at the early exit.
    add_custom_command(OUTPUT ${page} ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                ${HELP2MAN} --no-info --locale=C.UTF-8 --section=1 --name=${summary}
                --version-string=${PROJECT_VERSION}
                --include=${CMAKE_SOURCE_DIR}/assets/${program}.h2m
                --output=${page} $<TARGET_FILE:${program}>
        COMMAND gzip -9nkf ${page}
        DEPENDS ${program} ${help_library} ${CMAKE_SOURCE_DIR}/assets/${program}.h2m
        COMMENT "Writing the man page of ${program}"
        VERBATIM)
    list(APPEND man_pages ${page}.gz)
endforeach()
if(man_pages)
    add_custom_target(tk86_man ALL DEPENDS ${man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
