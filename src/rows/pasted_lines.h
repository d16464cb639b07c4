// SPDX-License-Identifier: MIT
// What tells a pasted line that holds a dump's data, or a paste's quote or
// damage, from any other line around a dump.
//
// A line here is its characters without its line end.
#pragma once

#include <cstddef>

inline bool is_decimal_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether any part of text reads as a dump's data, for groups of unit
// bytes: an offset (four or more hex digits and ':') followed by a blank
// and a group, or a run of groups of 2 * unit hex digits between single
// blanks, at least three of one byte or two of more, or two values written
// with "0x" (gdb's, C's), each standing apart from any other letter or
// digit. Such a line is never skipped as no part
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

// Whether a line after a dump's rows reads as no part of any dump: no
// data of groups of unit bytes (holds_dump_data), no '*', and no run of
// four hex digits at its start, where a row's offset stands, nor after its
// first character and before a ':' (an offset damaged there), nor "0x", hex
// digits and ':' or " <" (tcpdump's offset, gdb's address). A shell's
// prompt, the next command, a console's line.
bool reads_as_no_part_of_dump(const char *text, size_t length, size_t unit);

// The same before a dump's form is known: no part of a dump of any unit.
bool reads_as_no_part_of_any_dump(const char *text, size_t length);

// Whether text holds what hex alone (xxd -p, "48 65 6c") shows of a dump:
// a run of eight or more hex digits anywhere, or of two or more standing
// apart from any other letter or digit, in a line with a decimal digit or
// of nothing but hex digits and separators (blanks, ':', '-', ','). Prose
// ("to be", "Dear Ed,") holds none.
bool holds_plain_hex(const char *text, size_t length);

// Whether text is a row whose digits were hidden: an address of 8 or more
// hex digits and ": ", then at least three words of one width between
// single blanks, not all of hex digits ("00000000: xx xx xx ..."). Its
// column: the first character that is no hex digit.
bool is_redacted_row(const char *text, size_t length, size_t *column);
