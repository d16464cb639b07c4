#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checksums of a capture: U-Boot's crc32 and hash lines before and after
# the dumps they name, matching and not, each verified against the bytes
# (their digests made here by gzip's trailer and coreutils, not by the
# tool); --crc32 and --sha256 against the output; and --map's lines. On a
# named file and from a pipe. Usage: board_checksums_test.sh 'PRINT_CAPTURE
# COMMAND' TOOL...
set -euo pipefail
read -r -a print_capture <<<"$1"
shift
tool=("$@")
# shellcheck source=tests/seeded_bytes.sh
. "$(dirname "$0")/seeded_bytes.sh"
command -v gzip >/dev/null && command -v sha256sum >/dev/null ||
  { echo "gzip or sha256sum not found: skipped"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
if "${tool[@]}" -l uboot --crc32=00000000 -t /dev/null > built.txt 2>&1; [[ $(cat built.txt) == *"this build lacks"* ]]; then
  echo "a build without checksums: skipped"
  exit 77
fi

# CRC-32 as zlib and U-Boot make it, from gzip's trailer (little-endian).
crc32_of() { gzip -c < "$1" | tail -c 8 | od -An -tx1 | awk '{ print $4 $3 $2 $1 }'; }
digest_of() { "$1sum" < "$2" | cut -d' ' -f1; }

random_bytes 64 1 > one.img
random_bytes 4096 2 > two.img
head -c 48 /dev/zero >> two.img
crc_one=$(crc32_of one.img)
crc_two=$(crc32_of two.img)
head -c 32 two.img > part.img
crc_part=$(crc32_of part.img)
sha_two=$(digest_of sha256 two.img)
md5_two=$(digest_of md5 two.img)
sha1_one=$(digest_of sha1 one.img)
size_two=$(printf '%08x' $((0x81000000 + $(wc -c < two.img) - 1)))

md_one() { "${print_capture[@]}" uboot address=80000000 < one.img; }
md_two() { "${print_capture[@]}" uboot unit=4 little address=81000000 chunk=256 < two.img; }
line() { printf '=> %s\n%s\n' "$1" "$2"; }

# Each: a name, the capture's command, the options, the status, the lines
# the messages hold (separated by '|'), and the bytes the output holds.
run_case() {
  local name=$1 capture=$2 options=$3 want_status=$4 want_lines=$5 want_bytes=$6 route status
  eval "$capture" > capture.txt
  for route in file pipe; do
    rm -f out.bin
    status=0
    if [ "$route" = file ]; then
      # shellcheck disable=SC2086
      "${tool[@]}" -l uboot $options -o out.bin capture.txt > messages.txt 2>&1 || status=$?
    else
      # shellcheck disable=SC2086
      cat capture.txt | "${tool[@]}" -l uboot $options -o out.bin - > messages.txt 2>&1 || status=$?
    fi
    local expected=$want_lines
    # A pipe is read once: a line after the dump it names stays unverified.
    [ "$route" = pipe ] && [ -n "${pipe_lines:-}" ] && expected=$pipe_lines
    [ "$status" = "$want_status" ] || fail "$name ($route): status $status"
    local wanted
    IFS='|' read -r -a wanted <<<"$expected"
    for text in "${wanted[@]}"; do
      grep -qF -- "$text" messages.txt || { fail "$name ($route): no '$text'"; cat messages.txt; }
    done
    if [ "$want_bytes" = - ]; then
      [ ! -e out.bin ] || fail "$name ($route): an output was made"
    else
      cmp -s out.bin "$want_bytes" || fail "$name ($route): other bytes"
    fi
  done
  pipe_lines=
}

run_case "crc32 before its dump" "line 'crc32 80000000 40' 'crc32 for 80000000 ... 8000003f ==> $crc_one'; md_one" \
  "" 0 "checksums: 1 verified: OK." one.img
pipe_lines="Performing hexdump file format initial check ... OK.|Note: the crc32 on line 9 (80000000 ... 8000003f) was not verified: it follows the dump it may name, and a stream is read once; give the capture as a file"
run_case "crc32 after its dump, read again" "md_one; line 'crc32 80000000 40' 'crc32 for 80000000 ... 8000003f ==> $crc_one'" \
  "" 0 "checksums: 1 verified: OK." one.img
run_case "U-Boot's CRC32 without its hash framework" "md_one; line 'crc32 80000000 40' 'CRC32 for 80000000 ... 8000003f ==> $crc_one'" \
  "--dump=1" 0 "OK." one.img
run_case "a crc32 that doesn't match" "line 'crc32 80000000 40' 'crc32 for 80000000 ... 8000003f ==> 00000000'; md_one" \
  "" 1 "Error: hexdump line 2 gives the crc32 of 80000000 ... 8000003f as 00000000, but dump 1's bytes there give $crc_one: they differ from the board's memory." -
run_case "a range inside a dump, of another dump's" \
  "md_one; line 'crc32 81000000 20' 'crc32 for 81000000 ... 8100001f ==> $crc_part'; md_two" \
  "--dump=2" 0 "checksums: 1 verified: OK." two.img
run_case "sha256, md5 and sha1 of two dumps" \
  "line 'hash sha256 81000000 1030' 'sha256 for 81000000 ... $size_two ==> $sha_two'; line 'hash md5 81000000 1030' 'md5 for 81000000 ... $size_two ==> $md5_two'; line 'hash sha1 80000000 40' 'sha1 for 80000000 ... 8000003f ==> $sha1_one'; md_one; md_two" \
  "--dump=2" 0 "checksums: 3 verified: OK." two.img
run_case "a range no dump holds whole" "line 'crc32 80000000 80' 'crc32 for 80000000 ... 8000007f ==> 12345678'; md_one" \
  "" 0 "OK.|Note: the crc32 on line 2 (80000000 ... 8000007f) was not verified: no dump holds its range whole" one.img
run_case "--crc32 of the output" "md_one" "--crc32=$crc_one" 0 "OK." one.img
run_case "--crc32 that differs" "md_one" "--crc32=0x00000001" 1 \
  "Error: the output's crc32 is $crc_one, but --crc32 gives 00000001: its bytes differ." -
run_case "--sha256 of the output" "md_one; md_two" "--dump=2 --sha256=$sha_two" 0 "OK." two.img
run_case "--map" "md_one; line 'crc32 81000000 1030' 'crc32 for 81000000 ... $size_two ==> $crc_two'; md_two" "--map --dump=2" 0 \
  "dump 1: lines 3-6, uboot md.b, 0x80000000-0x8000003f, 64 bytes, crc32 $crc_one, not written|, uboot md.l little-endian, 0x81000000-0x$size_two, $(wc -c < two.img) bytes, crc32 $crc_two|checksum: line 9, crc32 of 0x81000000-0x$size_two, verified in dump 2|output: $(wc -c < two.img) bytes, crc32 $crc_two, sha256 $sha_two" \
  two.img

# The values and the layouts the options take.
for args in "--crc32=1234567" "--crc32=12345678x" "--sha256=00"; do
  status=0
  # shellcheck disable=SC2086
  "${tool[@]}" -l uboot $args -t capture.txt > out.txt 2> err.txt || status=$?
  [ "$status" = 1 ] && grep -q "digest; give its" err.txt || fail "$args: status $status"
done
status=0
"${tool[@]}" --map x.hexdump > out.txt 2> err.txt || status=$?
[ "$status" = 1 ] && grep -qxF "unhexdump: --map needs a layout of rows: give -l" err.txt ||
  fail "--map without -l: status $status"

exit "$failed"
