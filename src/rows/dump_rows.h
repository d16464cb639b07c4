// SPDX-License-Identifier: MIT
// The rows of the dumps that other tools print (xxd, hexdump -C, od -t x1)
// and this tool's own layout as -l auto reads it: how the first row shows
// a dump's form (its offsets' bases, its row size, its groups, its text
// column), and how a line of a known form is read, character by character.
//
// A line here is its characters without its line end (LF, or CR LF).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/row_limits.h"

enum row_grammar : unsigned char {
    ROWS_FIXED, // this tool's: "0000: 00 01 .. 0f  text", offsets of four digits that wrap
    ROWS_XXD,   // "00000000: 0001 0203 ..  text", C bytes a row in groups of G
    ROWS_HD,    // hexdump -C: "00000000  00 01 .. 07  08 .. 0f  |text|"
    ROWS_OD,    // od -t x1: "0000000 00 01 .. 0f", with z "  >text<"
};

// The bases an offset may be read in: od's seven digits may be octal or
// decimal, and the offsets decide which.
enum offset_base_index { BASE_HEX, BASE_OCTAL, BASE_DECIMAL, BASE_COUNT };
constexpr unsigned base_bit(int index)
{
    return 1u << index;
}

// The order of a word's bytes in its digits, for groups of more than one
// byte: the most significant first (memory order), or the least
// significant first; unknown until some row's text tells them apart.
enum byte_order : unsigned char { ORDER_UNKNOWN, ORDER_BIG, ORDER_LITTLE };

// What the first row shows of a dump, held for every line after it.
struct row_form {
    row_grammar grammar;
    unsigned bases;     // base_bit()s still possible
    size_t row_bytes;   // C: the bytes of a full row
    size_t group_bytes; // xxd's G; C or more for one group
    bool has_text;
    // The rows of U-Boot's md and the kernel's print_hex_dump are xxd's,
    // with these differences:
    byte_order order = ORDER_BIG; // of a group's digits
    unsigned char text_gap = 2;   // the blanks between the hex and the text
    bool no_offsets = false;      // the kernel's DUMP_PREFIX_NONE: the hex starts the line
    bool short_unpadded = false;  // a short row's text follows its own hex, not a full row's
    size_t offset_digits = 0;     // the kernel's %p: this many, zero-padded; 0 for the least
};

struct parsed_line {
    enum kind { ROW, SQUEEZE, END } kind;
    unsigned bases;               // the bases the offset reads in, of the form's
    uint64_t offset[BASE_COUNT];  // its value in each of them
    const char *offset_text;
    int offset_width;
    size_t count; // a row's bytes
    unsigned char bytes[MAX_ROW_BYTES];
};

// The first fault of a line.
struct row_fault {
    enum kind { NONE, LAYOUT, TEXT } kind;
    int character;      // counted from 1: LAYOUT the first wrong one, TEXT the text's
    int pair_character; // TEXT: where its byte's pair starts
    const char *pair;   // TEXT: the pair
    char shown;         // TEXT: the character shown
};

// Reads line (length characters) as the first row, or end line, of a dump
// in grammar, into *form and *parsed. Returns the fault that stops it: a
// line that is no row of the grammar.
row_fault read_first_row(row_grammar grammar, const char *line, size_t length, row_form *form,
                         parsed_line *parsed);

// Reads a line of a dump whose form is known: a row, a '*' or an end line,
// every character held to the form. parsed->bases holds those of the
// form's bases that the offset reads in, as wide as that base prints it; a
// fault of the offset's digits alone leaves it 0 and no fault.
// A full row takes a fast path, read by a table of its form's columns;
// any other line, and any the fast path doesn't pass, read_row_plain, the
// model that the fast path is held against.
row_fault read_row(const row_form &form, const char *line, size_t length, parsed_line *parsed);
row_fault read_row_plain(const row_form &form, const char *line, size_t length,
                         parsed_line *parsed);

// The rows of U-Boot's md and of the kernel's print_hex_dump, with
// DUMP_PREFIX_OFFSET or _ADDRESS, or with DUMP_PREFIX_NONE.
enum word_rows { WORD_ROWS_UBOOT, WORD_ROWS_KERNEL, WORD_ROWS_KERNEL_NO_OFFSETS };

// Reads line as the first row of such a dump, its words in order (or in
// either, for ORDER_UNKNOWN): the row's unit, its row size and its text
// column give the form. A row that only the oldest U-Boot's unpadded short
// row fits comes with short_unpadded set.
row_fault read_first_word_row(word_rows kind, byte_order order, const char *line, size_t length,
                              row_form *form, parsed_line *parsed);

// The -l name of the layout other than this tool's own that line is a
// first row of: "xxd", "hd" or "od"; or null for none.
const char *other_layout_of_row(const char *line, size_t length);

// read_row, and for groups in an unknown order, in both: where the text
// fits one order alone, *form takes it; where it fits both, the order stays
// unknown and the bytes are as the digits show them. The fault is that of
// memory order.
row_fault read_row_in_order(row_form *form, const char *line, size_t length,
                            parsed_line *parsed);

// The least number of digits an offset of value prints in, in base, for
// the grammar: wider offsets widen the columns after them.
int offset_width_for(row_grammar grammar, int base, uint64_t value);

// Prints value as an offset of grammar in base, as wide as it prints,
// into text (24 bytes); returns its length.
int format_offset(row_grammar grammar, int base, uint64_t value, char *text);
