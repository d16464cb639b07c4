// SPDX-License-Identifier: MIT
// The hexdump text format: one line per 16 bytes, 71 characters and a line
// feed (or 72 characters for a last line without one), each byte a pair of
// hexadecimal characters at a fixed column.
//
//   columns 0-5    any characters (usually an offset)
//   6+3k, 7+3k     byte k as two hexadecimal characters, k = 0..15
//   8+3k           the character between two pairs
//   53-70          any characters (usually the ASCII column)
//   71             the line feed, counted in the length only
//
// A plain run reads only the pairs; the strict check (strict_layout.h)
// reads every column.
#pragma once

#include <cstddef>

constexpr size_t HEXDUMP_LINE_BYTES = 72;
constexpr size_t BYTES_PER_LINE = 16;
constexpr size_t FIRST_PAIR_COLUMN = 6;
constexpr size_t PAIR_STRIDE = 3;

