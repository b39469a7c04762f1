# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack (scripts/package): tk86_<version>_<arch>.deb.
set(TK86_MAINTAINER "TK86 tool maintainers <maintainers@tk86.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tk86)
set(CPACK_PACKAGE_VENDOR "TK86 tool developers")
set(CPACK_PACKAGE_CONTACT "${TK86_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration and diagnostic tool for the TK86 temperature transmitter")
# One paragraph, in lines of control-file width.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "A desktop tool for the TK86 four-channel temperature transmitter module on a"
    "serial (RS-485) line: read the live temperatures, read and write each channel's"
    "sensor type and offset, the station address and the module's line settings,"
    "restart the module, and watch every Modbus-RTU frame in a hex traffic monitor."
    "The window is in Simplified Chinese or English. Includes tk86-cli, which reads,"
    "configures and finds modules from scripts, and tk86-sim, a simulated module on"
    "a pseudo-terminal.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TK86_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps over the installed programs: Qt, libmodbus, and
# QCustomPlot's Qt 6 build (libqcustomplot2.1-qt6) for the logger's chart.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's Chinese captions need a CJK font (without one they show as empty boxes); Qt's own
# translations give its dialogs the chosen language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")

# The package's licence statement (machine-readable) and changelog. A version without a Debian
# revision makes a native package, whose changelog is changelog.gz.
file(STRINGS ${CMAKE_SOURCE_DIR}/assets/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^tk86 \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "assets/changelog starts with \"${changelog_head}\": add an entry for ${PROJECT_VERSION}")
endif()
set(changelog_gz ${CMAKE_BINARY_DIR}/share/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/assets/changelog > ${changelog_gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/changelog
    COMMENT "Compressing the changelog")
add_custom_target(tk86_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${CMAKE_SOURCE_DIR}/assets/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
