# SPDX-License-Identifier: MIT
# Sourced by the shell tests: every random input comes from one seed, which
# a failure prints, and UNHEXDUMP_TEST_SEED=N replays. random_bytes COUNT
# DRAW prints COUNT bytes, the same for the same seed and DRAW; fail WHAT
# reports a failure, the first with the seed, and sets failed to 1.
seed=${UNHEXDUMP_TEST_SEED:-$(( $(date +%s%N) % 1000000 ))}
random_bytes() {
  perl -e 'srand($ARGV[0]); print pack("C*", map { int(rand(256)) } 1 .. $ARGV[1])' \
    "$((seed * 1000 + $2))" "$1"
}
seed_note() { echo "seed $seed: UNHEXDUMP_TEST_SEED=$seed replays this run"; }
failed=0
fail() { echo "FAILED: $*"; [ "$failed" -eq 1 ] || seed_note; failed=1; }
