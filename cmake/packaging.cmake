# SPDX-License-Identifier: MIT
# The version of the sources, stamped at every build; the manual page, what
# `cmake --install` puts in place, the Debian package and the source
# tarball. The package's changelog and copyright file are made from
# CHANGELOG.md and LICENSE.
include(${PROJECT_SOURCE_DIR}/cmake/changelog.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/version.cmake)
find_package(Git QUIET)
find_source_version(${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} "${GIT_EXECUTABLE}" configured)
if(configured_NOTE)
  message(STATUS "${configured_NOTE}")
endif()
set(UNHEXDUMP_MAINTAINER "" CACHE STRING
    "Maintainer named in the Debian package and its changelog, as Name <address>; needed for the .deb")
set(changelog_maintainer "${UNHEXDUMP_MAINTAINER}")
if(changelog_maintainer STREQUAL "")
  # Only the .deb carries the changelog, and it can't be made without one.
  set(changelog_maintainer "no maintainer given <->")
endif()
# version.h, version.cmake, unhexdump.1 and the package's changelog, made
# anew when the sources' version moves: a commit after configuring shows in
# the next build.
add_custom_target(version_stamp ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${PROJECT_BINARY_DIR}
          -DVERSION=${PROJECT_VERSION} -DGIT=${GIT_EXECUTABLE}
          -DMAINTAINER=${changelog_maintainer}
          -P ${PROJECT_SOURCE_DIR}/cmake/stamp_version.cmake
  BYPRODUCTS ${PROJECT_BINARY_DIR}/version.h ${PROJECT_BINARY_DIR}/version.cmake
             ${PROJECT_BINARY_DIR}/unhexdump.1 ${PROJECT_BINARY_DIR}/changelog
  COMMENT "Stamping the sources' version"
  VERBATIM)

write_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE unhexdump ${PROJECT_BINARY_DIR}/copyright)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS CHANGELOG.md LICENSE)
find_program(GZIP gzip REQUIRED)
foreach(page unhexdump.1 changelog)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${GZIP} -9nc ${page} > ${page}.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/${page} version_stamp
                     COMMENT "Compressing ${page}")
endforeach()
add_custom_target(compressed_docs ALL DEPENDS unhexdump.1.gz changelog.gz)
# Built with the tool, so that `cmake --install` after building only the
# tool finds the manual page.
add_dependencies(unhexdump compressed_docs)

include(GNUInstallDirs)
set(UNHEXDUMP_BASH_COMPLETION_DIR "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions"
    CACHE PATH "Where the bash completion goes, relative to the prefix or absolute")
# Three parts: the tool with its page and completion; the licence and the
# changelog as they stand, for `cmake --install`; Debian's copyright file
# and changelog in their formats, only for the package.
install(TARGETS unhexdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
install(FILES ${PROJECT_BINARY_DIR}/unhexdump.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT tool)
install(FILES completion/unhexdump DESTINATION ${UNHEXDUMP_BASH_COMPLETION_DIR} COMPONENT tool)
# Packagers whose tools install their own licence and changelog (dh) turn
# this off, so that lintian finds no second copy.
option(UNHEXDUMP_INSTALL_DOCS "Install LICENSE and CHANGELOG.md into the doc folder" ON)
if(UNHEXDUMP_INSTALL_DOCS)
  install(FILES LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
endif()
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME unhexdump)
set(CPACK_PACKAGE_VENDOR "unhexdump developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a hexdump text file back into the exact bytes it shows")
set(CPACK_PACKAGE_DESCRIPTION "unhexdump converts a hexdump text file, such as a memory dump copied from a
serial console or a capture pasted into a ticket, back into its bytes. It
reads its own layout, 16 bytes a line as hexadecimal pairs at fixed
columns, and the dumps of xxd, hexdump -C, od and busybox, of U-Boot's md
in a console's capture and of the kernel's print_hex_dump in a log, each
strictly, character by character.
.
It checks every line before it writes anything, and reports every line that
could not be converted or written, so the result is either the exact bytes
or a clear statement of what went wrong, with an exit status to match.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${UNHEXDUMP_MAINTAINER}")
# Filled in at package time from version.cmake, for the sources as built.
set(CPACK_PACKAGE_VERSION "${configured_STRING}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's architecture is the target's, not the build machine's.
if(CMAKE_CROSSCOMPILING)
  set(debian_architectures aarch64 arm64 s390x s390x x86_64 amd64 armv7l armhf i686 i386
                           ppc64le ppc64el riscv64 riscv64)
  list(FIND debian_architectures "${CMAKE_SYSTEM_PROCESSOR}" found)
  if(found GREATER_EQUAL 0)
    math(EXPR found "${found} + 1")
    list(GET debian_architectures ${found} debian_architecture)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
    message(STATUS "The deb target of this cross build makes an ${debian_architecture} package; "
                   "dpkg-shlibdeps then needs the target's C library installed "
                   "(dpkg --add-architecture ${debian_architecture}; "
                   "apt-get install libc6:${debian_architecture})")
  else()
    message(STATUS "The deb target can't tell the Debian architecture of "
                   "${CMAKE_SYSTEM_PROCESSOR}: set CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
  endif()
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_COMPONENTS_ALL tool debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
configure_file(cmake/cpack_project.cmake.in cpack_project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_project.cmake)
include(CPack)

# CPack takes the umask into the package's folders and ar members: the .deb
# is made at umask 022, whatever the caller's, so that it is the same for all.
add_custom_target(deb
  COMMAND sh -c "umask 022 && exec \"$0\" -G DEB" ${CMAKE_CPACK_COMMAND}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Making the Debian package at umask 022"
  VERBATIM)
# The package installs these, and needs version.cmake: built first, so that
# the target works on a folder that was only configured.
add_dependencies(deb unhexdump compressed_docs version_stamp)

find_program(TAR NAMES gtar tar)
add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${PROJECT_BINARY_DIR}
          -DVERSION=${PROJECT_VERSION} -DGIT=${GIT_EXECUTABLE} -DTAR=${TAR} -DGZIP=${GZIP}
          -P ${PROJECT_SOURCE_DIR}/cmake/dist.cmake
  COMMENT "Making the source tarball from HEAD"
  VERBATIM)
