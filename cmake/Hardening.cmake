# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening for the optimised builds (the package is made from one): the flags
# dpkg-buildflags gives with every hardening feature on (fortified calls, stack protector, stack
# clash protection, format checks, read-only relocations bound at load), and position-independent
# executables. Only the hardening flags are taken: optimisation and debug information stay the build
# type's. Sanitized and fuzz builds keep their own instrumentation, and fortified calls need
# optimisation, so Debug builds go without.
option(TK86_HARDEN "Build optimised builds with Debian's hardening flags" ON)
if(NOT TK86_HARDEN OR TK86_SANITIZE OR TK86_FUZZ OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    return()
endif()

set(hardening_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
set(hardening_link -Wl,-z,relro -Wl,-z,now)
find_program(TK86_DPKG_BUILDFLAGS dpkg-buildflags)
if(TK86_DPKG_BUILDFLAGS)
    set(keep "^(-D_FORTIFY_SOURCE=.*|-fstack-protector.*|-fstack-clash-protection|-fcf-protection.*|-Wformat.*|-Werror=format-security|-Wl,-z,.*)$")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                                ${TK86_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
        endif()
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags INCLUDE REGEX "${keep}")
        set(${kind} ${flags})
    endforeach()
    set(hardening_compile ${CPPFLAGS} ${CXXFLAGS})
    set(hardening_link ${LDFLAGS})
endif()
add_compile_options(${hardening_compile})
add_link_options(${hardening_link})

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
message(STATUS "Hardening: ${hardening_compile} ${hardening_link}, PIE")
