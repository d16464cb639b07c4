// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "file_calls.h"
#include "file_identity.h"
#include "line_reader.h"

// The second pass, over a reader rewound to the start of the input: creates
// or appends to output_name, writes the 16 bytes of each of the
// lines_checked lines that the first pass passed, closes the output and
// reports the outcome. The output is refused when it is the input or
// standard output. Fewer lines than checked, more lines, or an input that
// changed in any way since it was opened, fail the run. Returns the exit
// status: 0 when every line reached the file, 1 otherwise.
int convert_hexdump_file(line_reader *reader, const input_file &input, int64_t lines_checked,
                         const char *output_name, const standard_files &standard,
                         const file_calls *calls);

// Closes the output fd and reports how the conversion into output_name
// ended: complete, unless the close fails too. Returns the exit status.
int close_output(const file_calls *calls, int fd, bool complete, const char *output_name);
