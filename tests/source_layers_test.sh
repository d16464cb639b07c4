#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The folders of src/ are layers, highest first; a file includes only files
# of its own layer or of one below it, so that the data's way through the
# tool reads from the top down and no lower layer knows a higher one. The
# capture's folder is a filter above the rows' reading.
set -euo pipefail
src=$1
layers=(cli passes layouts rows/capture rows io kernels report)

layer_of() {
  local path=$1 n
  for n in "${!layers[@]}"; do
    case "$path" in "${layers[$n]}"/*) echo "$n"; return ;; esac
  done
  echo "none"
}

status=0
cd "$src"
while IFS= read -r file; do
  own=$(layer_of "$file")
  if [ "$own" = none ]; then
    echo "$file stands in no layer (${layers[*]})"
    status=1
    continue
  fi
  while IFS= read -r included; do
    [ -e "$included" ] || { echo "$file includes \"$included\", which is no path under src/"; status=1; continue; }
    theirs=$(layer_of "$included")
    if [ "$theirs" = none ] || [ "$theirs" -lt "$own" ]; then
      echo "$file (${layers[$own]}) includes $included, a higher layer"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | grep -v '^version\.h$')
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)
exit "$status"
