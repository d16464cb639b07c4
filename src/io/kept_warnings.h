// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/file_calls.h"

// The warnings of a run that writes its output before it may print them:
// kept in line order, to be printed once the output is in place. A table
// that fills is written to a spill file, an unnamed file made in the spill
// folder when it first fills, where there is one (a stream's, which can't
// be read again to find them, or a replacement's), and starts again.
constexpr size_t KEPT_WARNINGS_CAPACITY = 1024;

struct kept_warnings {
    struct warning {
        int64_t line_number;
        int pairs;
    } entries[KEPT_WARNINGS_CAPACITY];
    size_t count;
    bool overflowed; // more than the table holds: they can't all be printed later
    const file_calls *calls;
    const char *spill_folder; // null: none
    int spill_fd;      // -1 until the table first fills
    size_t spilled;    // records in the spill file, before those of the table
    int spill_error;   // errno of a failed open of, or write to, the spill file, or 0
};

// An empty table, spilling into an unnamed file in spill_folder (or null
// for none) through calls.
void kept_warnings_init(kept_warnings *kept, const file_calls *calls, const char *spill_folder);

// Closes the spill file, when there is one.
void kept_warnings_release(kept_warnings *kept);

// Walks the warnings of a table in line order: the spilled ones first.
struct warning_cursor {
    const kept_warnings *kept;
    size_t next; // of the spilled records, then of the table's
    kept_warnings::warning read[64];
    size_t read_count, read_next;
    int error; // errno of a failed read of the spill file, or 0
};

void warning_cursor_init(warning_cursor *cursor, const kept_warnings *kept);
// The next warning, or false at the end or on a read error.
bool next_warning(warning_cursor *cursor, kept_warnings::warning *warning);

// Prints every warning, in line order. Returns false when the spill file
// can't be read back, after printing what it could.
bool print_kept_warnings(const kept_warnings *kept);

// Keeps a warning for line line_number, whose pairs pairs hold no number:
// in the table, or, when it is full, in the spill file; where neither can
// take it, the table is marked overflowed.
void keep_warning(kept_warnings *kept, int64_t line_number, int pairs);
