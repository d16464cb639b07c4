// SPDX-License-Identifier: MIT
// The layouts of rows, each one description in one table, which the
// geometry (row_geometry.h), the plain reading and the full rows' check
// all read: what an offset is, what stands between it and the groups, the
// groups, the text column, the lines besides rows, and the first row's
// clue to a dump's form. Adding a layout of rows is a row of this table.
#pragma once

#include <cstddef>
#include <string_view>

#include "rows/row_form.h"

// How the first row shows the form of the rows after it.
enum first_row_rule : unsigned char {
    FORM_FIXED,  // every row has one form: 16 bytes, with text
    FORM_WORDS,  // od: words of the first word's digits, then its text, if any
    FORM_GROUPS, // xxd: groups of the first group's digits, a row's bytes told by its text
    FORM_PLAIN,  // hex alone: the first row's groups and what stands between them, its bytes a row's
    FORM_C,      // C's values: "0x" (or "0X") and two digits, ", " between, its bytes a row's
    FORM_GDB,    // gdb's x: "\t0x" and a value of the first one's digits each; else lldb's bytes
};

// What a '*' line may stand for: no '*' at all, the rows of zeros that
// repeat (xxd -a), or any row repeated (hexdump, od).
enum squeeze_rule : unsigned char { SQUEEZE_NONE, SQUEEZE_ZEROS, SQUEEZE_REPEATS };

struct row_grammar {
    const char *name; // -l's name, and what the progress text calls it
    // The offset: its digits, the bases they may read in, and how wide
    // each base prints; at least that wide, or exactly when exact_width
    // (then in either case, wrapping after 16 bits).
    unsigned bases;
    unsigned char least_width[BASE_COUNT];
    bool exact_width;
    // What stands before the offset ("0x"), and between it and the hex,
    // where there is one.
    std::string_view before_offset;
    std::string_view after_offset;
    // An offset zero-padded wider than its least keeps that width (tshark's).
    bool padded_offsets;
    // The digits before a '`' in an offset of 16 and its halves (WinDbg's
    // 64-bit addresses, "00000000`00401000"), and in an 8-byte word (its
    // dq's "00000003`00905a4d"), or 0.
    unsigned char offset_split;
    // gdb's label of the symbol an address lies in (" <buf+16>"), which
    // may stand after the offset, as wide as it is on each row.
    bool offset_label;
    // The blank more that the first row may show before the first group
    // (Wireshark's copy), and the text's other gap it may show (0: none).
    unsigned char hex_indent;
    unsigned char wide_text_gap;
    // The groups: each group_lead blanks, its digits, group_gap blanks;
    // middle_gap more blanks after middle_bytes bytes; a short last
    // word's missing bytes shown as zeros or left out. Digits in either
    // case, or lower case alone; with one_case, in the one the first
    // letter shows, throughout.
    bool either_case;
    bool one_case;
    unsigned char most_group_bytes; // the bytes a group may hold at most (a packet's), or 0 for any
    unsigned char group_lead;
    unsigned char wide_lead; // another lead the first row may show (hexdump -x's), or 0
    unsigned char group_gap;
    unsigned char trailing_gap; // after the last group, where the form has a gap there
    unsigned char middle_gap;
    unsigned char middle_bytes;
    char middle_mark; // what stands in the gap after middle_bytes bytes (WinDbg's '-'), or 0
    bool pads_short_word;
    bool bit_cells; // the first row may show bytes as 8 bits each (xxd -b)
    bool char_cells; // or as characters, od -c's (char_cell_byte)
    // The text column: what stands before it (empty: the form's text_gap
    // blanks), after it, and whether it may show '.' for any byte.
    std::string_view before_text;
    std::string_view after_text;
    bool dot_for_any_byte;
    bool blank_as_dot; // the text shows 0x20 as '.' too, as tcpdump's does
    bool text_always; // every row has its text
    bool blank_tail;  // a row's line may end in blanks up to a full row's (hexdump's short row)
    // The lines besides full rows.
    squeeze_rule squeeze;
    bool short_rows;             // a short last row
    bool end_line;               // the offset alone ends the dump
    bool end_line_only_if_squeezed; // without any '*', the dump may lack it (Go's hex.Dump)
    bool empty_dump_is_end_line; // a dump of no bytes is its end line alone
    // Words: in either order, told by their text or --endian; where
    // nothing tells, in memory order.
    bool either_order;
    bool untold_order_is_memory;
    // Words whose order --endian doesn't give are little-endian, as the
    // layout's targets are (WinDbg's x86 and arm64), as the progress text says.
    bool targets_little_endian;
    // The bases whose dumps' words, where nothing tells their order, are in
    // this machine's (hexdump's), and the -l name of the layout whose offsets
    // read in a base alone, where it isn't the grammar's (hexdump's padded
    // hex in od's grammar).
    unsigned host_order_bases;
    const char *base_layout[BASE_COUNT];
    first_row_rule first_row;
    // This tool's own lines, 72 bytes each, which -s's judge takes in runs.
    bool fixed_layout_lines;
    // Rows of hex digits alone, without offsets or text: a digit lost or
    // added, or a row longer than the first, is all that shows a fault.
    bool hex_alone;
    // Its dumps' offsets count from 0, not addresses (xxd's, hd's, od's
    // without -j, tcpdump's packets): where a dump started at 0, a row at
    // 0 where another offset was due starts another dump.
    bool dumps_from_zero;
};

extern const row_grammar FIXED_ROWS; // this tool's: "0000: 00 01 .. 0f  text"
extern const row_grammar XXD_ROWS;   // "00000000: 0001 0203 ..  text", C bytes a row in groups of G
extern const row_grammar HD_ROWS;    // hexdump -C: "00000000  00 01 .. 07  08 .. 0f  |text|"
extern const row_grammar OD_ROWS;    // od -t x1: "0000000 00 01 .. 0f", with z "  >text<"
extern const row_grammar HEXDUMP_ROWS; // hexdump, hexdump -x: "0000000 3231 3433 ..", 2-byte words
extern const row_grammar PLAIN_ROWS; // xxd -p: "000102..", od -An -t x1: " 00 01 ..", "00:01:.."
extern const row_grammar TCPDUMP_ROWS; // tcpdump -x, -X: "\t0x0010:  0a00 0002 ..  text"
extern const row_grammar WIRESHARK_ROWS; // "0000   45 00 ..   E..", tshark -x's, scapy's
extern const row_grammar WINDBG_ROWS; // db: "00401000  4d 5a .. 00-04 00 ..  MZ.."
extern const row_grammar GDB_ROWS;  // x/8xb: "0x555555558010 <buf+16>:\t0x00\t0x01 .."
extern const row_grammar LLDB_ROWS; // memory read: "0x100003f50: 48 65 ..  He"
// An array's values in C and its kin, as the filter of source arrays hands
// them on, with the comma after a row: "0x48, 0x65, 0x6c,".
extern const row_grammar C_ROWS;

// The table, in the order -l auto tries a first row in.
extern const row_grammar *const ROW_GRAMMARS[];
extern const size_t ROW_GRAMMAR_COUNT;
