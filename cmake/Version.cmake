# SPDX-License-Identifier: GPL-3.0-or-later
# The project's version as a C++ constant: link tk86_version and include "tk86_version.h".
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/tk86_version.h @ONLY)
add_library(tk86_version INTERFACE)
target_include_directories(tk86_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
