// SPDX-License-Identifier: MIT
#include "rows/row_grammars.h"

namespace {

// Describes four row layouts as constant data, which the geometry and the readers interpret, so a
// changed width or gap moves the columns computed from it. The base masks use the same bits as
// base_bit, and least_width is indexed in the order hex, octal, decimal.
constexpr unsigned HEX = 1u << BASE_HEX;
constexpr unsigned ANY_BASE = HEX | 1u << BASE_OCTAL | 1u << BASE_DECIMAL;

} // namespace

// A line is 4 + 2 + 47 + 2 + 16 = 71 characters before its line end. Offsets are exactly 4 digits,
// so the row after fff0 is 0000 again.
const row_grammar FIXED_ROWS = {
    .name = "fixed",
    .bases = HEX,
    .least_width = {4, 4, 4},
    .exact_width = true,
    .after_offset = ": ",
    .either_case = true,
    .group_lead = 0,
    .group_gap = 1,
    .middle_gap = 0,
    .middle_bytes = 0,
    .pads_short_word = false,
    .before_text = "  ",
    .after_text = "",
    .dot_for_any_byte = true,
    .text_always = true,
    .squeeze = SQUEEZE_NONE,
    .short_rows = false,
    .end_line = false,
    .empty_dump_is_end_line = false,
    .either_order = false,
    .untold_order_is_memory = false,
    .first_row = FORM_FIXED,
    .fixed_layout_lines = true,
};

// before_text is empty because the blanks before the text vary: the form's text_gap gives their
// number.
const row_grammar XXD_ROWS = {
    .name = "xxd",
    .bases = HEX,
    .least_width = {8, 8, 8},
    .exact_width = false,
    .after_offset = ": ",
    .either_case = true,
    .group_lead = 0,
    .group_gap = 1,
    .middle_gap = 0,
    .middle_bytes = 0,
    .pads_short_word = false,
    .before_text = "",
    .after_text = "",
    .dot_for_any_byte = false,
    .text_always = true,
    .squeeze = SQUEEZE_ZEROS,
    .short_rows = true,
    .end_line = false,
    .empty_dump_is_end_line = false,
    .either_order = true,
    .untold_order_is_memory = true,
    .first_row = FORM_GROUPS,
    .fixed_layout_lines = false,
};

// The middle gap puts one more blank before byte 8: after an 8-digit offset its pair starts at
// column 10 + 24 + 1 = 35.
const row_grammar HD_ROWS = {
    .name = "hd",
    .bases = HEX,
    .least_width = {8, 8, 8},
    .exact_width = false,
    .after_offset = "  ",
    .either_case = false,
    .group_lead = 0,
    .group_gap = 1,
    .middle_gap = 1,
    .middle_bytes = 8,
    .pads_short_word = false,
    .before_text = "  |",
    .after_text = "|",
    .dot_for_any_byte = false,
    .text_always = true,
    .squeeze = SQUEEZE_REPEATS,
    .short_rows = true,
    .end_line = true,
    .empty_dump_is_end_line = false,
    .either_order = false,
    .untold_order_is_memory = false,
    .first_row = FORM_FIXED,
    .fixed_layout_lines = false,
};

// The blank before each word is its lead, so after_offset is empty and a row without text ends at
// its last digit. Hex offsets start at 6 digits and the others at 7, so width helps to tell the
// bases apart.
const row_grammar OD_ROWS = {
    .name = "od",
    .bases = ANY_BASE,
    .least_width = {6, 7, 7},
    .exact_width = false,
    .after_offset = "",
    .either_case = false,
    .group_lead = 1,
    .group_gap = 0,
    .middle_gap = 0,
    .middle_bytes = 0,
    .pads_short_word = true,
    .before_text = "  >",
    .after_text = "<",
    .dot_for_any_byte = false,
    .text_always = false,
    .squeeze = SQUEEZE_REPEATS,
    .short_rows = true,
    .end_line = true,
    .empty_dump_is_end_line = true,
    .either_order = true,
    .untold_order_is_memory = false,
    .first_row = FORM_WORDS,
    .fixed_layout_lines = false,
};

const row_grammar *const ROW_GRAMMARS[] = {&FIXED_ROWS, &XXD_ROWS, &HD_ROWS, &OD_ROWS};
// Taken from the array, so a layout added there is counted with it.
const size_t ROW_GRAMMAR_COUNT = sizeof ROW_GRAMMARS / sizeof ROW_GRAMMARS[0];
