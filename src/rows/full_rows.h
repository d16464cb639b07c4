// SPDX-License-Identifier: MIT
// Full rows of a known form, the whole width of their layout: each laid
// out once as a table of where its digits, text and other characters
// stand (full_row_kernels.h), and checked against it: a lone row one
// character at a time, a run of rows by the kernel of the decoder's path,
// by vector on x86-64 for rows of up to 16 bytes. Any line that these checks don't
// pass is the plain reading's (dump_rows.h), which they are tested against.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/decoder_paths.h"
#include "rows/row_form.h"
#include "rows/row_scratch.h"

// A full row whose every character is as its form lays it out: its
// bytes and offset in *parsed. False for any other line. The template is
// laid out in scratch, and kept there for the rows after.
bool read_full_row(const row_form &form, const char *line, size_t length, parsed_line *parsed,
                   row_scratch *scratch);

// How many of the lines at lines (available bytes, a line end of
// line_end_bytes each: 1 for LF, 2 for CR LF), at most max_rows, are full
// rows in a row, the first with offset due in base and each after it a row
// further, every character as read_row would pass it: the run of full rows
// that the passes take together. Their bytes go in bytes, a row's apart,
// with room for 16 bytes from the last row's start, and *line_stride is how
// far apart the lines stand. Given a lead, each row stands that many
// characters into its line, after what the caller checks: a log's wrappers.
// This tool's own layout takes -s's judge of runs, on LF line ends alone.
size_t full_rows_passing(const row_form &form, int base, uint64_t due, const unsigned char *lines,
                         size_t available, size_t line_end_bytes, size_t max_rows,
                         unsigned char *bytes, size_t *line_stride, row_scratch *scratch,
                         size_t lead = 0);

// How many of rows lines, stride apart from first, hold text at column at:
// a run's quote, what stands before its offsets.
size_t rows_holding(const unsigned char *first, size_t rows, size_t stride, size_t at,
                    const char *text, size_t length);

// This tool's own layout in a second pass, its lines checked already: how
// many of the lines at lines, at most max_rows, are whole lines of 71
// characters and a line feed whose pairs are all digits, their bytes
// decoded into bytes.
size_t fixed_rows_decoded(const unsigned char *lines, size_t available, size_t max_rows,
                          unsigned char *bytes);

// The same on path, which this processor must support: the chosen one's
// kernel of full rows (decoder_paths.h) takes the rows it can, the table's
// the rest.
size_t full_rows_passing_on(const decoder_path &path, const row_form &form, int base, uint64_t due,
                            const unsigned char *lines, size_t available, size_t line_end_bytes,
                            size_t max_rows, unsigned char *bytes, size_t *line_stride,
                            row_scratch *scratch, size_t lead = 0);
