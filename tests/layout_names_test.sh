#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every list of the layouts that the tool, its manual page, its usage, the
# README and the completion show is the table of layouts, as the tool's
# own refusal of an unknown -l lists it: layout_names_test.sh SOURCE_DIR TOOL...
set -euo pipefail
source_dir=$1
shift
tool=("$@")
status=0
fail() { echo "FAIL: $*"; status=1; }

refusal=$("${tool[@]}" -l none - < /dev/null 2>&1 | head -n 1 || true)
listed=${refusal#*the layouts are }
[ "$listed" != "$refusal" ] || { echo "no list of layouts in: $refusal"; exit 1; }
# "a, b, ... and z" as words.
mapfile -t names < <(printf '%s\n' "$listed" | sed 's/ and /, /; s/, /\n/g')
[ "${#names[@]}" -ge 2 ] || { echo "too few layouts in: $listed"; exit 1; }
all=${names[*]}
auto=${names[-1]}
[ "$auto" = auto ] || fail "the table's last layout is $auto, not auto"
found_by_auto=$(printf '%s, ' "${names[@]:0:${#names[@]}-1}")
found_by_auto=${found_by_auto%, }

completion=$(sed -n "s/^ *local layouts='\(.*\)'$/\1/p" "$source_dir/completion/unhexdump")
[ "$completion" = "$all" ] || fail "the completion offers '$completion', the table holds '$all'"

readme=$(sed -n 's/^unhexdump -l \([a-z|]*\) .*/\1/p' "$source_dir/README.md" | head -n 1 | tr '|' ' ')
[ "$readme" = "$all" ] || fail "README.md's usage lists '$readme', the table holds '$all'"

manual=$(awk '/^\.BI \\-l " layout/ {s=1; next} s && /^\.TP/ {exit} s' "$source_dir/unhexdump.1.in" |
  sed -n 's/^\.BR\{0,1\} \([a-z][a-z]*\)\( ,\)\{0,1\}$/\1/p' | tr '\n' ' ')
[ "${manual% }" = "$all" ] || fail "the manual page's -l lists '${manual% }', the table holds '$all'"

usage=$(grep '^| `-l LAYOUT`' "$source_dir/docs/usage.md" | sed 's/;.*//' | grep -o '`[a-z]*`' | tr -d '`' | tr '\n' ' ')
[ "${usage% }" = "$all" ] || fail "docs/usage.md's -l lists '${usage% }', the table holds '$all'"

# The whole help first: awk's early exit would close the pipe on the tool.
help=$("${tool[@]}" --help)
help=$(awk '/--layout=LAYOUT/ {s=1} s && /--endian=ORDER/ {exit} s' <<< "$help")
for name in "${names[@]}"; do
  grep -qw -- "$name" <<< "$help" || fail "--help's -l doesn't name $name"
done

no_layout=$(printf 'zz\n' | "${tool[@]}" -t -l auto - 2>&1 | grep -o 'no layout that -l auto knows (.*)' || true)
[ "$no_layout" = "no layout that -l auto knows ($found_by_auto)" ] ||
  fail "auto's refusal says '$no_layout', the table's layouts but auto are '$found_by_auto'"
for page in "$source_dir/docs/messages.md" "$source_dir/unhexdump.1.in"; do
  grep -q "auto knows ($found_by_auto)" "$page" || fail "$page doesn't show auto's refusal with ($found_by_auto)"
  grep -Fq "the layouts are $listed" "$page" || fail "$page doesn't show the refusal of -l with '$listed'"
done
exit "$status"
