# SPDX-License-Identifier: MIT
set(cross_arch aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
