// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "block_writer.h"
#include "line_reader.h"
#include "run_files.h"

// The second pass, over a reader rewound to where the input starts: hands
// the 16 bytes of each of the lines_checked lines that the first pass passed
// to writer. Fewer lines than checked, more lines, or an input that changed
// in any way since it was opened, are reported. Returns whether every line's
// bytes reached the writer, as the input stood when it was checked. A writer
// that gives up ends the pass at once, with nothing more reported.
bool convert_hexdump_file(line_reader *reader, int64_t lines_checked, const run_files &files,
                          block_writer *writer);
