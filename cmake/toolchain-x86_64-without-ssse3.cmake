# SPDX-License-Identifier: MIT
# The native x86-64 build, with its tests run under qemu-user on a processor
# model without SSSE3 (qemu64 has SSE2 and SSE3 only), so that the decoder's
# portable path is the one in use end to end.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-x86_64 -cpu qemu64)
