// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "io/file_calls.h"
#include "io/line_reader.h"
#include "cli/run_files.h"
#include "passes/checksum_checks.h"

// Which of descriptors 0, 1 and 2 were closed when the process started, and
// so are /dev/null now.
struct closed_at_start {
    bool input;
    bool output;
    bool error;
};

// One run: one input name ("-" for standard input) into the output name
// made from it, the one given (output), or standard output ("-"); or, as a
// test, into none.
struct run_request {
    const char *input_name;
    const char *output; // null: the name made from the input name
    bool quiet;
    closed_at_start closed;
    const char *header_name; // heads its messages in a command of several names; or null
    bool strict;
    bool test_only;
    bool force;
    // -l's, or null: the fixed layout and the name rule for NAME.hexdump,
    // and -l auto where no name is made from the input's.
    const dump_layout *layout = nullptr;
    byte_order order = ORDER_UNKNOWN; // --endian's
    bool append = false; // --append: an existing output under -l is appended to
    int64_t selected_dump = 0; // --dump's N, or 0 for the whole input
    checksum_requests checksums = {}; // --map, --crc32, --sha256
    bool split = false; // --split: each dump into its own file
    bool image = false; // --image: each dump at its address, less base where base_given
    bool base_given = false;
    uint64_t base = 0;
};

// Refuses what can't be converted safely (a name without ".hexdump", a
// standard output or error that is a file of the run, a stream that would
// be drained), opens the input, checks every line, and only when all pass,
// gives the bytes to the output. Returns the exit status.
int run_conversion(const run_request &request, const file_calls *calls);

// The second pass of a run whose check passed over reader, which counted
// lines_checked, and the run's end: rewinds, opens the output, converts,
// and reports how the input and the output ended. Returns the exit status.
int convert_in_second_pass(run_files *files, line_reader *reader, int64_t lines_checked);
