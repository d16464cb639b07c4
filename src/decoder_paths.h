// SPDX-License-Identifier: MIT
// The decoder's paths for lines whose pairs are all two hexadecimal digits,
// in one table, best first, the portable one last: the chooser takes the
// first that this processor supports (or the one the build forces), and the
// tests, the fuzz target and the benchmark loop over them all.
#pragma once

#include <cstddef>

struct decoder_path {
    const char *name;
    bool (*supported)();
    // Fills block and returns true for a line whose pairs are all two
    // hexadecimal digits; returns false for any other.
    bool (*decode_pairs)(const unsigned char *line, unsigned char *block);
    // decode_digit_lines on this path.
    size_t (*decode_lines)(const unsigned char *lines, size_t count, unsigned char *blocks);
};

extern const decoder_path DECODER_PATHS[];
extern const size_t DECODER_PATH_COUNT;
