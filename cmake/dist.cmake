# SPDX-License-Identifier: MIT
# The source tarball: cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DNAME=... -DEPOCH=...
# -DGIT=... -DTAR=... -DGZIP=... -P dist.cmake makes OUTPUT_DIR/NAME.tar.gz
# from every file of HEAD as committed, under NAME/, and nothing else. The
# same commit always gives the same bytes: the entries sorted by name, with
# the modes git records, owner and group 0, every time EPOCH, and no name or
# time in the gzip header. It takes GNU tar, which can set all of that.
foreach(variable SOURCE_DIR OUTPUT_DIR NAME EPOCH GIT TAR GZIP)
  if("${${variable}}" STREQUAL "" OR "${${variable}}" MATCHES "-NOTFOUND$")
    message(FATAL_ERROR "dist: ${variable} is not set; the tarball needs git, GNU tar and gzip")
  endif()
endforeach()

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
run("${TAR}" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@${EPOCH} --format=gnu
    -cf "${NAME}.tar" "${NAME}")
run("${GZIP}" -9nf "${NAME}.tar")
file(RENAME "${stage}/${NAME}.tar.gz" "${OUTPUT_DIR}/${NAME}.tar.gz")
file(REMOVE_RECURSE "${stage}")
message(STATUS "dist: ${OUTPUT_DIR}/${NAME}.tar.gz")
