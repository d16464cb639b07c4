// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "block_writer.h"
#include "file_calls.h"
#include "line_conversion.h"
#include "line_reader.h"

enum check_result { ALL_LINES_WELL_FORMED, BAD_LINES_FOUND, CHECK_READ_FAILED };

// The blocks of a run that reads the input once, written as the check goes
// into a file that only gets its name once the check has passed.
struct one_read_copy {
    block_writer writer; // made without reports: the first loss gives the copy up
    kept_warnings warnings;
    bool intact; // every block so far is in the file, and every warning in the table
};

// Starts a copy into fd, a file open for writing, through the check pass's
// own batch of blocks.
void start_one_read_copy(one_read_copy *copy, const file_calls *calls, int fd);

// The first pass: reads every line and reports each one whose length isn't
// HEXDUMP_LINE_BYTES, printing the progress text first, and counts the lines
// in *lines_checked. A read failure is reported here too, naming input_name.
// With a copy, it also decodes every line into it for as long as the copy
// stays intact and every line is well-formed, and flushes it at the end.
check_result check_hexdump_lines(line_reader *reader, const char *input_name,
                                 int64_t *lines_checked, one_read_copy *copy);
