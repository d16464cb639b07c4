// SPDX-License-Identifier: MIT
// A dump among other lines, as the filter (dump_reading.h) reads it: U-Boot's
// rows in a serial console's capture, with prompts between chunks, and the
// kernel's in a log, behind each line's wrappers and the caller's prefix.
#pragma once

#include "io/block_writer.h"
#include "io/line_reader.h"
#include "rows/capture/capture_state.h"

// Where the reading's rows stand: the capture, and what the rows' reading
// must know of it.
void set_capture(dump_reading *reading, dump_capture capture);

// -l auto finds the dump in a capture: its lines before now were none of it.
void start_capture(dump_reading *reading, dump_capture capture);

// -l auto's first line that no layout of the table's own reads (text,
// length characters before its line end): the first row of a kernel log,
// behind the caller's prefix, or an older U-Boot's, or no row.
[[nodiscard]] bool take_first_capture_row(dump_reading *reading, const char *text,
                                          size_t length, int64_t line_number,
                                          block_writer *writer);

// A line of a console's capture or a kernel log.
[[nodiscard]] bool read_captured_line(dump_reading *reading, const input_line &line,
                                      int64_t line_number, block_writer *writer);

// After a console's chunk of rows, at the next md command or the end:
// the rows must hold what its count asked for. False after the message.
[[nodiscard]] bool close_md_chunk(dump_reading *reading);

// Where a run of a log's rows starts in its lines: *wrapper and *lead, the
// wrappers' width and theirs with the prefix, from the first line at line.
// False where no run can start there.
[[nodiscard]] bool lead_of_log_run(const log_capture &log, const char *line, size_t available,
                                   size_t *wrapper, size_t *lead);

// How many of rows lines, stride apart from first, have the first's
// wrappers, but for their digits, and its prefix.
[[nodiscard]] size_t log_rows_alike(const unsigned char *first, size_t rows, size_t stride,
                                    size_t wrapper, size_t lead);
