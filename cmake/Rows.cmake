# SPDX-License-Identifier: GPL-3.0-or-later
# Tables in the build files are lists of rows "a|b|c"; tk86_unpack_row(row var_a var_b var_c) sets
# each variable to its field in the caller's scope.
function(tk86_unpack_row row)
    string(REPLACE "|" ";" fields "${row}")
    set(i 0)
    foreach(var ${ARGN})
        list(GET fields ${i} value)
        set(${var} "${value}" PARENT_SCOPE)
        math(EXPR i "${i} + 1")
    endforeach()
endfunction()
