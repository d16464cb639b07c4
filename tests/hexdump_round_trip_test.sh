#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Round-trips files of several sizes through the util-linux hexdump commands
# that the manual page and docs/usage.md give, plain and strict, and the tool. Usage: hexdump_round_trip_test.sh TOOL...
set -euo pipefail
command -v hexdump >/dev/null || { echo "hexdump (util-linux, bsdextrautils) not found: skipped"; exit 77; }
# shellcheck source=tests/seeded_bytes.sh
. "$(dirname "$0")/seeded_bytes.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# A hang costs seconds, not the whole test's timeout.
deadline() { timeout 60 "$@"; }

# Sizes around a line, around 64 KiB (where a growing offset would break the
# lines).
for size in 0 1 15 16 17 4096 65535 65536 65552 65557 200000; do
  random_bytes "$size" "$size" > firmware.img
  deadline hexdump -v -e '"dump: " 16/1 "%02x "' -e '"  " 16/1 "%1_p" "\n"' firmware.img > firmware.hexdump
  rm -f firmware.bin
  status=0
  deadline "$@" firmware.hexdump > messages.txt || status=$?
  lines=$(( (size + 15) / 16 ))
  missing=$(( lines * 16 - size ))
  expected="Performing hexdump file format initial check ... OK."
  if [ "$missing" -ne 0 ]; then
    # The short last line's missing pairs are blanks: written as 00, with a warning.
    expected+=$'\n'"Warning: hexdump line $lines has $missing non-hexadecimal pairs, written as 00"
  fi
  expected+=$'\n'"File firmware.bin successfully created."
  [ "$status" -eq 0 ] || fail "$size bytes: status $status"
  [ "$(cat messages.txt)" = "$expected" ] || fail "$size bytes: messages: $(head -c 500 messages.txt)"
  [ "$(stat -c %s firmware.bin)" -eq $(( size + missing )) ] || fail "$size bytes: $(stat -c %s firmware.bin) bytes out"
  head -c "$size" firmware.bin | cmp -s - firmware.img || fail "$size bytes: other bytes came back"
  [ "$(tail -c "$missing" firmware.bin | tr -d '\0' | wc -c)" -eq 0 ] || fail "$size bytes: the padding is not 0x00"

  # The strict recipe: four-digit offsets that wrap after 64 KiB. A whole
  # number of lines passes -s; a short last line's blank pairs don't.
  deadline hexdump -v -e '"%08_ax: " 16/1 "%02x "' -e '"  " 16/1 "%1_p" "\n"' firmware.img |
    cut -b 5- > strict.hexdump
  rm -f strict.bin
  status=0
  deadline "$@" -q -s strict.hexdump > messages.txt || status=$?
  if [ "$missing" -eq 0 ]; then
    [ "$status" -eq 0 ] && [ ! -s messages.txt ] || fail "$size bytes, strictly: status $status, messages: $(head -c 500 messages.txt)"
    cmp -s strict.bin firmware.img || fail "$size bytes, strictly: other bytes came back"
  else
    [ "$status" -eq 1 ] && grep -q "^Error: hexdump line $lines breaks the strict layout at character " messages.txt ||
      fail "$size bytes, strictly: a short last line was not refused: $(head -c 500 messages.txt)"
  fi
done
[ "$failed" -eq 0 ] && echo "hexdump round trip: every size came back"
exit "$failed"
