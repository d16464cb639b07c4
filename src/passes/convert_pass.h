// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "io/block_writer.h"
#include "layouts/layout.h"
#include "io/line_reader.h"

// How the input read by the second pass stood against the lines checked.
enum input_ending {
    READ_AS_CHECKED, // every line checked was read, and then the end
    INPUT_SHRANK,    // it ended before the last line checked
    INPUT_GREW,      // it holds more lines than were checked
    INPUT_READ_FAILED,
    // Not the pass's finding but the run's: its size or time stamps moved
    // since it was opened.
    INPUT_CHANGED,
};

struct second_pass_result {
    bool blocks_lost; // some line's bytes didn't reach the writer
    input_ending ending;
    int64_t lines_read;
    int read_error; // errno, after INPUT_READ_FAILED
};

// The second pass (second_pass_of's), over a reader rewound to where the
// input starts: hands the bytes of each of the lines_checked lines of the
// pass's layout that the first pass passed to writer, and reports what
// belongs to a line (a line that changed length, a lost block). How the
// input ended is the caller's to report. A writer that gives up ends the
// pass at once.
second_pass_result convert_hexdump_file(line_reader *reader, layout_pass *pass,
                                        int64_t lines_checked, block_writer *writer);
