// SPDX-License-Identifier: MIT
// The rows of the layouts of the table of row grammars (row_grammars.h): how the
// first row shows a dump's form (its offsets' bases, its row size, its
// groups, its text column), and how a line of a known form is read: a
// full row by its laid-out template (full_rows.h), any other line, and any
// that doesn't pass so, by the plain reading (plain_rows.h). The rows of
// U-Boot's md and the kernel's print_hex_dump are xxd's, as their form
// says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rows/row_form.h"
#include "rows/row_scratch.h"
#include "rows/row_grammars.h"

// Reads line (length characters) as the first row, or end line, of a dump
// of grammar's rows, into *form and *parsed. Returns the fault that stops it:
// a line that is no row of the layout.
row_fault read_first_row(const row_grammar &grammar, const char *line, size_t length, row_form *form,
                         parsed_line *parsed, row_scratch *scratch);

// Reads a line of a dump whose form is known: a row, a '*' or an end line,
// every character held to the form. parsed->bases holds those of the
// form's bases that the offset reads in, as wide as that base prints it; a
// fault of the offset's digits alone leaves it 0 and no fault.
// A full row takes a fast path, read by a table of its form's columns;
// any other line, and any the fast path doesn't pass, read_row_plain
// (plain_rows.h), the model that the fast path is held against.
// Each reader writes only to what it is given: its results, and scratch.
row_fault read_row(const row_form &form, const char *line, size_t length, parsed_line *parsed,
                   row_scratch *scratch);

// The rows of U-Boot's md and of the kernel's print_hex_dump, with
// DUMP_PREFIX_OFFSET or _ADDRESS, or with DUMP_PREFIX_NONE.
enum word_rows { WORD_ROWS_UBOOT, WORD_ROWS_KERNEL, WORD_ROWS_KERNEL_NO_OFFSETS };

// Reads line as the first row of such a dump, its words in order (or in
// either, for ORDER_UNKNOWN): the row's unit, its row size and its text
// column give the form. A row that only the oldest U-Boot's unpadded short
// row fits comes with short_unpadded set.
row_fault read_first_word_row(word_rows kind, byte_order order, const char *line, size_t length,
                              row_form *form, parsed_line *parsed, row_scratch *scratch);

// Whether line is a row of an older U-Boot's md, with four blanks before
// its text, which no other layout prints.
bool is_older_uboot_row(byte_order order, const char *line, size_t length, parsed_line *parsed,
                        row_scratch *scratch);

// The -l name of the layout other than this tool's own that line is a
// first row of: "xxd", "hd" or "od"; or null for none.
const char *other_layout_of_row(const char *line, size_t length, row_scratch *scratch);

// read_row, and for groups in an unknown order, in both: where the text
// fits one order alone, *form takes it; where it fits both, the order stays
// unknown and the bytes are as the digits show them. The fault is that of
// memory order.
row_fault read_row_in_order(row_form *form, const char *line, size_t length,
                            parsed_line *parsed, row_scratch *scratch);
