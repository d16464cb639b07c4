# SPDX-License-Identifier: MIT
# Cross-compiles for ${cross_arch}-linux-gnu with Debian's cross compilers
# (g++-${cross_arch}-linux-gnu); included by the toolchain file of each
# target. Tests run under qemu-user, started explicitly with the target's
# library folder, never through binfmt_misc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_arch})
set(CMAKE_CXX_COMPILER ${cross_arch}-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${cross_arch}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${cross_arch} -L /usr/${cross_arch}-linux-gnu)
# The target's zlib and Nettle are seldom installed beside the cross
# compiler: checksums are off unless the cache says otherwise.
set(UNHEXDUMP_CHECKSUMS OFF CACHE BOOL "Verify checksums with zlib and Nettle")
