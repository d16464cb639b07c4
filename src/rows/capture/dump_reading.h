// SPDX-License-Identifier: MIT
// A dump of rows as it was pasted or captured: a filter above the rows'
// reading (row_reading.h). It takes off each line's quote or indentation,
// and in a serial console's capture (U-Boot's md) or a kernel log
// (print_hex_dump) finds the row behind the line's prompt, wrapper and
// prefix, counts the lines that are no rows, and hands the rows on, their
// columns shifted by what stood before them.
#pragma once

#include <cstdint>

#include "io/block_writer.h"
#include "io/line_reader.h"
#include "rows/capture/capture_state.h"

// A reading of a dump of grammar's rows, or of the layout its first row
// shows, standing where capture says, its words in order (or in the one
// their text shows, for ORDER_UNKNOWN).
void dump_reading_start(dump_reading *reading, bool automatic, const row_grammar &grammar,
                        dump_capture capture, byte_order order);

// Reads line line_number; its bytes, and those its '*' before it hides,
// go to writer (or nowhere, for null) while the dump has shown no fault.
// Returns false when the line was reported, or some bytes were lost.
[[nodiscard]] bool read_dump_line(dump_reading *reading, const input_line &line,
                                  int64_t line_number, block_writer *writer);

// The run of full rows that lies whole in the reader's buffer and goes on
// from the row before, each line as read_dump_line would pass it, at most
// max_lines of them: *first is the first, and their bytes wait in the
// reading, to be put by put_full_rows (row_reading.h). Returns how many,
// after taking them from the reader; 0 where the dump stands anywhere but
// after a row, and for a line that isn't one.
[[nodiscard]] size_t take_full_rows(line_reader *reader, dump_reading *reading, size_t max_lines,
                                    const unsigned char **first);

// After the input's last line, line_count: reports a dump that ends where
// it can't, and gives writer the bytes still held. Returns false when it
// reported, or some bytes were lost.
[[nodiscard]] bool finish_dump_reading(dump_reading *reading, int64_t line_count,
                                       block_writer *writer);
