# SPDX-License-Identifier: GPL-3.0-or-later
# The kind of the project's libraries. Development builds (Debug, RelWithDebInfo) make them shared
# libraries, and a program is not linked again when only a library's contents change: a change to
# one source then links that library alone, not the fifty tests and tools that hold it. Release
# builds, and the package (scripts/package), link them statically as before: the programs start
# without loading a dozen libraries of their own, and the package ships nothing but them. The fuzz
# build stays static too: its programs hold a library or two each, and libFuzzer's coverage then
# needs no care across libraries.
#
# Every library of the project is declared without a kind (add_library(name sources...)), so that
# this choice is made here alone; tk86_check_library_kinds() holds the tree to that.
set(tk86_shared_default OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$" AND NOT TK86_FUZZ)
    set(tk86_shared_default ON)
endif()
option(TK86_SHARED_LIBS "Build the project's libraries as shared libraries (development builds)" ${tk86_shared_default})
set(BUILD_SHARED_LIBS ${TK86_SHARED_LIBS})

if(TK86_SHARED_LIBS)
    # A program links a library's exported symbols, which are bound at start-up: a changed body
    # needs no new link. A changed declaration changes a header, which compiles the program's
    # sources again and so links it again.
    set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
    # One folder for all of them: one entry in each program's RUNPATH.
    set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
    # The installed programs would look for libraries the package does not hold (the build tree's
    # RUNPATH is dropped on install): refuse, rather than make a package that cannot start.
    install(CODE "message(FATAL_ERROR \"This tree links its programs against its own shared libraries \
(TK86_SHARED_LIBS): make the package with scripts/package, which builds a static tree.\")")
endif()

# Fails the configuration when a library of the project was declared STATIC in a tree of shared
# libraries: a static library linked into two shared ones would be two copies of its code and data.
function(tk86_check_library_kinds)
    if(NOT TK86_SHARED_LIBS)
        return()
    endif()
    set(dirs ${CMAKE_SOURCE_DIR})
    set(static)
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "STATIC_LIBRARY" AND target MATCHES "^tk86_")
                list(APPEND static ${target})
            endif()
        endforeach()
    endwhile()
    if(static)
        list(JOIN static ", " static)
        message(FATAL_ERROR "Declared STATIC: ${static}. Declare the project's libraries without a kind "
                            "(add_library(name sources...)): cmake/Libraries.cmake makes them shared in "
                            "development builds and static in Release.")
    endif()
endfunction()

# Targets of pure C++ (no Qt): no moc and uic pass over their sources before each of their builds.
function(tk86_without_qt)
    set_target_properties(${ARGN} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()
