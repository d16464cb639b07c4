#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# -l uboot, -l kernel and --endian on captures that print_capture prints of
# bytes made here, as a board's console and a kernel log would show them,
# and on damaged ones: the exact bytes, or the line that is wrong and no
# output. Usage: capture_layouts_test.sh 'PRINT_CAPTURE COMMAND' TOOL...,
# the printer's command one argument, split here (an emulator and its
# program, when cross-built).
set -euo pipefail
read -r -a print_capture <<<"$1"
shift
tool=("$@")
# shellcheck source=tests/seeded_bytes.sh
. "$(dirname "$0")/seeded_bytes.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"


# Text that tells the byte order of words apart, runs of zeros, and more
# than the reader's buffer holds; lengths that every word size divides,
# that 4 does, and that none does.
{
  random_bytes 1000 1
  printf 'Hello, world! This is text that reads well in memory order.'
  head -c 512 /dev/zero
  random_bytes 150010 2
} > bytes.img
head -c 151568 bytes.img > quads.img
head -c 151572 bytes.img > words.img
head -c 151571 bytes.img > odd.img
printf '\001\002\003\004\005\006\007\010' > dots.img   # text of dots: no order told
# The same bytes on every run, for the damaged captures' messages.
perl -e 'print map { chr(($_ * 37 + 11) % 256) } 0 .. 4095; print "Hello, world!"' > fixed.img

# The sample lines, printed as given.
printf '\000\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017' > sample.img
head -c 112 /dev/zero >> sample.img
printf 'ABC ~ xyz' >> sample.img
"${print_capture[@]}" uboot address=80000000 < sample.img > sample.txt
grep -qxF '80000000: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f  ................' sample.txt ||
  fail "print_capture's md.b row"
grep -qxF '80000080: 41 42 43 20 7e 20 78 79 7a                       ABC ~ xyz' sample.txt ||
  fail "print_capture's short md.b row"
"${print_capture[@]}" uboot unit=4 little address=80000000 < sample.img > sample.txt
grep -qxF '80000000: 03020100 07060504 0b0a0908 0f0e0d0c  ................' sample.txt ||
  fail "print_capture's md.l row"
printf '0123456789abcdef0123456789abcdef' > sample.img
"${print_capture[@]}" kernel wrap=dmesg 'caller=mydrv: ' < sample.img > sample.txt
grep -qF '] mydrv: 00000010: 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef' \
  sample.txt || fail "print_capture's kernel row"
"${print_capture[@]}" kernel group=4 little < sample.img > sample.txt
grep -qxF '00000010: 33323130 37363534 62613938 66656463  0123456789abcdef' sample.txt ||
  fail "print_capture's kernel row of words"

# A one-row dump wrapped by a mail client at 72 columns, before its last
# pair: the rest of the row, a pair and the text, is no other message.
head -c 16 fixed.img > one-row.img
"${print_capture[@]}" kernel wrap=dmesg < one-row.img | fold -s -w 72 | sed 's/ *$//' > capture.txt
rm -f capture.bin
status=0
"${tool[@]}" -l kernel -o capture.bin capture.txt > messages.txt 2>&1 || status=$?
[ "$status" = 1 ] && [ ! -e capture.bin ] &&
  grep -qxF "Error: hexdump line 3 holds the dump's data but is no whole row: a wrapped or edited line?" messages.txt ||
  fail "a one-row dump wrapped before its last pair: status $status: $(head -3 messages.txt)"

# Every setting of md and print_hex_dump, every log wrapper, a capture
# quoted or surrounded by a console's other lines, and a log's address line
# before the dump, come back in process (tests/captured_dumps_test.cpp).

# A cut first row of a log is a bad line.
{ echo "[    0.100000] 00000000: 0b 30 5"
  "${print_capture[@]}" kernel wrap=dmesg < fixed.img | sed 2d; } > capture.txt
"${tool[@]}" -l kernel -t capture.txt > out.txt 2>&1 &&
  fail "a cut first row of a log passed" ||
  grep -qxF "Error: hexdump line 1 breaks the strict layout at character 33." out.txt ||
  fail "a cut first row of a log: $(head -2 out.txt)"

# -l auto finds each capture, and names it in the progress text.
for settings in "uboot unit=4 little crlf" "uboot chunk=4096" "kernel wrap=dmesg" "kernel caller=mydrv:" \
  "kernel wrap=journal group=8" "kernel prefix=none caller=x:"; do
  layout=${settings%% *}
  # shellcheck disable=SC2086
  "${print_capture[@]}" $settings < quads.img > capture.txt
  rm -f capture.bin
  "${tool[@]}" -l auto -o capture.bin capture.txt > out.txt 2> /dev/null || true
  cmp -s capture.bin quads.img &&
    grep -qxF "Performing hexdump file format initial check ... layout $layout: OK." out.txt ||
    fail "-l auto on $settings: $(head -2 out.txt)"
done

# The notes of a log: its other messages, a dump without offsets.
"${print_capture[@]}" kernel wrap=dmesg 'caller=mydrv: ' noise=100 < words.img > log.txt
"${tool[@]}" -q -l kernel -o log.bin log.txt > out.txt 2> err.txt
[ "$(cat err.txt)" = "Note: 96 lines of other messages were skipped" ] &&
  [ ! -s out.txt ] || fail "the note of skipped lines: $(cat err.txt)"
"${print_capture[@]}" kernel prefix=none < words.img > log.txt
"${tool[@]}" -q -l kernel -f -o log.bin log.txt > out.txt 2> err.txt && cmp -s log.bin words.img &&
  [ "$(cat err.txt)" = "Note: 2 lines of other messages were skipped
Warning: a dump without offsets: a lost line can't be seen" ] ||
  fail "the warning of a dump without offsets: $(cat err.txt)"

# A damaged capture: the message that names the line, status 1, no output.
# Every other damage, and what each rule says of it, is the in-process
# table's (tests/damaged_dumps_test.cpp).
# NAME|IMAGE|LAYOUT|ASKED|SETTINGS|DAMAGE (a sed script)|MESSAGE
damaged=(
  "lost row|fixed.img|uboot||uboot|5d|Error: hexdump line 5 has offset 00000030 where 00000020 was due: a line is missing, doubled or out of order."
  "lost log row|fixed.img|kernel||kernel wrap=dmesg|5d|Error: hexdump line 5 has offset 00000040 where 00000030 was due: a line is missing, doubled or out of order."
)
for entry in "${damaged[@]}"; do
  IFS='|' read -r name img layout asked settings damage message <<<"$entry"
  # shellcheck disable=SC2086
  "${print_capture[@]}" ${settings} < "$img" | sed "$damage" > damaged.txt
  rm -f damaged.bin
  status=0
  # shellcheck disable=SC2086
  "${tool[@]}" -l "$layout" $asked -o damaged.bin damaged.txt > out.txt 2>&1 || status=$?
  if [ "$status" != 1 ] || [ -e damaged.bin ] || ! grep -qxF "$message" out.txt; then
    fail "$name: status $status"
    head -4 out.txt
  fi
done

# --endian: for the layouts of words alone.
for args in "--endian=little" "-l hd --endian=big" "-l fixed --endian=little"; do
  status=0
  # shellcheck disable=SC2086
  "${tool[@]}" $args -t words.img > out.txt 2> err.txt || status=$?
  [ "$status" = 1 ] && grep -qxF "unhexdump: --endian needs -l auto, uboot, kernel, xxd, hexdump or od" err.txt ||
    fail "$args: status $status"
done
status=0
"${tool[@]}" -l xxd --endian=middle -t words.img > out.txt 2> err.txt || status=$?
[ "$status" = 1 ] && grep -qxF "unhexdump: --endian=middle: no such byte order; it is little or big" err.txt ||
  fail "--endian=middle: status $status"

exit "$failed"
