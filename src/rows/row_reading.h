// SPDX-License-Identifier: MIT
// The rows of one dump (dump_rows.h) read as a whole: their line ends,
// their offsets from row to row, their '*' lines and what they hide, their
// short last row and their end line, the empty lines and the lines of no
// dump before and after them. Each fault is reported as it is met, in line
// order, and the bytes of a dump that has shown none go to a writer.
//
// A line reaches the reading as the filter above it (capture/dump_reading.h)
// hands it on: less a paste's quote, and, in a console's capture or a
// kernel log, as the row that stands behind the line's prompt, wrapper or
// prefix, whose columns the line's characters before it shift.
#pragma once

#include <cstdint>

#include "io/block_writer.h"
#include "io/checksums.h"
#include "io/line_reader.h"
#include "rows/dump_rows.h"
#include "rows/word_hold.h"
#include "report/messages.h"

// A range of addresses whose checksum a board printed, taken from the bytes
// of the first dump that holds it whole.
struct watched_range {
    checksum_kind kind;
    uint64_t first;
    uint64_t last;
    bool feeding;   // a dump holds its first byte, and the bytes after go in
    bool done;      // its last byte went in: result holds the digest
    int64_t dump;   // the dump it is taken from, from 1
    uint64_t next;  // the address due next
    running_checksums sums;
    checksum_digests result;
};

struct row_reading {
    bool automatic;      // -l auto: the first row's layout is the dump's
    bool checked;        // the second pass, of a dump whose check passed
    const row_grammar *grammar; // the layout of rows asked for, or found
    byte_order asked_order; // --endian's, or ORDER_UNKNOWN
    // Rows among a console's or a log's lines: words of an untold order
    // are no layout's memory order, and a capture without rows has none.
    bool among_other_lines;
    bool text_optional; // a log's rows, which the kernel prints without text too
    bool addresses;     // the rows show addresses, which the kernel may hash
    bool count_checked; // the filter held the bytes to a count: a lost line shows
    // Words without text whose order the offsets' base will tell
    // (hexdump's, in this machine's order, or od's, which must be told),
    // held until it does; and whether this machine's order was taken, or
    // the layout's targets' (WinDbg's little-endian).
    bool order_by_bases;
    bool host_order_taken;
    bool targets_order_taken;
    // A cell of 3 octal digits that starts with 0: od -t o1's or hexdump
    // -b's, which od -t u1's decimal bytes, padded with blanks, never show.
    bool octal_bytes_shown;
    bool form_known;
    bool no_layout; // auto found none: one message says so
    const char *found_layout; // the one auto found, by -l's name, or null
    const char *capture_layout; // -l's name of the capture the rows stand in, or null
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
    int64_t last_row_line; // the line of the last row taken
    uint64_t bytes;    // of the dump, so far
    size_t last_row_bytes;
    unsigned char last_row[MAX_ROW_BYTES];
    // od -c's rows, each with a line of hex words under it (od -cx): due
    // after a row of characters, and the words' order its first one told.
    bool companion_due;
    byte_order companion_order;
    parsed_line parsed;
    // Lines after a row that read as no part of the dump: after the last
    // row they are skipped, but a row after them makes them bad lines.
    int64_t first_line_between;
    int64_t last_line_between;
    int64_t lines_between;
    // -l auto's first line that read as nothing but starts with digits: a
    // damaged row of the layout the lines after it show, or of none.
    int64_t pending_line;
    static constexpr size_t PENDING_TEXT = 512;
    size_t pending_length;
    char pending_text[PENDING_TEXT];
    bool pending_only_for_hex_alone; // a damaged row only where the rows are hex alone
    // --dump=N's N: the one dump whose bytes go out, or 0 for every one.
    int64_t selected_dump;
    // --split's and --image's: every dump goes out, each to its own output
    // or its own place, which dump_begins is told of, with its first row,
    // before its first byte; several are no fault.
    bool splitting;
    bool (*dump_begins)(void *context, const dump_summary &dump);
    void *dump_begins_context;
    // The dumps begun so far, one after another, the first of them
    // recorded: the one being read at dumps - 1, as far as it has come.
    int64_t dumps;
    static constexpr int64_t RECORDED_DUMPS = 64;
    dump_summary dump_list[RECORDED_DUMPS];
    uint64_t written_bytes; // of the dumps ended, those whose bytes went out
    const row_grammar *start_grammar; // the one asked for: each dump's form is found from it
    // The checksums asked for: of each dump, and of the bytes that go out.
    unsigned dump_checksum_kinds;
    unsigned output_checksum_kinds;
    running_checksums dump_sums;
    running_checksums output_sums;
    checksum_digests dump_digests[RECORDED_DUMPS];
    checksum_digests output_digests; // at the reading's end
    // Where each dump's CRC-32 is taken, the output's is theirs joined, as
    // each dump that goes out ends, not taken a second time byte by byte.
    bool output_crc32_joined;
    uint32_t output_crc32;
    uint64_t emitted; // the dump's bytes taken in memory order, held ones once given
    static constexpr size_t WATCHED_RANGES = 16;
    size_t watched;
    watched_range ranges[WATCHED_RANGES];
    bool dump_begun; // the dump being read has its first row, and its record
    int64_t dump_first_row;
    bool dump_starts_at_zero;      // its first row's offset is 0
    int64_t lines_between_dumps;   // skipped, between one dump's rows and the next's
    // -l auto's first row, which is this layout's empty dump too: alone,
    // the two would give other bytes.
    const row_grammar *empty_dump_too;
    // The line being read, as the filter above set it: its text after the
    // quote, the quote's width, and the characters before the row.
    const char *line_text;
    size_t line_length;
    size_t line_quote;
    size_t column_shift;
    int64_t cut_line; // a row broken at its end, inside its hex
    // The words that wait for their order, or for the end line.
    word_hold words;
    // The bytes of the run of full rows taken last, and room for a vector
    // store past the last row.
    static constexpr size_t RUN_BYTES = 64 * 1024;
    unsigned char run_bytes[RUN_BYTES + 16];
    row_scratch scratch; // the readers of its rows write here
};

// A reading of a dump of grammar's rows, or of the layout its first row
// shows, its words in order (or in the one their text shows, for
// ORDER_UNKNOWN), standing alone until a filter above says otherwise.
void row_reading_start(row_reading *reading, bool automatic, const row_grammar &grammar,
                       byte_order order);

// What became of a line: it passed, it was reported (or some bytes were
// lost), or, under -l auto before any row, it is a row of no layout of the
// table's own, which a capture may still read.
enum line_verdict : unsigned char { LINE_PASSED, LINE_REPORTED, LINE_OF_NO_OWN_LAYOUT };

// Reads line line_number of a dump that stands alone; its bytes, and those
// its '*' before it hides, go to writer (or nowhere, for null) while the
// dump has shown no fault.
[[nodiscard]] line_verdict read_row_line(row_reading *reading, const input_line &line,
                                         int64_t line_number, block_writer *writer);

// -l auto's line before the first row that no layout reads: skipped as a
// line before the dump where it reads as no part of any, else held as a
// damaged first row, until a second such line shows there is no layout.
// False after the message.
[[nodiscard]] bool take_line_of_no_layout(row_reading *reading, const char *text, size_t length,
                                          int64_t line_number);

// Whether a line (its text after the quote) reads as no part of the dump:
// of its form's unit, or, before the form is known, of any; for hex alone,
// without what hex alone shows.
bool reads_as_no_part_of_rows(const row_reading &reading, const char *text, size_t length);

// The steps a filter above takes for the rows it finds among other lines.
int first_base(unsigned bases);
// value as the dump prints its offsets, into text (24 bytes): its length.
size_t format_due_offset(const row_reading &reading, uint64_t value, char *text);
// Marks the dump bad; returns false.
bool fail(row_reading *reading);
// The form the first row, line_number, shows, and parsed its offset's
// bases. False where its words' order can never be told, after the message.
[[nodiscard]] bool take_first_form(row_reading *reading, const row_form &form,
                                   const parsed_line &parsed, int64_t line_number);
// A row, with its bytes in parsed and its fault, if any but of the layout.
[[nodiscard]] bool take_row(row_reading *reading, const parsed_line &parsed,
                            const row_fault &fault, int64_t line_number, block_writer *writer);
// A line that breaks the layout: reported, the offsets going on past it.
[[nodiscard]] bool take_broken_line(row_reading *reading, const row_fault &fault,
                                    int64_t line_number);
// A line of a known form, read into reading->parsed with its fault.
[[nodiscard]] bool take_known_row(row_reading *reading, const row_fault &fault,
                                  int64_t line_number, block_writer *writer);
// The line's end against the first line's; its CR comes off *length.
[[nodiscard]] bool take_line_end(row_reading *reading, const input_line &line,
                                 int64_t line_number, size_t *length);
// The line reported in place of a row: the offsets due go on past it.
void skip_reported_row(row_reading *reading);
// The held bytes, now that the order is known, go out in it.
[[nodiscard]] bool release_held_bytes(row_reading *reading, block_writer *writer);

// How many full rows, of those that lie whole at first (available bytes)
// and go on from the row before, each lead characters after its line's
// start, at most max_lines: their bytes wait in the reading, and *stride
// is the characters of each line. 0 where the dump stands anywhere but
// after a row, and for a line that isn't one. The lines are not taken.
[[nodiscard]] size_t full_rows_at(row_reading *reading, const unsigned char *first,
                                  size_t available, size_t max_lines, size_t lead,
                                  size_t *stride);

// Takes the count rows of that run into the reading, the first of them line
// first_line_number, and hands their bytes to writer as a line would.
// Returns false when some bytes were lost.
[[nodiscard]] bool put_full_rows(row_reading *reading, size_t count, int64_t first_line_number,
                                 block_writer *writer);

// Whether the last row was broken at its end, inside its hex, with no line
// after it: a paste cut short.
bool last_row_was_cut(const row_reading &reading);

// Gives writer the bytes still held, those of words whose order no text
// told: xxd's are in memory order. Returns false when some were lost, or
// the order must be given, after the message.
[[nodiscard]] bool release_row_bytes(row_reading *reading, block_writer *writer);

// Whether a row of the dump's form, at offset 0 where another was due,
// starts another dump: where the dump started at 0, in a layout whose
// offsets count from 0 (or a log's, without addresses).
bool restarts_at_zero(const row_reading &reading, const parsed_line &row);

// Watches a range of addresses, first to last, for its checksum of kind,
// from the dumps read from now on. False where too many are watched.
bool watch_range(row_reading *reading, checksum_kind kind, uint64_t first, uint64_t last);

// The checksums of each dump, and of the bytes that go out, of the kinds
// given (checksum_bit's), from the start of the reading.
void ask_checksums(row_reading *reading, unsigned dump_kinds, unsigned output_kinds);
// The checksums of the bytes that went out, into reading->output_digests,
// at the reading's end.
void finish_output_checksums(row_reading *reading);

// The bytes of the dumps that go out (--dump=N's one, or all), so far.
uint64_t written_bytes(const row_reading &reading);

// Whether the dump being read is one whose bytes go out.
bool dump_goes_out(const row_reading &reading);

// Ends the dump being read before line_number, judging its end as the
// input's end would, and records it; the lines between it and the next
// dump's first row are skipped. The next dump's form is found afresh from
// its first row, or, with same_form, is this one's. Returns false when it
// reported, or some bytes were lost.
[[nodiscard]] bool end_dump(row_reading *reading, bool same_form, block_writer *writer);

// After the input's last line, line_count, and other_lines skipped by the
// filter above: reports a dump that ends where it can't, gives writer the
// bytes still held, and holds the notes of the lines skipped and of rows
// without offsets. Returns false when it reported, or some bytes were lost.
[[nodiscard]] bool finish_row_reading(row_reading *reading, int64_t line_count,
                                      int64_t other_lines, block_writer *writer);
