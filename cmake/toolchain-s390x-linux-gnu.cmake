# SPDX-License-Identifier: MIT
set(cross_arch s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
