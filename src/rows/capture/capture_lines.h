// SPDX-License-Identifier: MIT
// The lines around a dump in a capture: a serial console's, with U-Boot's
// prompts between chunks of md, or a kernel log's, each line behind its
// syslog or journal header and dmesg timestamp; and what tells a line that
// holds a dump's data, or a paste's quote or damage, from any other.
//
// A line here is its characters without its line end.
#pragma once

#include <cstddef>
#include <cstdint>

inline bool is_decimal_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the line is a board's prompt ("=> ", "U-Boot> ", "ZynqMP> "),
// bare or followed by an md, md.b, md.w, md.l or md.q command.
bool is_console_prompt(const char *line, size_t length);

// An md command as a prompt echoes it: its unit's bytes (md alone is
// md.l), and its address and count of units where it gives them as hex
// numbers, not as a variable ($loadaddr) or not at all.
struct md_command {
    size_t unit;
    bool has_address;
    uint64_t address;
    bool has_count;
    uint64_t count;
};

// Reads the md command of a prompt's line; false for a line without one.
bool read_md_command(const char *line, size_t length, md_command *command);

// The characters of a log line's wrappers: a syslog header ("Jan  2
// 03:04:05 host kernel: ") or a journal's (an RFC 3339 time, then
// "kernel: ", after an optional host name), then a dmesg timestamp
// ("[    1.234567] ", or dmesg -T's "[Mon Jun  1 08:13:11 2021] "), each
// optional; also dmesg -r's "<7>", -x's "kern  :info  : ", -d's, -e's and
// --time-format=iso's times, and journalctl's short-precise and short-full. LOG_LINE_OF_OTHER_PROGRAM for a
// header of a message that isn't the kernel's.
constexpr size_t LOG_LINE_OF_OTHER_PROGRAM = static_cast<size_t>(-1);
size_t log_wrapper_length(const char *line, size_t length);

// Whether the text starts as a row with an address does: 8 or more hex
// digits, then ':'.
bool starts_with_address(const char *text, size_t length);

// Whether any part of text reads as a dump's data, for groups of unit
// bytes: an offset (four or more hex digits and ':') followed by a blank
// and a group, or a run of groups of 2 * unit hex digits between single
// blanks, at least three of one byte or two of more, each standing apart
// from any other letter or digit. Such a line is never skipped as no part
// of the dump where it stands among the dump's rows or right after them.
bool holds_dump_data(const char *text, size_t length, size_t unit);

// The quote or indentation a pasted line starts with: a mail's quote
// marks ("> ", ">> ", "> > > "), a diff's '+', or blanks and tabs. No row
// of any layout starts with one of these.
size_t quote_length_of(const char *text, size_t length);

// What a paste did to a line that breaks its layout, where the line shows
// it, as the end of the message: quoted-printable text, a removed text
// column (first_row: the line that shows a dump's form, which lacks it),
// runs of blanks collapsed to one; or null. fault_character counts from 1.
const char *paste_damage_of(const char *text, size_t length, bool first_row, bool prints_text,
                            bool prints_double_blank, size_t fault_character);

// Whether text starts as the rest of a row wrapped after its first groups
// does: a group of 2 * unit hex digits, then a blank or the line's end
// ("d3  ..hL....").
bool continues_a_row(const char *text, size_t length, size_t unit);

// Whether text is a line of U-Boot's mm, which asks for each unit's new
// value: "60100020: 6e ? ", with what was typed after it.
bool is_mm_line(const char *text, size_t length);

// Whether a line after a dump's rows reads as no part of any dump: no
// data of groups of unit bytes (holds_dump_data), no '*', and no run of
// four hex digits at its start, where a row's offset stands, nor after its
// first character and before a ':' (an offset damaged there). A shell's
// prompt, the next command, a console's line.
bool reads_as_no_part_of_dump(const char *text, size_t length, size_t unit);
// The same before a dump's form is known: no part of a dump of any unit.
bool reads_as_no_part_of_any_dump(const char *text, size_t length);

// Whether text is a row whose digits were hidden: an address of 8 or more
// hex digits and ": ", then at least three words of one width between
// single blanks, not all of hex digits ("00000000: xx xx xx ..."). Its
// column: the first character that is no hex digit.
bool is_redacted_row(const char *text, size_t length, size_t *column);

// The offset-shaped token ("0x0010:", "0010:", two or more hex digits and
// ':', after a blank or at the start, and the blanks after it) that a
// caller's prefix ends in: its start in
// prefix, or length when it ends in none. A prefix that holds an offset
// changes from row to row: such rows are another layout's.
size_t offset_token_at_end(const char *prefix, size_t length);
