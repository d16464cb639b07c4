#!/usr/bin/env bash
# The bash completion offers .hexdump files, folders and the options.
set -euo pipefail
source "$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir sub dumps.hexdump
touch -- a.hexdump b.txt 'with space.hexdump' sub/c.hexdump --help.hexdump

complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _unhexdump
    printf '%s\n' "${COMPREPLY[@]}" | sort -u | paste -sd '|'
}
check() {
    local expected=$1
    shift
    local got
    got=$(complete_words "$@")
    if [[ $got != "$expected" ]]; then
        echo "completing '${*: -1}': expected [$expected], got [$got]"
        exit 1
    fi
}
check '--help.hexdump|a.hexdump|dumps.hexdump|sub|with space.hexdump' unhexdump ''
check 'a.hexdump' unhexdump 'a'
check 'sub' unhexdump 's'
check 'sub/c.hexdump' unhexdump 'sub/'
check '--help|--version' unhexdump '--'
check '--help.hexdump' unhexdump '--help.'
check '' unhexdump a.hexdump ''
echo "completion: every case passed"
