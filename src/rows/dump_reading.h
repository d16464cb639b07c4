// SPDX-License-Identifier: MIT
// A dump of rows read line by line (dump_rows.h), as a whole: its line
// ends, its offsets from row to row, its '*' lines and what they hide, its
// short last row and its end line. Each fault is reported as it is met, in
// line order, and the bytes of a dump that has shown none go to a writer.
#pragma once

#include <cstdint>

#include "io/block_writer.h"
#include "rows/capture/capture_lines.h"
#include "rows/dump_rows.h"
#include "rows/word_hold.h"
#include "io/line_reader.h"

// Where a dump's rows stand: alone, or among other lines in a serial
// console's capture (U-Boot's md) or a kernel log (print_hex_dump).
enum dump_capture : unsigned char { CAPTURE_NONE, CAPTURE_CONSOLE, CAPTURE_LOG };

struct dump_reading {
    bool automatic;      // -l auto: the first row's layout is the dump's
    bool checked;        // the second pass, of a dump whose check passed
    const row_grammar *grammar; // the layout of rows asked for, or found
    dump_capture capture;
    byte_order asked_order; // --endian's, or ORDER_UNKNOWN
    bool form_known;
    bool no_layout; // auto found none: one message says so
    const char *found_layout; // the one auto found, by -l's name, or null
    // auto's lines before the first row, which a capture may have
    int64_t lines_before_rows;
    int64_t first_line_before_rows;
    row_form form;
    enum { NO_ROW_YET, AFTER_ROW, AFTER_SQUEEZE, AFTER_END } state;
    enum { LINE_END_UNKNOWN, LINE_END_LF, LINE_END_CR_LF } line_end;
    bool bad; // some line was reported
    uint64_t due[BASE_COUNT]; // the next offset, in each base of the form
    int64_t squeeze_line; // the last '*', negated once it was reported
    // A row shorter than a full one, which must be the last.
    bool short_row_open;
    int64_t short_row_line;
    size_t short_row_bytes;
    // Empty lines, which are allowed only at the end of the input.
    int64_t first_empty_line;
    int64_t empty_lines;
    int64_t last_line; // the last line that wasn't empty
    uint64_t bytes;    // of the dump, so far
    size_t last_row_bytes;
    unsigned char last_row[MAX_ROW_BYTES];
    parsed_line parsed;
    // A capture's lines after a row that are no rows: after the last row
    // they are skipped, but a row after them makes them bad lines. Only
    // U-Boot's prompts may stand between rows, where md was run again.
    int64_t first_line_between;
    int64_t last_line_between;
    int64_t lines_between;
    bool prompt_between;
    int64_t prompt_line_end_mixed; // a prompt among them with the other line end
    bool prompt_ends_in_cr_lf;
    bool short_row_unpadded; // the oldest U-Boot's: it must be the last
    int64_t other_messages;  // a log's lines without the dump's prefix
    // U-Boot's md command before a chunk of rows, at line md_line: where
    // the chunk starts and how many units it holds, where it says; and the
    // dump's bytes before the chunk.
    bool md_open;
    bool md_first_row_due;
    int64_t md_line;
    md_command md;
    uint64_t md_chunk_start;
    int64_t last_row_line;   // the line of the last row taken
    int64_t data_line_between; // the first skipped line that holds the dump's data
    // -l auto's first line that read as nothing but starts with digits: a
    // damaged row of the layout the lines after it show, or of none.
    int64_t pending_line;
    static constexpr size_t PENDING_TEXT = 512;
    size_t pending_length;
    char pending_text[PENDING_TEXT];
    static constexpr size_t MAX_PREFIX = 256;
    char prefix[MAX_PREFIX]; // a log's: what stands before each row's offset
    size_t prefix_length;
    bool addresses; // a log's rows show addresses, which the kernel may hash
    size_t column_shift; // the line's characters before its row, for messages
    // The quote or indentation every line of the dump starts with, taken
    // from the first row's line, and the part of it the current line had.
    static constexpr size_t MAX_QUOTE = 64;
    bool quote_known;
    size_t quote_length;
    char quote[MAX_QUOTE];
    size_t line_quote;
    // The line being read, after its quote: what a message may say of it.
    const char *line_text;
    size_t line_length;
    int64_t cut_line; // a row broken at its end, inside its hex
    // The words that wait for their order, or for the end line.
    word_hold words;
    // The bytes of the run of full rows taken last, and room for a vector
    // store past the last row.
    static constexpr size_t RUN_BYTES = 64 * 1024;
    unsigned char run_bytes[RUN_BYTES + 16];
    row_scratch scratch; // the readers of its rows write here
};

// A reading of a dump of grammar's rows, or of the layout its first row shows,
// standing where capture says, its words in order (or in the one their
// text shows, for ORDER_UNKNOWN).
void dump_reading_start(dump_reading *reading, bool automatic, const row_grammar &grammar,
                        dump_capture capture, byte_order order);

// Reads line line_number; its bytes, and those its '*' before it hides,
// go to writer (or nowhere, for null) while the dump has shown no fault.
// Returns false when the line was reported, or some bytes were lost.
[[nodiscard]] bool read_dump_line(dump_reading *reading, const input_line &line, int64_t line_number,
                    block_writer *writer);

// The run of full rows that lies whole in the reader's buffer and goes on
// from the row before, each line as read_dump_line would pass it, at most
// max_lines of them: *first is the first, and their bytes wait in the
// reading. Returns how many, after taking them from the reader; 0 where
// the dump stands anywhere but after a row, and for a line that isn't one.
[[nodiscard]] size_t take_full_rows(line_reader *reader, dump_reading *reading, size_t max_lines,
                      const unsigned char **first);

// Takes the count rows of that run into the reading, the first of them line
// first_line_number, and hands their bytes to writer as read_dump_line
// would. Returns false when some bytes were lost.
[[nodiscard]] bool put_full_rows(dump_reading *reading, size_t count, int64_t first_line_number,
                   block_writer *writer);

// Gives writer the bytes still held, those of words whose order no text
// told: xxd's are in memory order. Returns false when some were lost, or
// the order must be given, after the message.
[[nodiscard]] bool release_dump_bytes(dump_reading *reading, block_writer *writer);

// After the input's last line, line_count: reports a dump that ends where
// it can't, and gives writer the bytes still held. Returns false when it
// reported, or some bytes were lost.
[[nodiscard]] bool finish_dump_reading(dump_reading *reading, int64_t line_count, block_writer *writer);
