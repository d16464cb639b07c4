#pragma once

#include "line_reader.h"

// The second pass, over a reader rewound to the start: creates or appends to
// output_name, writes the 16 bytes of each line, closes the output and the
// input, and reports the outcome. Returns the exit status: 0 when every line
// reached the file, 1 otherwise (and when the output can't be opened).
int convert_hexdump_file(line_reader *reader, const char *input_name, const char *output_name);
