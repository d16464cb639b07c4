// SPDX-License-Identifier: MIT
// The steps of a dump's reading (dump_reading.h) that its two files
// share: dump_reading.cpp takes rows, offsets, line ends and the words
// that wait (word_hold.h); captured_dump.cpp finds a dump among a
// console's or a log's lines.
#pragma once

#include "rows/dump_reading.h"

// dump_reading.cpp
int first_base(unsigned bases);
// value as the dump prints its offsets, into text (24 bytes): its length.
size_t format_due_offset(const dump_reading &reading, uint64_t value, char *text);
// Marks the dump bad; returns false.
bool fail(dump_reading *reading);
// The form the first row, line_number, shows, and parsed its offset's
// bases. False where its words' order can never be told, after the message.
[[nodiscard]] bool take_first_form(dump_reading *reading, const row_form &form, const parsed_line &parsed,
                     int64_t line_number);
// A row, with its bytes in parsed and its fault, if any but of the layout.
[[nodiscard]] bool take_row(dump_reading *reading, const parsed_line &parsed, const row_fault &fault,
              int64_t line_number, block_writer *writer);
// A line that breaks the layout: reported, the offsets going on past it.
[[nodiscard]] bool take_broken_line(dump_reading *reading, const row_fault &fault, int64_t line_number);
// A line of a known form, read into reading->parsed with its fault.
[[nodiscard]] bool take_known_row(dump_reading *reading, const row_fault &fault, int64_t line_number,
                    block_writer *writer);
// The line's end against the first line's; its CR comes off *length.
[[nodiscard]] bool take_line_end(dump_reading *reading, const input_line &line, int64_t line_number,
                   size_t *length);

// The held bytes, now that the order is known, go out in it.
[[nodiscard]] bool release_held_bytes(dump_reading *reading, block_writer *writer);

// captured_dump.cpp
// -l auto finds the dump in a capture.
void start_capture(dump_reading *reading, dump_capture capture);
// Whether the line is a row of an older U-Boot's md, with four blanks
// before its text, which no other layout prints.
[[nodiscard]] bool is_older_uboot_row(dump_reading *reading, const char *text, size_t length);
// -l auto's first line that is no row of a layout of its own.
[[nodiscard]] bool take_first_log_row(dump_reading *reading, const char *text, size_t length,
                        int64_t line_number, block_writer *writer);
// After a console's chunk of rows, at the next md command or the end:
// the rows must hold what its count asked for. False after the message.
[[nodiscard]] bool close_md_chunk(dump_reading *reading);
// A line of a console's capture or a kernel log.
[[nodiscard]] bool read_captured_line(dump_reading *reading, const input_line &line, int64_t line_number,
                        block_writer *writer);
// Where a run of a log's rows starts in its lines: *wrapper and *lead, the
// wrappers' width and theirs with the prefix, from the first line at line.
// False where no run can start there.
[[nodiscard]] bool lead_of_log_run(const dump_reading &reading, const char *line, size_t available,
                     size_t *wrapper, size_t *lead);
// How many of rows lines, stride apart from first, have the first's
// wrappers, but for their digits, and its prefix.
[[nodiscard]] size_t log_rows_alike(const unsigned char *first, size_t rows, size_t stride, size_t wrapper,
                      size_t lead);
