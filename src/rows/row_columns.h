// SPDX-License-Identifier: MIT
// Where the characters of a row of a known form stand, for the plain
// reading of a row (dump_rows.cpp) and the check of full rows (full_rows.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "rows/dump_rows.h"
#include "kernels/hex_digits.h"
#include "kernels/text_column.h"

// Where a hex digit stands in an expected line: the line's own digit is
// read there, in the grammar's cases.
constexpr char DIGIT_PLACE = '\x01';

constexpr unsigned RADIX[BASE_COUNT] = {16, 8, 10};

inline bool is_lower_hex_digit(unsigned char c)
{
    return LOWER_DIGIT_VALUE[c] != NOT_A_DIGIT;
}


// Where byte k's first digit stands, 0-based, after an offset of width.
size_t byte_column(const row_form &form, size_t width, size_t k);

// The expected line of a row of count bytes, with DIGIT_PLACE where its
// digits stand, after the offset text: its length, and where its text
// column starts (or the length, for none).
size_t expected_row(const row_form &form, const char *offset_text, size_t width,
                    const unsigned char *bytes, size_t count, char *out, size_t *text_start);

// The run of offset digits that starts the line: their number, and the
// bases of base_mask that they read in, as wide as that base prints, or
// exactly fixed_width digits wide when that isn't 0.
size_t read_offset(row_grammar grammar, unsigned base_mask, const char *line, size_t length,
                   parsed_line *parsed, size_t fixed_width = 0);

// The least width among the bases of base_mask.
size_t least_width_of(row_grammar grammar, unsigned base_mask);
