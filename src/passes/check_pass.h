// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "io/block_writer.h"
#include "io/kept_warnings.h"
#include "io/line_reader.h"
#include "layouts/layout.h"
#include "kernels/strict_layout.h"

enum check_result { ALL_LINES_WELL_FORMED, BAD_LINES_FOUND, CHECK_READ_FAILED };

// The first pass, over the lines of the pass's layout: reads every line
// and reports each one that isn't a line of it, printing the progress text
// first, and counts the lines in *lines_checked. A read failure is
// reported here too, naming input_name.
// Given the one read's copy (check_pass_of's; a writer that gives up, or
// null for none), it also decodes every line into it, keeping the
// warnings, for as long as the copy stays whole (no write failed, and
// every warning fits the table) and every line is well-formed, and flushes
// it at the end.
// Strict, it also judges every well-formed line of the fixed layout by the
// strict layout, its offset and its text (strict_layout.h), and reports
// each line that fails as a bad line; the layouts of rows are always so.
// The blocks of the lines checked go in *blocks_checked, when given.
check_result check_hexdump_lines(line_reader *reader, layout_pass *pass, const char *input_name,
                                 int64_t *lines_checked, int64_t *blocks_checked = nullptr);
