// SPDX-License-Identifier: MIT
// Where the characters of a row of a known form stand, computed from its
// layout's grammar (row_grammars.h) in this one place, for the plain reading of
// a row (plain_rows.h) and the check of full rows (full_rows.h): its
// offset, read and printed, each byte's digits, and its expected line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/hex_digits.h"
#include "kernels/text_column.h"
#include "rows/row_form.h"
#include "rows/row_grammars.h"

// Where a hex digit stands in an expected line: the line's own digit is
// read there, in the layout's cases.
constexpr char DIGIT_PLACE = '\x01';

constexpr unsigned RADIX[BASE_COUNT] = {16, 8, 10, 16};

// The characters of a whole group of the form: two digits a byte, and the
// '`' between a split word's halves; or its cell's digits.
inline size_t group_digits_of(const row_form &form)
{
    return form.cell_digits != 0 ? form.cell_digits
                                 : 2 * form.group_bytes + (form.split_words ? 1 : 0);
}

// The blanks (or lead characters) before each of the form's groups.
inline size_t group_lead_of(const row_form &form)
{
    return form.group_lead != row_form::NO_LEAD ? form.group_lead : form.grammar->group_lead;
}

// Whether c is a digit of the layout's groups: in either case, or lower
// case alone.
inline bool is_row_digit(const row_grammar &grammar, unsigned char c)
{
    return digit_values(grammar.either_case)[c] != NOT_A_DIGIT;
}

// The same for a dump of the form: in the case its rows told, where its
// layout holds them to one.
inline bool is_form_digit(const row_form &form, unsigned char c)
{
    const auto &values = form.letters == CASE_LOWER   ? LOWER_DIGIT_VALUE
                         : form.letters == CASE_UPPER ? UPPER_DIGIT_VALUE
                                                      : digit_values(form.grammar->either_case);
    return values[c] != NOT_A_DIGIT;
}

// Where a row's hex starts, after an offset of width and what follows it
// (nothing, without offsets), before its first group's lead.
size_t hex_start(const row_form &form, size_t width);

// The characters of the hex of n bytes: their groups, each with its lead
// and digits, the gaps between them, and the middle gap, if it falls
// inside.
size_t hex_width(const row_form &form, size_t n);

// Where byte k's first digit stands, 0-based, after an offset of width.
size_t byte_column(const row_form &form, size_t width, size_t k);

// The expected line of a row of count bytes, with DIGIT_PLACE where its
// digits stand, after the offset text: its length, and where its text
// column starts (or the length, for none).
size_t expected_row(const row_form &form, const char *offset_text, size_t width,
                    const unsigned char *bytes, size_t count, char *out, size_t *text_start);

// gdb's label after an address, " <main+16>", at at: up to the '>' that
// what follows the offset follows (a C++ name may hold '<', '>', ':' and
// blanks), at most LONGEST_LABEL characters. Its width, or 0 for none.
constexpr size_t LONGEST_LABEL = 1024;
size_t offset_label_width(const row_grammar &grammar, const char *line, size_t length, size_t at);

// The run of offset digits that starts the line: their number (with the
// label after them, in a layout that has one), and the bases of base_mask
// that they read in, as wide as that base prints, or
// exactly fixed_width digits wide when that isn't 0.
size_t read_offset(const row_grammar &grammar, unsigned base_mask, const char *line, size_t length,
                   parsed_line *parsed, size_t fixed_width = 0);

// The offset that starts a row of the form, read into parsed as
// read_offset reads it: its width, or, without offsets, 0, the row's
// bases the form's. False for an offset narrower than its least.
bool read_row_offset(const row_form &form, const char *line, size_t length, parsed_line *parsed,
                     size_t *width);

// The least width among the bases of base_mask.
size_t least_width_of(const row_grammar &grammar, unsigned base_mask);

// The least number of digits an offset of value prints in, in base, for
// the layout: wider offsets widen the columns after them.
int offset_width_for(const row_grammar &grammar, int base, uint64_t value);

// Prints value as an offset of the layout in base, as wide as it prints,
// into text (24 bytes); returns its length. An exact width wraps.
int format_offset(const row_grammar &grammar, int base, uint64_t value, char *text);

// Whether an offset shown equals the one due: modulo 16 bits for the
// layout of an exact width, whose offsets wrap.
inline bool offsets_equal(const row_grammar &grammar, uint64_t shown, uint64_t due)
{
    return grammar.exact_width ? (shown & 0xFFFF) == (due & 0xFFFF) : shown == due;
}
