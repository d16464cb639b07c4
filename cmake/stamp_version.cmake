# SPDX-License-Identifier: MIT
# Run at every build: cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DVERSION=...
# -DGIT=... -P stamp_version.cmake writes, in BINARY_DIR, version.h for the
# tool and the tests, version.cmake for CPack, the manual page and the
# package's changelog (-DMAINTAINER=... signs it), each
# only when it changes, so that a commit made after configuring shows in the
# next build and nothing is rebuilt otherwise. Without a commit time (no
# git, no tarball), the dates are the newest CHANGELOG.md entry's.
cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/version.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/changelog.cmake")
find_source_version("${SOURCE_DIR}" "${VERSION}" "${GIT}" source)
if(source_EPOCH STREQUAL "")
  read_changelog_top("${SOURCE_DIR}/CHANGELOG.md" changelog)
  set(source_EPOCH "${changelog_EPOCH}")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${source_EPOCH}")
string(TIMESTAMP UNHEXDUMP_RELEASE_DATE "%Y-%m-%d" UTC)
set(UNHEXDUMP_VERSION "${source_STRING}")

file(CONFIGURE OUTPUT "${BINARY_DIR}/version.h" CONTENT
     "// Made at build time from the sources' version.\n#define UNHEXDUMP_VERSION \"@UNHEXDUMP_VERSION@\"\n"
     @ONLY)
file(CONFIGURE OUTPUT "${BINARY_DIR}/version.cmake" CONTENT
     "set(UNHEXDUMP_VERSION \"@UNHEXDUMP_VERSION@\")\nset(UNHEXDUMP_SOURCE_EPOCH \"@source_EPOCH@\")\n"
     @ONLY)
configure_file("${SOURCE_DIR}/unhexdump.1.in" "${BINARY_DIR}/unhexdump.1" @ONLY)
write_debian_changelog("${SOURCE_DIR}/CHANGELOG.md" unhexdump "${MAINTAINER}"
                       "${BINARY_DIR}/changelog" "${UNHEXDUMP_VERSION}" "${source_EPOCH}")
