// SPDX-License-Identifier: MIT
// An array of bytes in source code, as the filter (dump_reading.h) reads it:
// xxd -i's, and C's, C++'s, Rust's, Go's, Python's and Java's arrays of
// hex values. The lines before its '{' or '[' (the declaration among
// them), its comments and what follows its closing bracket are read as
// such; each line of values goes to the rows' reading as a row of C_ROWS
// (row_grammars.h), with the comma after it, which every row but the last
// must have. xxd -i's "unsigned int NAME_len = N;" is held to the bytes.
#pragma once

#include "io/block_writer.h"
#include "io/line_reader.h"
#include "rows/capture/capture_state.h"

// Whether the line opens an array of values ("unsigned char x[] = {",
// "let raw = [0x4d, ...") or starts with values alone (xxd -i's from
// standard input): -l auto reads it as source code.
bool opens_source_array(const char *text, size_t length);

// A line of source code around or in an array.
[[nodiscard]] bool read_source_line(dump_reading *reading, const input_line &line,
                                    int64_t line_number, block_writer *writer);

// After the last of line_count lines: an array that never closed, a row
// without its comma, and a length said that isn't the bytes'. False after
// the message.
[[nodiscard]] bool finish_source_array(dump_reading *reading, int64_t line_count);
