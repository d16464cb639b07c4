# SPDX-License-Identifier: MIT
# The source tarball: cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=...
# -DGIT=... -DTAR=... -DGZIP=... -P dist.cmake makes
# OUTPUT_DIR/unhexdump-V.tar.gz, V being the version of HEAD
# (version.cmake), from every file of HEAD as committed, under
# unhexdump-V/, and .tarball-version, which names V and HEAD's commit time
# for a build from the tarball. The same commit always gives the same bytes:
# the entries sorted by name, with the modes git records, owner and group 0,
# every time HEAD's commit time, and no name or time in the gzip header. It
# takes a git checkout of its own and GNU tar, which can set all of that.
cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/version.cmake")
foreach(variable TAR GZIP)
  if("${${variable}}" STREQUAL "" OR "${${variable}}" MATCHES "-NOTFOUND$")
    message(FATAL_ERROR "dist: the tarball needs GNU tar and gzip")
  endif()
endforeach()
find_source_version("${SOURCE_DIR}" "${VERSION}" "${GIT}" head)
if(NOT head_FROM_GIT)
  message(FATAL_ERROR "dist: the source tarball needs a git checkout of unhexdump")
endif()
if(head_DIRTY)
  message(NOTICE "dist: warning: tracked files have uncommitted changes, which the tarball leaves out")
endif()
set(NAME "unhexdump-${head_CLEAN}")

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${stage}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dist: this failed: ${ARGN}")
  endif()
endfunction()

set(stage "${OUTPUT_DIR}/dist-stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
# HEAD as committed, whatever the work tree holds; modes 644 and 755.
run("${GIT}" -C "${SOURCE_DIR}" -c tar.umask=022 archive --format=tar --prefix=${NAME}/
    -o "${stage}/head.tar" HEAD)
run("${TAR}" -xpf head.tar)
file(WRITE "${stage}/${NAME}/.tarball-version" "${head_CLEAN}\n${head_EPOCH}\n")
file(CHMOD "${stage}/${NAME}/.tarball-version" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
run("${TAR}" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@${head_EPOCH} --format=gnu
    -cf "${NAME}.tar" "${NAME}")
run("${GZIP}" -9nf "${NAME}.tar")
file(RENAME "${stage}/${NAME}.tar.gz" "${OUTPUT_DIR}/${NAME}.tar.gz")
file(REMOVE_RECURSE "${stage}")
message(STATUS "dist: ${OUTPUT_DIR}/${NAME}.tar.gz")
