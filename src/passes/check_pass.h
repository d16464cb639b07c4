// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "io/block_writer.h"
#include "io/kept_warnings.h"
#include "io/line_reader.h"
#include "layouts/layout.h"
#include "kernels/strict_layout.h"

enum check_result { ALL_LINES_WELL_FORMED, BAD_LINES_FOUND, CHECK_READ_FAILED };

// The first pass, over lines of the layout: reads every line and reports
// each one that isn't a line of it, printing the progress text first, and
// counts the lines in *lines_checked. A read failure is reported here too, naming input_name.
// Given the one read's copy (a writer that gives up, or null for none), it
// also decodes every line into it, keeping the warnings in
// one_read_warnings, for as long as the copy stays whole (no write failed,
// and every warning fits the table) and every line is well-formed, and
// flushes it at the end.
// Strict, it also judges every well-formed line by the strict layout, its
// offset and its text (strict_layout.h), and reports each line that fails as
// a bad line.
// The blocks of the lines checked go in *blocks_checked, when given.
// The strict judge of runs decoded into the copy is the decoder path's;
// tests give one that stops early, to show that what is copied follows each
// line's final verdict.
check_result check_hexdump_lines(line_reader *reader, const char *input_name,
                                 int64_t *lines_checked, block_writer *one_read_copy,
                                 kept_warnings *one_read_warnings, bool strict,
                                 decoded_lines_judge *judge = strict_decoded_lines_passing,
                                 const dump_layout *layout = &FIXED_LAYOUT,
                                 int64_t *blocks_checked = nullptr);
