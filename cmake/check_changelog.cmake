# SPDX-License-Identifier: MIT
# Fails when the newest versioned entry of CHANGELOG (-DCHANGELOG=...) is not
# VERSION; an "## Unreleased" heading above it is skipped.
include("${CMAKE_CURRENT_LIST_DIR}/changelog.cmake")
read_changelog_top("${CHANGELOG}" top)
if(NOT top_VERSION STREQUAL VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest entry is ${top_VERSION}, the CMake project is ${VERSION}")
endif()
message(STATUS "CHANGELOG.md and the CMake project both say ${VERSION}")
