#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tool needs nothing at run time but the C library (and, on some
# targets, the dynamic loader), and zlib and Nettle for the checksums where
# their archives weren't linked in: the C++ runtime library would more than
# double the start-up of a small conversion. Usage: runtime_libraries_test.sh TOOL
set -euo pipefail
command -v readelf >/dev/null || { echo "readelf (binutils) not found: skipped"; exit 77; }
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "needed: $needed"
others=$(printf '%s\n' "$needed" | grep -v -e '^libc\.so\.' -e '^ld.*\.so' -e '^libz\.so\.' \
           -e '^libnettle\.so\.' || true)
[ -z "$others" ] || { echo "FAILED: also needs $others"; exit 1; }
