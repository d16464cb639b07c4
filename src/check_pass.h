// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "line_reader.h"

enum check_result { ALL_LINES_WELL_FORMED, BAD_LINES_FOUND, CHECK_READ_FAILED };

// The first pass: reads every line and reports each one whose length isn't
// HEXDUMP_LINE_BYTES, printing the progress text first, and counts the lines
// in *lines_checked. A read failure is reported here too, naming input_name.
check_result check_hexdump_lines(line_reader *reader, const char *input_name,
                                 int64_t *lines_checked);
