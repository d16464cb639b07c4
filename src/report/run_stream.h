// SPDX-License-Identifier: MIT
// Where a run's messages go and what stands between them, apart from the
// texts (messages.cpp): the stream start_run_messages chose, its header,
// whether the run is quiet, whether the last text left its line open, and
// the notes held until the check passes.
#pragma once

#include <cstdint>
#include <cstdio>

// The run's stream, once the run's header is on it.
FILE *run_out();
bool run_is_quiet();

// The check's texts about a line end without a line feed: the next text,
// or the abort message, ends the line first.
void leave_line_open();
bool line_is_open();
void end_open_line();
// The line was ended by the text just printed.
void forget_open_line();

// What the run holds to print once its check passed, or drops at its abort.
struct held_notes {
    int64_t skipped_log_lines; // a kernel log's other messages
    bool dump_without_offsets;
    bool dump_without_end_line; // hexdump -C's rows without '*' or end line: Go's hex.Dump
    // The '*' lines that stand for more than 16 MiB: how many, and the first.
    int64_t large_squeezes;
    int64_t large_squeeze_line;
    uint64_t large_squeeze_bytes;
    // The layout of -l that a fixed dump's bad first line is a row of, or null.
    const char *first_line_layout;
};
held_notes &run_notes();

void start_run_stream(FILE *stream, bool quiet, const char *header_name);
