// SPDX-License-Identifier: MIT
// What a dump's first row shows of its form, and what reading a line of
// that form gives: its kind, offset and bytes, or its first fault. A line
// here is its characters without its line end (LF, or CR LF).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/cell_values.h"
#include "kernels/row_limits.h"

struct row_grammar;

// The bases an offset may be read in: od's seven digits may be octal or
// decimal, or hex as hexdump pads it to seven digits ("%07.7_ax", beside
// od -A x's six), and the offsets decide which.
enum offset_base_index { BASE_HEX, BASE_OCTAL, BASE_DECIMAL, BASE_PADDED_HEX, BASE_COUNT };
constexpr unsigned base_bit(int index)
{
    return 1u << index;
}

// The order of a word's bytes in its digits, for groups of more than one
// byte: the most significant first (memory order), or the least
// significant first; unknown until some row's text tells them apart.
enum byte_order : unsigned char { ORDER_UNKNOWN, ORDER_BIG, ORDER_LITTLE };

// This machine's order, and its name for the progress text.
constexpr byte_order HOST_BYTE_ORDER =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ORDER_LITTLE : ORDER_BIG;
constexpr const char *host_order_name()
{
    return HOST_BYTE_ORDER == ORDER_LITTLE ? "little-endian" : "big-endian";
}

// The case of a dump's letter digits, where its layout holds it to one:
// untold until a row shows a letter.
enum digit_case : unsigned char { CASE_UNTOLD, CASE_LOWER, CASE_UPPER };

// What the first row shows of a dump, held for every line after it.
struct row_form {
    const row_grammar *grammar; // the layout of its rows
    unsigned bases;     // base_bit()s still possible
    size_t row_bytes;   // C: the bytes of a full row
    size_t group_bytes; // xxd's G; C or more for one group
    bool has_text;
    // The rows of U-Boot's md and the kernel's print_hex_dump are xxd's,
    // with these differences:
    byte_order order = ORDER_BIG; // of a group's digits
    unsigned char text_gap = 2;   // the blanks between the hex and the text
    unsigned char hex_indent = 0; // blanks more before the first group (Wireshark's copy)
    // A group's value in digits of another base, zero-padded, where it
    // isn't hex's two digits a byte: octal's 3, 6, 11 or 22 for 1, 2, 4 or
    // 8 bytes (od's default, hexdump -o and -b), a byte's 8 bits (xxd -b),
    // or a 2-byte word's 5 decimal digits (hexdump -d); 0 for hex.
    unsigned char cell_digits = 0;
    unsigned char cell_base = 16; // 0: a byte's character, od -c's (char_cell_byte)
    // Cells of decimal values padded with blanks, a '-' before a negative
    // one (od -t u1 to u8, d1 to d8: decimal_cell_value), not with zeros.
    bool blank_padded = false;
    bool no_offsets = false;      // the kernel's DUMP_PREFIX_NONE: the hex starts the line
    bool short_unpadded = false;  // a short row's text follows its own hex, not a full row's
    size_t offset_digits = 0;     // the kernel's %p: this many, zero-padded; 0 for the least
    // Words of 8 bytes in halves, the grammar's offset_split digits, '`',
    // the rest (WinDbg's dq).
    bool split_words = false;
    // The blanks before each group where the first row shows another
    // number than the grammar's (hexdump -x's four); NO_LEAD for the grammar's.
    static constexpr unsigned char NO_LEAD = 0xFF;
    unsigned char group_lead = NO_LEAD;
    // Rows of hex alone, as the first row shows them: the characters of
    // each group's lead and of each gap between groups where they aren't
    // blanks (C's "0x" and ", ", hex alone's ':'), and whether a gap
    // follows the last group too; and the case of their letters. (A
    // paste's quote or indentation, such as od -An's blank, is taken off
    // every line before.)
    char lead_text[2] = {' ', ' '};
    char gap_text[2] = {' ', ' '};
    bool trailing_separator = false;
    digit_case letters = CASE_UNTOLD;
};

struct parsed_line {
    enum kind { ROW, SQUEEZE, END } kind;
    unsigned bases;               // the bases the offset reads in, of the form's
    uint64_t offset[BASE_COUNT];  // its value in each of them
    const char *offset_text;
    int offset_width;
    size_t count; // a row's bytes
    digit_case letters; // of its digits, where its layout holds them to one case
    bool zero_led;      // a cell of 3 octal digits starts with 0, as od -t u1's never do
    unsigned char bytes[MAX_ROW_BYTES];
};

// The first fault of a line.
struct row_fault {
    enum kind { NONE, LAYOUT, TEXT } kind;
    int character;      // counted from 1: LAYOUT the first wrong one, TEXT the text's
    int pair_character; // TEXT: where its byte's pair starts
    const char *pair;   // TEXT: the pair
    char shown;         // TEXT: the character shown
    // What broke a row of hex alone, which shows no more than its count.
    // WORD_GROUPS: groups of more than a byte between separators, which may
    // be words in either order (od -An -tx2).
    enum cause_kind { BROKEN, ODD_DIGITS, LONG_ROW, WORD_GROUPS } cause = BROKEN;
    unsigned char pair_length = 2; // TEXT: the pair's digits, or a cell's (xxd -b's 8)
};

constexpr row_fault NO_FAULT = {row_fault::NONE, 0, 0, nullptr, 0};

// A line broken at column, counted from 0, by cause.
inline row_fault layout_fault(size_t column, row_fault::cause_kind cause = row_fault::BROKEN)
{
    row_fault fault = {row_fault::LAYOUT, static_cast<int>(column) + 1, 0, nullptr, 0};
    fault.cause = cause;
    return fault;
}
