// SPDX-License-Identifier: MIT
// What the filter above the rows' reading (dump_reading.h) holds of a dump
// as it was pasted or captured: each variant's state in its own type,
// beside the rows' reading.
#pragma once

#include <cstdint>

#include "rows/capture/capture_lines.h"
#include "rows/row_reading.h"

// Where a dump's rows stand: alone, or among other lines in a serial
// console's capture or a kernel log, or as an array's values in source
// code (C's, xxd -i's, and their kin's).
enum dump_capture : unsigned char { CAPTURE_NONE, CAPTURE_CONSOLE, CAPTURE_LOG, CAPTURE_SOURCE };

// The -l name of a capture's layout; null for none.
constexpr const char *capture_layout_name(dump_capture capture)
{
    return capture == CAPTURE_CONSOLE ? "uboot"
           : capture == CAPTURE_LOG   ? "kernel"
           : capture == CAPTURE_SOURCE ? "c"
                                       : nullptr;
}

// The grammar of a capture's rows: xxd's for U-Boot's and the kernel's,
// whose first row tells their units, and C's for source code.
constexpr const row_grammar *capture_rows(dump_capture capture)
{
    return capture == CAPTURE_SOURCE ? &C_ROWS : &XXD_ROWS;
}

// The quote or indentation every line of a pasted dump starts with, as the
// first row's line shows it.
struct paste_quote {
    static constexpr size_t MAX_QUOTE = 64;
    bool known;
    size_t length;
    char text[MAX_QUOTE];
};

// A capture's lines that are no rows: other messages, skipped; and those
// after a row, which after the last row are skipped too, but which a row
// after them makes bad lines. Only U-Boot's prompts may stand between
// rows, where md was run again.
struct capture_lines_between {
    int64_t other_messages;
    int64_t first_line;
    int64_t last_line;
    int64_t count;
    int64_t data_line; // the first skipped line that holds the dump's data
    bool prompt;
    int64_t prompt_line_end_mixed; // a prompt among them with the other line end
    bool prompt_ends_in_cr_lf;
};

// A console's: U-Boot's md command before a chunk of rows, at line md_line:
// where the chunk starts and how many units it holds, where it says; and
// the dump's bytes before the chunk.
struct console_capture {
    bool short_row_unpadded; // the oldest U-Boot's: it must be the last
    bool md_open;
    bool md_first_row_due;
    int64_t md_line;
    md_command md;
    uint64_t md_chunk_start;
};

// A log's: what stands before each row's offset, the caller's prefix.
struct log_capture {
    static constexpr size_t MAX_PREFIX = 256;
    char prefix[MAX_PREFIX];
    size_t prefix_length;
};

// Source code's: where its array, or its run of byte strings, stands among
// the lines, and the length that xxd -i's "unsigned int NAME_len = N;"
// says it has.
struct source_capture {
    enum { BEFORE_ARRAY, IN_ARRAY, IN_STRINGS, AFTER_ARRAY } place;
    bool c_strings;        // the run's strings are C's ("\x4d"), not bytes (b'\x4d')
    int64_t opening_line;  // the line of its '{' or '[', or 0 for values alone
    bool in_comment;       // inside a /* */ comment that began on a line before
    int64_t length_line;   // the line that says its length, or 0
    uint64_t length;
    int64_t row_lacking_comma; // a row with no comma after its last value
};

// The checksums a board printed of its memory, each line's with the range
// the rows' reading watches for it; those past the room are counted.
struct board_checksums {
    static constexpr size_t MOST = row_reading::WATCHED_RANGES;
    struct line {
        int64_t number;
        board_checksum_line sum;
        size_t range;     // its index among the reading's watched ranges
        bool after_dumps; // a dump began before it, which it may name
    };
    size_t count;
    line lines[MOST];
    int64_t unwatched;
    int64_t first_unwatched;
};

struct dump_reading {
    dump_capture capture;
    source_capture source;
    char source_line[LONGEST_ROW_LINE]; // a line of source code, its comments blanked
    paste_quote quote;
    capture_lines_between between;
    console_capture console;
    board_checksums board;
    log_capture log;
    row_reading rows;
};
