#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# gdb's x/ of bytes made here, held in a program as a symbol gdb labels
# ("0x401000 <buf+8>:"), through every route under -l gdb and -l auto, and
# damaged by hand: the exact bytes, or the line that is wrong and no
# output; and the model of gdb's rows that the benchmark and the
# in-process tests print, held to gdb's own. Usage:
# debugger_dumps_test.sh PRINT_CAPTURE TOOL...
set -euo pipefail
for producer in gdb as ld; do
  command -v "$producer" >/dev/null || { echo "$producer not found: skipped"; exit 77; }
done
read -r -a print_capture <<< "$1"
shift
tool=("$@")
# shellcheck source=tests/seeded_bytes.sh
. "$(dirname "$0")/seeded_bytes.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

deadline() { timeout 120 "$@"; }

# The bytes as the program's symbol buf, whose size gdb's labels count in.
program_of() {
  printf '.data\n.globl buf\n.type buf, @object\nbuf: .incbin "%s"\n.size buf, .-buf\n' "$1" > buf.s
  as -o buf.o buf.s && ld -o buf.elf buf.o 2> /dev/null
}
# gdb's x/COUNT UNIT of buf, as a user pastes it: the command after gdb's
# prompt, the rows, the next prompt. Of no bytes, gdb prints nothing, and
# a paste of its prompts alone holds no rows: the dump is empty.
gdb_dump() {
  [ "$1" -eq 0 ] || echo "(gdb) x/$1x$2 &buf"
  deadline gdb -nx -batch -ex "x/$1x$2 &buf" buf.elf 2>&1
  [ "$1" -eq 0 ] || echo "(gdb) "
}

for size in 0 1 15 16 17 4099 70000; do
  for kind in random zeros repeated; do
    case $kind in
      random) random_bytes "$size" 1 > bytes.img ;;
      zeros) head -c "$size" /dev/zero > bytes.img ;;
      repeated) perl -e 'print substr("a repeated row." x $ARGV[0], 0, $ARGV[0])' "$size" > bytes.img ;;
    esac
    program_of bytes.img
    for unit in b h w g; do
      case $unit in b) bytes=1 ;; h) bytes=2 ;; w) bytes=4 ;; g) bytes=8 ;; esac
      [ $((size % bytes)) -eq 0 ] || continue
      [ "$unit" = b ] || [ "$size" -le 4099 ] || continue
      gdb_dump $((size / bytes)) "$unit" > x.txt
      if [ "$size" -gt 0 ] && [ "$size" -le 4099 ]; then
        address=$(deadline gdb -nx -batch -ex 'printf "%x\n", &buf' buf.elf)
        little=()
        [ "$unit" = b ] || little=(little)
        "${print_capture[@]}" gdb unit="$bytes" address="$address" "${little[@]}" < bytes.img |
          cmp -s - x.txt || fail "the model of x/x$unit of $size $kind bytes prints other rows than gdb"
      fi
      endian=()
      [ "$unit" = b ] || endian=(--endian=little)
      for asked in gdb auto; do
        what="x/$((size / bytes))x$unit of $size $kind bytes, -l $asked"
        rm -f x.bin
        deadline "${tool[@]}" -q -l "$asked" "${endian[@]}" x.txt 2> /dev/null && cmp -s x.bin bytes.img ||
          fail "$what: a named file"
        deadline cat x.txt | deadline "${tool[@]}" -q -l "$asked" "${endian[@]}" - > piped.bin 2> /dev/null &&
          cmp -s piped.bin bytes.img || fail "$what: a pipe"
        # The rest of the routes on the bytes of one size.
        [ "$size" -eq 4099 ] || continue
        rm -f new.bin
        deadline "${tool[@]}" -q -l "$asked" "${endian[@]}" -o new.bin - < x.txt 2> /dev/null &&
          cmp -s new.bin bytes.img || fail "$what: -o from standard input"
        echo old > x.bin
        deadline "${tool[@]}" -q -f -l "$asked" "${endian[@]}" x.txt 2> /dev/null && cmp -s x.bin bytes.img ||
          fail "$what: -f"
        deadline "${tool[@]}" -q -t -l "$asked" "${endian[@]}" x.txt 2> /dev/null || fail "$what: -t"
      done
    done
  done
done

# Words whose order nothing tells, and damaged dumps: the status, the
# message, and no output.
random_bytes 100 2 > bytes.img
program_of bytes.img
refused() {
  local name=$1 expected=$2
  shift 2
  rm -f damaged.bin
  status=0
  deadline "${tool[@]}" "$@" -o damaged.bin damaged.txt > messages.txt 2>&1 || status=$?
  [ "$status" -eq 1 ] && [ ! -e damaged.bin ] && grep -qxF -- "$expected" messages.txt ||
    fail "$name: status $status: $(head -c 400 messages.txt)"
}
gdb_dump 25 w > damaged.txt
refused "words without --endian" "Error: the words from hexdump line 2 on are in a byte order that their text doesn't tell: give --endian=little or --endian=big." -l gdb
gdb_dump 100 b | sed 4d > damaged.txt
refused "a lost row" "Error: hexdump line 4 has offset 401018 where 401010 was due: a line is missing, doubled or out of order." -l gdb
gdb_dump 100 b | sed '3s/0x\(..\)$/0x\1 /' > damaged.txt
refused "a blank after the last value" "Error: hexdump line 3 breaks the strict layout at character 58." -l gdb
gdb_dump 100 b | sed '5s/\t0x..\t/\t0x0\t/' > damaged.txt
refused "a lost digit" "Error: hexdump line 5 breaks the strict layout at character 23." -l auto
gdb_dump 100 b | sed '6s/\t/ /3' > damaged.txt
refused "a tab turned into a blank" "Error: hexdump line 6 breaks the strict layout at character 29." -l gdb
gdb_dump 100 b | sed '7s/\t0x..$//' > damaged.txt
refused "a value lost at a row's end" "Error: hexdump line 7 holds 7 bytes where a row holds 8: only the last row may be short." -l gdb

[ "$failed" -eq 0 ] && echo "debugger dumps: every dump came back, every damaged one was refused"
exit "$failed"
