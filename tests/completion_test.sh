#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion offers .hexdump files, folders and the options, and
# any file after -o, names that hold : or = included. Checked through the function, as bash calls it,
# with and without the bash-completion helpers, and where tmux is installed,
# through a real interactive bash.
set -euo pipefail
completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# One tmux server per session, each on its own socket: a server just killed
# may still hold its socket when the next one starts. The sockets are in a
# folder of the test's own, not in tmux's shared /tmp/tmux-UID, and go with it.
helpers=/usr/share/bash-completion/bash_completion
dir=$(mktemp -d)
sockets=$(mktemp -d)
trap 'for s in "$sockets"/*; do [ -S "$s" ] && tmux -S "$s" kill-server 2>/dev/null || true; done; rm -rf "$dir" "$sockets"' EXIT
cd "$dir"
mkdir sub dumps.hexdump 'dir:1'
touch -- a.hexdump b.txt 'with space.hexdump' sub/c.hexdump --help.hexdump \
  'x:y.hexdump' 'k=v.hexdump' 'dir:1/d.hexdump'

# complete LINE: the replies for the word at the end of LINE, split into
# words as bash splits them, at blanks and at : and =.
complete_line() {
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    COMP_WORDS=()
    local rest=$1 word
    while [[ $rest =~ ^[[:space:]]*([:=]+|([^[:space:]:=\\]|\\.)+) ]]; do
        word=${BASH_REMATCH[1]}
        COMP_WORDS+=("$word")
        rest=${rest#*"$word"}
    done
    [[ $COMP_LINE =~ [[:space:]]$ || ${#COMP_WORDS[@]} -eq 0 ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _unhexdump
    if [[ ${#COMPREPLY[@]} -gt 0 ]]; then printf '%s\n' "${COMPREPLY[@]}" | sort -u | paste -sd '|'; fi
}

failed=0
check() {
    local expected=$1 line=$2 got
    got=$(complete_line "$line")
    if [[ $got != "$expected" ]]; then
        echo "$mode: completing '$line': expected [$expected], got [$got]"
        failed=1
    fi
}

run_cases() {
    check '--help.hexdump|a.hexdump|dir:1|dumps.hexdump|k=v.hexdump|sub|with space.hexdump|x:y.hexdump' 'unhexdump '
    check 'a.hexdump' 'unhexdump a'
    check 'sub' 'unhexdump s'
    check 'sub/c.hexdump' 'unhexdump sub/'
    check '--|--append|--base|--crc32|--dump|--endian|--force|--help|--image|--layout|--map|--output|--quiet|--sha256|--split|--strict|--test|--version' 'unhexdump --'
    check '' 'unhexdump -l auto --crc32 '
    # A dump's number is offered nothing, and the name after it is a name.
    check '' 'unhexdump -l auto --dump '
    check 'b.txt' 'unhexdump -l xxd --dump 2 b'
    check 'big|little' 'unhexdump -l auto --endian '
    check 'little' 'unhexdump --endian l'
    check 'little' 'unhexdump --endian=l'
    check 'b.txt' 'unhexdump -l xxd --endian big b'
    check '-s' 'unhexdump -s'
    # With -o given, a name may be any file.
    check 'b.txt' 'unhexdump -o x.bin b'
    check 'b.txt' 'unhexdump -qo x.bin b'
    check 'b.txt' 'unhexdump -sfo x.bin b'
    check 'b.txt' 'unhexdump -t b'
    # -l takes a layout's name, and then any file.
    check 'hd|hexdump' 'unhexdump -l h'
    check 'auto' 'unhexdump -ql a'
    check 'od' 'unhexdump --layout o'
    check 'b.txt' 'unhexdump -l xxd b'
    check 'b.txt' 'unhexdump -qt b'
    check 'b.txt' 'unhexdump --output=x.bin b'
    check '-q' 'unhexdump -o x.bin -q'
    check '' 'unhexdump x.hexdump -o -q'
    check '--help.hexdump' 'unhexdump --help.'
    check '--help.hexdump|a.hexdump|dir:1|dumps.hexdump|k=v.hexdump|sub|with space.hexdump|x:y.hexdump' 'unhexdump a.hexdump '
    # After -o, any file; after --, names only.
    check '--help.hexdump|a.hexdump|b.txt|dir:1|dumps.hexdump|k=v.hexdump|sub|with space.hexdump|x:y.hexdump' 'unhexdump -o '
    check 'b.txt' 'unhexdump -q --output b'
    check 'b.txt' 'unhexdump --output=b'
    check 'a.hexdump' 'unhexdump -o -q a'
    check '--help.hexdump' 'unhexdump -- --h'
    # Bash replaces only what follows the last : or =.
    check 'y.hexdump' 'unhexdump x:'
    check 'y.hexdump' 'unhexdump x:y'
    check 'v.hexdump' 'unhexdump k='
    check '1' 'unhexdump dir:'
    check '1/d.hexdump' 'unhexdump dir:1/'
    check 'a.hexdump' 'unhexdump x:y.hexdump a'
}

mode="plain bash"
(source "$completion"; run_cases; exit "$failed") || failed=1
if [[ -r $helpers ]]; then
    mode="with bash-completion"
    (source "$helpers"; source "$completion"; run_cases; exit "$failed") || failed=1
else
    echo "bash-completion not installed: checked without its helpers only"
fi

# A real interactive bash: type a partial name, press Tab, read the line.
if command -v tmux >/dev/null; then
    for loaded in no yes; do
        [[ $loaded == yes && ! -r $helpers ]] && continue
        socket=$sockets/$loaded
        setup="cd '$dir'; PS1='> '"
        [[ $loaded == yes ]] && setup+="; source '$helpers'"
        setup+="; source '$completion'; clear; echo ready"
        tmux -S "$socket" -f /dev/null new-session -d -x 200 -y 20 \
            "env -i TERM=screen HOME='$dir' HISTFILE=/dev/null bash --norc --noprofile -i"
        tmux -S "$socket" send-keys "$setup" Enter
        # On a loaded machine the shell may take a while to get there.
        for _ in $(seq 100); do
            tmux -S "$socket" capture-pane -p | grep -qx 'ready' && break
            sleep 0.1
        done
        for typed in 'x:' 'k=' 'dir:1/'; do
            case $typed in
                x:) want='x:y.hexdump' ;;
                k=) want='k=v.hexdump' ;;
                dir:1/) want='dir:1/d.hexdump' ;;
            esac
            tmux -S "$socket" send-keys C-u "unhexdump $typed" Tab
            got=
            for _ in $(seq 50); do
                sleep 0.1
                got=$(tmux -S "$socket" capture-pane -p | grep '^> unhexdump' | tail -n 1 | sed 's/ *$//' || true)
                [[ $got == "> unhexdump $want" ]] && break
            done
            if [[ $got != "> unhexdump $want" ]]; then
                echo "interactive bash (helpers: $loaded): typed '$typed' + Tab, got [$got], expected [> unhexdump $want]"
                failed=1
            fi
        done
        tmux -S "$socket" kill-server
    done
else
    echo "tmux not installed: no interactive check"
fi

[[ $failed -eq 0 ]] && echo "completion: every case passed"
exit "$failed"
