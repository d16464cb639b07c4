// SPDX-License-Identifier: MIT
// The vector paths, one row of a table for each instruction set, best
// first, the portable one last: each carries every kernel of its set, the
// decoder of lines whose pairs are all two hexadecimal digits, the judge of
// the strict layout and the check of runs of full rows. One chooser takes,
// once at start-up, the first that this processor supports, or the one
// that the environment variable UNHEXDUMP_DECODER names; the tests, the
// fuzz target and the benchmark loop over them all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/full_row_kernels.h"
#include "kernels/strict_layout.h"

struct decoder_path {
    const char *name;
    bool (*supported)();
    // Fills block and returns true for a line whose pairs are all two
    // hexadecimal digits; returns false for any other.
    bool (*decode_pairs)(const unsigned char *line, unsigned char *block);
    // decode_digit_lines on this path.
    size_t (*decode_lines)(const unsigned char *lines, size_t count, unsigned char *blocks);
    // strict_decoded_lines_passing on this path.
    size_t (*judge_decoded_lines)(offset_reference *reference, const unsigned char *lines,
                                  const unsigned char *blocks, size_t count,
                                  int64_t first_line_number);
    // The check of a run of full rows laid out for the vector check: the
    // table's on the portable path.
    full_rows_kernel *full_rows;
};

// The path chosen at start-up.
const decoder_path &chosen_decoder_path();

extern const decoder_path DECODER_PATHS[];
extern const size_t DECODER_PATH_COUNT;

// The paths of the table that this processor runs, best first, as a list a
// range-for walks; the portable one always among them.
struct decoder_path_list {
    static constexpr size_t CAPACITY = 8;
    const decoder_path *paths[CAPACITY];
    size_t count;
    const decoder_path *const *begin() const { return paths; }
    const decoder_path *const *end() const { return paths + count; }
};
decoder_path_list supported_decoder_paths();
