// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <sys/stat.h>

#include "line_reader.h"
#include "output_file.h"

// The second pass, over a reader rewound to the start: creates or appends to
// output_name, writes the 16 bytes of each line, closes the output and
// reports the outcome. input_status is the open input's, to refuse an output
// that is the input itself; lines_checked is the first pass's count, to tell
// an input that shrank between the passes. Returns the exit status: 0 when
// every line reached the file, 1 otherwise (and when the output can't be
// opened or is the input).
int convert_hexdump_file(line_reader *reader, const char *input_name,
                         const struct stat &input_status, int64_t lines_checked,
                         const char *output_name, const output_calls *output);
