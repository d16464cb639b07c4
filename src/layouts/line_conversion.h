// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/block_writer.h"
#include "io/kept_warnings.h"

// Decodes and writes one well-formed line, line_number. When a pair of it
// holds no number, the warning is kept when kept is given, and printed
// otherwise, after the blocks of the lines before it. Returns false when some
// block was lost.
bool convert_line(block_writer *writer, const unsigned char *line, int64_t line_number,
                  kept_warnings *kept);

// The same for a run of count well-formed lines that the reader handed out
// together, counting them in *line_number. Runs of lines whose pairs are all
// digits take the decoder's fast path; any other line takes convert_line.
bool convert_lines(block_writer *writer, const unsigned char *lines, size_t count,
                   int64_t *line_number, kept_warnings *kept);
