#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layouts of -l on dumps that xxd, hexdump -C, od and busybox print of
# bytes made here, through every route, and on damaged dumps made by hand:
# the exact bytes, or the line that is wrong and no output. Usage:
# other_layouts_test.sh TOOL...
set -euo pipefail
for producer in xxd hexdump od busybox; do
  command -v "$producer" >/dev/null || { echo "$producer not found: skipped"; exit 77; }
done
tool=("$@")
# shellcheck source=tests/seeded_bytes.sh
. "$(dirname "$0")/seeded_bytes.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

deadline() { timeout 60 "$@"; }

# Bytes with runs that the producers squeeze, a short last row, and more
# than the reader's buffer holds, so that rows straddle its end.
make_bytes() {
  random_bytes 37 1
  head -c 4096 /dev/zero
  printf 'text with blanks at the end    '
  random_bytes 1000 2 | tr '\0-\377' 'A-ZA-ZA-ZA-ZA-ZA-ZA-ZA-ZA-ZA-Z'
  random_bytes 150000 3
  head -c 3 /dev/zero
}
make_bytes > mixed.img
head -c 19 /dev/zero > zeros19.img      # busybox's '*' that hides no row
printf 'ABC' > three.img
: > empty.img

# Each producer's command, the layout it prints.
# Each producer's dump of these images comes back under its layout and
# -l auto, read in process (tests/produced_dumps_test.cpp); here, every
# route through the tool.
for img in mixed.img zeros19.img three.img empty.img; do
  # Every route, on xxd's dump: a pipe to standard output and to a file,
  # a replacement, an append, a test.
  deadline xxd "$img" > fw.txt
  deadline cat fw.txt | deadline "${tool[@]}" -q -l xxd - > piped.bin && cmp -s piped.bin "$img" ||
    fail "$img: pipe to standard output"
  rm -f new.bin
  deadline cat fw.txt | deadline "${tool[@]}" -q -l xxd -o new.bin - && cmp -s new.bin "$img" ||
    fail "$img: pipe to a new file"
  echo old > fw.bin
  deadline "${tool[@]}" -q -f -l xxd fw.txt && cmp -s fw.bin "$img" || fail "$img: -f"
  deadline "${tool[@]}" -q --append -l xxd fw.txt && cat "$img" "$img" | cmp -s - fw.bin || fail "$img: append"
  # Unasked, an existing output is neither appended to nor replaced.
  cp fw.bin before.bin
  [ "$(deadline "${tool[@]}" -l xxd fw.txt)" = "Error: fw.bin exists: give -f to replace it, or --append" ] &&
    cmp -s before.bin fw.bin || fail "$img: an existing output appended to unasked"
  deadline "${tool[@]}" -q -t -l auto fw.txt || fail "$img: -t"
done

# The layouts of hex alone, source code, hexdump's words and characters,
# od's octal and decimal words, its characters and xxd's bits, on the same
# routes: -l's name, and -l auto as a filter. hexdump's and od's words are
# in their machine's order, which the tool's may not be (under qemu): it is
# told.
case $(printf '\001\000' | hexdump) in
  *0001*) words_order=little ;;
  *) words_order=big ;;
esac
for img in mixed.img zeros19.img; do
  for producer in "xxd -p:plain" "od -An -tx1 -v:plain" "xxd -i:c" "hexdump:hexdump" "hexdump -x:hexdump" \
                  "hexdump -c:hexdump" "od -A x:od" "od -A x -c:od" "od -A x -cx:od" "od -A x -t d2:od" \
                  "xxd -b:xxd"; do
    command=${producer%:*} layout=${producer##*:}
    endian=()
    case $command in
      hexdump|"hexdump -x"|"od -A x"|"od -A x -t d2") endian=(--endian="$words_order") ;;
    esac
    # shellcheck disable=SC2086
    deadline $command "$img" > other.txt
    for asked in "$layout" auto; do
      deadline cat other.txt | deadline "${tool[@]}" -q -l "$asked" "${endian[@]}" - > piped.bin 2> /dev/null &&
        cmp -s piped.bin "$img" || fail "$img, $command, -l $asked: pipe to standard output"
      rm -f new.bin
      deadline "${tool[@]}" -q -l "$asked" "${endian[@]}" -o new.bin other.txt 2> /dev/null && cmp -s new.bin "$img" ||
        fail "$img, $command, -l $asked: -o"
      echo old > other.bin
      deadline "${tool[@]}" -q -f -l "$asked" "${endian[@]}" other.txt 2> /dev/null && cmp -s other.bin "$img" ||
        fail "$img, $command, -l $asked: -f"
      deadline "${tool[@]}" -q -t -l "$asked" "${endian[@]}" other.txt 2> /dev/null || fail "$img, $command, -l $asked: -t"
    done
  done
done

# Words without text: od -t x2, x4, x8 and xxd -e -g4 with --endian, and
# od's refused without it; the end line cuts od's padded last word.
for img in mixed.img three.img; do
  for command in "od -t x2" "od -A x -t x4 -w8" "od -A d -t x8 -v" "xxd -e -g4 -c8"; do
    # shellcheck disable=SC2086
    $command "$img" > words.txt
    rm -f words.bin
    deadline "${tool[@]}" -q -l "${command%% *}" --endian=little words.txt && cmp -s words.bin "$img" ||
      fail "$img, $command, --endian=little"
  done
done
od -t x4 three.img > words.txt
status=0
deadline "${tool[@]}" -l od -t words.txt > messages.txt 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -qxF "Error: the words from hexdump line 1 on are in a byte order that their text doesn't tell: give --endian=little or --endian=big." messages.txt ||
  fail "od -t x4 without --endian: status $status: $(cat messages.txt)"
printf '\000\000\000\001' > padded.img
od -A x -t x4 padded.img | sed '$s/4$/3/' > words.txt
status=0
deadline "${tool[@]}" -l od --endian=little -t words.txt > messages.txt 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -qxF "Error: hexdump line 2 has offset 000003 where 000004 was due: a line is missing, doubled or out of order." messages.txt ||
  fail "od's end line cutting a byte that isn't padding: status $status: $(cat messages.txt)"

# od's words of every size, padded or not, are read in process
# (tests/od_words_test.cpp).

# This tool's own layout: -l fixed as without -l, but for the name rule;
# -l auto as -s reads it, with CR LF and stripped trailing blanks too.
head -c 4096 mixed.img > whole.img
printf 'ends in blanks  ' >> whole.img
hexdump -v -e '"%08_ax: " 16/1 "%02x "' -e '"  " 16/1 "%_p" "\n"' whole.img | cut -b 5- > own.txt
for variant in plain cr-lf stripped; do
  case $variant in
    plain) cp own.txt variant.txt ;;
    cr-lf) sed 's/$/\r/' own.txt > variant.txt ;;
    stripped) sed 's/ *$//' own.txt > variant.txt ;;
  esac
  rm -f variant.bin
  deadline "${tool[@]}" -q -l auto variant.txt && cmp -s variant.bin whole.img || fail "-l auto, the fixed layout, $variant"
done
rm -f own.bin
deadline "${tool[@]}" -q -l fixed own.txt && cmp -s own.bin whole.img || fail "-l fixed"
sed '5s/^..../0000/' own.txt > damaged-own.txt
status=0
deadline "${tool[@]}" -l auto -o damaged-own.bin damaged-own.txt > messages.txt 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -qF "Error: hexdump line 5 has offset 0000 where 0040 was due" messages.txt ||
  fail "-l auto, the fixed layout's offsets: status $status: $(cat messages.txt)"

# A damaged dump: the status, the first message, and no output.
xxd mixed.img > good.xxd
hexdump -C mixed.img > good.hd
od -A x -t x1z mixed.img > good.od
damaged() {
  local name=$1 layout=$2 expected=$3
  rm -f damaged.bin
  status=0
  deadline "${tool[@]}" -l "$layout" -o damaged.bin damaged.txt > messages.txt 2>&1 || status=$?
  [ "$status" -eq 1 ] && [ ! -e damaged.bin ] && grep -qF -- "$expected" messages.txt ||
    fail "$name: status $status: $(head -c 400 messages.txt)"
}
sed 3d good.xxd > damaged.txt
damaged "a lost line" xxd "Error: hexdump line 3 has offset 00000030 where 00000020 was due"
: > empty.img
od empty.img > empty.od
rm -f empty.bin
deadline "${tool[@]}" -q -l auto empty.od && [ -e empty.bin ] && [ ! -s empty.bin ] ||
  fail "od's dump of an empty file under auto"
# Every other damage, and what each rule says of it, is the in-process
# table's (tests/damaged_dumps_test.cpp); this one goes through the tool.

# After the end line or the last row, lines that are no part of a dump (a
# shell's prompt, the next command, empty lines before them) are skipped
# and counted in a note.
for dump in good.hd good.xxd good.od; do
  { cat "$dump"; echo; echo 'user@host:~$ ls -l'; } > followed.txt
  rm -f followed.bin
  status=0
  deadline "${tool[@]}" -q -l auto -o followed.bin followed.txt > messages.txt 2>&1 || status=$?
  [ "$status" -eq 0 ] && cmp -s followed.bin mixed.img &&
    [ "$(cat messages.txt)" = "Note: 2 lines of other messages were skipped" ] ||
    fail "$dump followed by a prompt: status $status: $(head -c 300 messages.txt)"
done

# Behaviours pinned one by one: each case fails when its rule is taken out.
converts() {
  local name=$1 layout=$2 dump=$3 image=$4
  rm -f pinned.bin
  deadline "${tool[@]}" -q -l "$layout" -o pinned.bin "$dump" > messages.txt 2>&1 && cmp -s pinned.bin "$image" ||
    fail "$name: $(head -c 300 messages.txt)"
}
# Words whose order no text tells, held to the end of a second pass into
# standard output: xxd's are in memory order.
head -c 64 /dev/zero | tr '\000' '\001' > dots.img
xxd -g4 dots.img > dots.txt
deadline "${tool[@]}" -q -l xxd -o - dots.txt > pinned.bin && cmp -s pinned.bin dots.img ||
  fail "held words written at the end of a second pass to standard output"
# xxd -e -g2: rows of dots wait for the row whose text tells the order, and
# a row of zeros between them doesn't overtake them.
{ head -c 32 dots.img; head -c 16 /dev/zero; printf 'ABCDEFGHIJKLMNOP'; } > told.img
xxd -e -g2 told.img > told.txt
converts "held rows of dots before the row that tells their order" xxd told.txt told.img
converts "held rows of dots before the row that tells their order, under auto" auto told.txt told.img
# -l auto reads this tool's own layout past 64 KiB, where its four-digit
# offsets wrap.
head -c 70000 mixed.img > wrap.img
hexdump -v -e '"%08_ax: " 16/1 "%02x "' -e '"  " 16/1 "%_p" "\n"' wrap.img | cut -b 5- > wrap.txt
converts "the fixed layout past 64 KiB under auto" auto wrap.txt wrap.img
deadline "${tool[@]}" -q - < wrap.txt > pinned.bin && cmp -s pinned.bin wrap.img ||
  fail "the fixed layout under auto, its bytes given in a second pass"
sed 3d good.xxd > damaged.txt
rm -f damaged.bin
deadline "${tool[@]}" -q -l xxd -o damaged.bin damaged.txt > messages.txt 2>&1 || true
[ "$(grep -c '^Error' messages.txt)" -eq 1 ] || fail "a lost row gives one message: $(head -c 300 messages.txt)"
for name in xxq ke auto2 ''; do
  status=0
  deadline "${tool[@]}" -l "$name" -t good.xxd > messages.txt 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "-l '$name' was taken as a layout"
done
status=0
true | { sleep 0.2; deadline "${tool[@]}" -q - > pinned.bin; } || status=$?
[ "$status" -eq 0 ] && [ ! -s pinned.bin ] || fail "an empty, closed pipe is no empty dump: status $status"

# Under several names, each note follows its own name's header.
{ cat good.xxd; echo 'user@host:~$'; } > noted1.txt
cp noted1.txt noted2.txt
rm -f noted1.bin noted2.bin
deadline "${tool[@]}" -l auto noted1.txt noted2.txt > messages.txt 2>&1 || fail "notes under several names: status $?"
[ "$(grep -c '^Note: 1 line of other messages was skipped$' messages.txt)" -eq 2 ] &&
  [ "$(sed -n 3p messages.txt)" = "Note: 1 line of other messages was skipped" ] &&
  [ "$(sed -n 6p messages.txt)" = "==> noted2.txt <==" ] ||
  fail "notes under several names: $(cat messages.txt)"

# A dump quoted in a mail's reply or indented by a document reads as its
# own layout, with the mail's lines before and after it skipped; a line of
# it without the quote is a bad line.
for quote in '> ' '>> ' '> > > ' '+' '    ' "$(printf '\t')"; do
  for pair in "good.xxd xxd" "good.hd hd" "good.od od"; do
    read -r dump layout <<<"$pair"
    { echo 'On Monday, someone wrote:'; sed "s/^/$quote/" "$dump"; echo "$quote" | sed 's/ *$//'; echo; echo 'Thanks'; } > quoted.txt
    for asked in "$layout" auto; do
      rm -f quoted.bin
      status=0
      deadline "${tool[@]}" -l "$asked" -o quoted.bin quoted.txt > messages.txt 2>&1 || status=$?
      want="OK."
      [ "$asked" = auto ] && want="layout $layout: OK."
      [ "$status" -eq 0 ] && cmp -s quoted.bin mixed.img && grep -qF "$want" messages.txt ||
        fail "$dump quoted with '$quote', -l $asked: status $status: $(head -c 300 messages.txt)"
    done
  done
done

# What is accepted besides: CR LF on every line, stripped trailing blanks,
# no line feed at the end, empty lines after the end line.
for blanks in 'AB  ' 'ABCDEFGHIJKLMN  OP' '    '; do
  printf '%s' "$blanks" > blanks.img
  xxd blanks.img | sed 's/ *$//' > stripped.txt
  rm -f stripped.bin
  deadline "${tool[@]}" -q -l auto stripped.txt && cmp -s stripped.bin blanks.img ||
    fail "stripped blanks: '$blanks'"
done
sed 's/$/\r/' good.od > crlf.txt
deadline "${tool[@]}" -q -l auto -o crlf.bin crlf.txt && cmp -s crlf.bin mixed.img || fail "CR LF"
{ cat good.hd; printf '\n\n'; } | head -c -1 > tail.txt
deadline "${tool[@]}" -q -l hd -o tail.bin tail.txt && cmp -s tail.bin mixed.img || fail "empty lines at the end"

# A '*' that hides 2^52 bytes: a test needs no time for them, and a full
# output stops them at its first failed write.
printf '00000000  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\n*\n10000000000000\n' > huge.txt
deadline "${tool[@]}" -q -t -l hd huge.txt || fail "-t on a '*' that hides 2^52 bytes"
status=0
deadline "${tool[@]}" -q -l hd -o /dev/full huge.txt > messages.txt 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -qF "Error 28 writing file /dev/full" messages.txt ||
  fail "a '*' that hides 2^52 bytes into /dev/full: status $status: $(cat messages.txt)"

# Under several names, -l auto finds each name's layout on its own.
xxd three.img > first.txt
hexdump -C mixed.img > second.txt
od -A o -t x1 whole.img > third.txt
rm -f first.bin second.bin third.bin
deadline "${tool[@]}" -q -l auto first.txt second.txt third.txt &&
  cmp -s first.bin three.img && cmp -s second.bin mixed.img && cmp -s third.bin whole.img ||
  fail "-l auto under several names"

# The names -l makes.
for pair in "fw.txt:fw.bin" "dump:dump.bin" ".cfg:.cfg.bin" "d.x/dump:d.x/dump.bin" "a.hexdump:a.bin"; do
  name=${pair%%:*}
  made=${pair#*:}
  mkdir -p d.x
  xxd three.img > "$name"
  rm -f "$made"
  deadline "${tool[@]}" -q -l xxd "$name" && cmp -s "$made" three.img || fail "$name should make $made"
done
xxd three.img > x.bin
status=0
deadline "${tool[@]}" -l xxd x.bin > messages.txt 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -qF "Error: output file x.bin is the input file" messages.txt ||
  fail "x.bin makes itself: status $status: $(cat messages.txt)"
status=0
deadline "${tool[@]}" -l nonsense x.bin > messages.txt 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -qF "unhexdump: -l nonsense: no such layout" messages.txt ||
  fail "-l nonsense: status $status: $(cat messages.txt)"

[ "$failed" -eq 0 ] && echo "other layouts: every dump came back, every damaged one was refused"
exit "$failed"
