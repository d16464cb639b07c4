// SPDX-License-Identifier: MIT
// Byte strings in source code, as the filter of source code (source_array.h)
// reads them: Python's bytes as repr prints them (b'MZ\x90\x00', b"it's")
// and Rust's (b"\x4d\x5a"), and C's strings of escapes ("\x4d\x5a", whose
// closing NUL is no byte of the dump). Literals that follow one another,
// on a line or from line to line, are one run of bytes, as each language
// joins them; a comma or anything else after one ends it. Each line's
// bytes go to the rows' reading as a row of no set length, without
// offsets: nothing shows a lost line, as the warning after "OK." says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/block_writer.h"
#include "io/line_reader.h"
#include "rows/capture/capture_state.h"

// Where a byte string opens on the line: its b (b'...', b"...") or its
// quote ("..." with a \x escape in it), where the line starts with it or
// it follows the first '=' or '(' (after blanks and '('); NOWHERE for none.
size_t string_opening_of(const char *text, size_t length);

// Whether a byte string stands anywhere on the line, from at on.
bool holds_a_string(const char *text, size_t length, size_t at);

// Where the literal that starts at at ends, after its closing quote, or
// length where the line ends inside it.
size_t string_end_of(const char *text, size_t length, size_t at);

// The literals of a line in a run of them, from start: their bytes to the
// rows' reading, the run ended where something else follows them, at
// *run_end (NOWHERE while it goes on). False after the message.
[[nodiscard]] bool read_source_strings(dump_reading *reading, const input_line &line,
                                       const char *text, size_t start, size_t length,
                                       int64_t line_number, block_writer *writer,
                                       size_t *run_end);
