# SPDX-License-Identifier: GPL-3.0-or-later
# The linker of the development builds: a change to one source links its library again (and a
# change to a header, every program whose sources include it), and the system's default linker takes
# about three times as long for each as lld or gold do. The debug information stays beside each
# object (split DWARF), so that no link copies it again. Release builds keep the default linker.
if(CMAKE_BUILD_TYPE STREQUAL "Release" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()
if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$" AND NOT TK86_FUZZ)
    add_compile_options(-gsplit-dwarf)
endif()
include(CheckLinkerFlag)
foreach(linker lld gold)
    string(MAKE_C_IDENTIFIER "TK86_LINKER_${linker}" works)
    check_linker_flag(CXX -fuse-ld=${linker} ${works})
    if(${works})
        add_link_options(-fuse-ld=${linker})
        message(STATUS "Linker: ${linker}")
        return()
    endif()
endforeach()
