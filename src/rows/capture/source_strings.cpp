// SPDX-License-Identifier: MIT
#include "rows/capture/source_strings.h"

#include "kernels/hex_digits.h"
#include "report/messages.h"
#include "rows/capture/source_text.h"

namespace {

// A literal at at: Python's or Rust's bytes (b'...', b"..."), or, where c
// strings, C's ("..."), its b not the end of a name.
bool literal_at(const char *text, size_t length, size_t at, bool c_strings)
{
    if (at > 0 && is_word_character(text[at - 1]))
        return false;
    // A prefixed C string such as L"..." is turned away above, because the L before its quote is a
    // word character.
    if (c_strings)
        return at < length && text[at] == '"';
    return at + 1 < length && text[at] == 'b' && (text[at + 1] == '\'' || text[at + 1] == '"');
}

bool is_octal_digit(char c)
{
    return c >= '0' && c <= '7';
}

// The escape after a backslash at at, in C's or in Python's and Rust's
// bytes: its byte and its characters; 0 characters for none of theirs.
// A value over 0xff stands in *byte as 256.
size_t escape_at(const char *text, size_t length, size_t at, bool c_strings, unsigned *byte)
{
    if (at + 1 >= length)
        return 0;
    const char e = text[at + 1];
    // The two lists run in parallel: the character found at place n in names has its byte at place
    // n in values, so an addition must go into both at the same place. Only C has \? here; in a
    // byte string it falls through to 0 characters.
    const char *names = c_strings ? "\\'\"?abfnrtv" : "\\'\"abfnrtv";
    const char *values = c_strings ? "\\'\"?\a\b\f\n\r\t\v" : "\\'\"\a\b\f\n\r\t\v";
    for (size_t n = 0; names[n] != '\0'; n++)
        if (e == names[n]) {
            *byte = static_cast<unsigned char>(values[n]);
            return 2;
        }
    if (e == 'x') {
        // C's \x takes every hex digit after it; Python's and Rust's two.
        size_t digits = hex_digits_at(text, length, at + 2);
        // The text \x4d5 is the byte 0x4d and then a plain '5' in a byte string, but the single
        // value 0x4d5 in C, which comes back as 256.
        if (!c_strings && digits > 2)
            digits = 2;
        if (digits == 0 || (!c_strings && digits < 2))
            return 0;
        // C sets no limit to the digits, so the loop stops once the value passes 0xFF; a long run
        // of them can't wrap round to a small value.
        unsigned value = 0;
        for (size_t k = 0; k < digits && value <= 0xFF; k++)
            value = value * 16 + hex_value(static_cast<unsigned char>(text[at + 2 + k]));
        *byte = value > 0xFF ? 256 : value;
        return 2 + digits;
    }
    if (is_octal_digit(e)) {
        // One to three digits: \0 is the byte 0 in two characters, while \400 is 256, already over
        // a byte.
        size_t digits = 1;
        while (digits < 3 && at + 1 + digits < length && is_octal_digit(text[at + 1 + digits]))
            digits++;
        unsigned value = 0;
        for (size_t k = 0; k < digits; k++)
            value = value * 8 + static_cast<unsigned>(text[at + 1 + k] - '0');
        *byte = value > 0xFF ? 256 : value;
        return 1 + digits;
    }
    return 0;
}

// Whether C's string at at holds a \x escape: a string of bytes, not text.
bool holds_hex_escape(const char *text, size_t length, size_t at)
{
    const size_t end = string_end_of(text, length, at);
    for (size_t k = at + 1; k + 1 < end; k++) {
        if (text[k] == '\\' && text[k + 1] == 'x')
            return true;
        // Steps over the escaped character, so that in "\\x41" the second backslash isn't taken
        // for the start of a \x escape.
        if (text[k] == '\\')
            k++;
    }
    return false;
}

bool opens_at(const char *text, size_t length, size_t at)
{
    // Plain C text doesn't open a run, but inside one read_source_strings asks only literal_at, so
    // a later "MZ" without any \x still adds its bytes.
    return literal_at(text, length, at, false) ||
           (literal_at(text, length, at, true) && holds_hex_escape(text, length, at));
}

// The rows' reading takes a row of the bytes gathered in parsed: the first
// one with the form of rows of no set length and no offsets.
bool take_string_bytes(dump_reading *reading, int64_t line_number, block_writer *writer)
{
    row_reading &rows = reading->rows;
    parsed_line &parsed = rows.parsed;
    // No row parser ran on this line, so what one would have told of the row is filled in by hand.
    parsed.kind = parsed_line::ROW;
    parsed.bases = base_bit(BASE_HEX);
    parsed.letters = CASE_UNTOLD;
    parsed.zero_led = false;
    if (!rows.form_known) {
        row_form form = {&C_ROWS, base_bit(BASE_HEX), 0, 1, false};
        form.no_offsets = true;
        if (!take_first_form(&rows, form, parsed, line_number))
            return false;
    }
    // With no bytes gathered, the form is still settled above but no row is handed on.
    const bool passed = parsed.count == 0 || take_row(&rows, parsed, NO_FAULT, line_number, writer);
    parsed.count = 0;
    return passed;
}

} // namespace

size_t string_end_of(const char *text, size_t length, size_t at)
{
    const size_t open = text[at] == 'b' ? at + 1 : at;
    const char quote = text[open];
    for (size_t k = open + 1; k < length; k++) {
        if (text[k] == '\\')
            k++;
        else if (text[k] == quote)
            return k + 1;
    }
    // Also reached when a backslash is the line's last character, as k then steps past length.
    return length;
}

size_t string_opening_of(const char *text, size_t length)
{
    size_t at = skip_blanks(text, length, 0);
    if (opens_at(text, length, at))
        return at;
    for (size_t k = 0; k < length; k++)
        if (text[k] == '=' || text[k] == '(') {
            at = k + 1;
            while (at < length && (text[at] == ' ' || text[at] == '\t' || text[at] == '('))
                at++;
            // Only the first '=' or '(' is tried: raw = (b'MZ') opens at its b, but raw = f(b'MZ')
            // gives NOWHERE, since f follows the '='.
            return opens_at(text, length, at) ? at : NOWHERE;
        }
    return NOWHERE;
}

bool holds_a_string(const char *text, size_t length, size_t at)
{
    for (; at < length; at++)
        if (opens_at(text, length, at))
            return true;
    return false;
}

bool read_source_strings(dump_reading *reading, const input_line &line, const char *text,
                         size_t start, size_t length, int64_t line_number, block_writer *writer,
                         size_t *run_end)
{
    *run_end = NOWHERE;
    source_capture &source = reading->source;
    row_reading &rows = reading->rows;
    size_t at = skip_blanks(text, length, start);
    // A blank line, or one whose comment was blanked, leaves the run open and last_line as it was.
    if (at == length)
        return true;
    size_t unused = line_characters(line);
    if (!take_line_end(&rows, line, line_number, &unused))
        return false;
    rows.last_line = line_number;
    rows.column_shift = 0;
    const size_t quote = rows.line_quote;
    parsed_line &parsed = rows.parsed;
    // A line that failed midway leaves its bytes gathered here; they must not lead the next line's
    // row.
    parsed.count = 0;
    const bool first = !rows.form_known;
    // The run's first literal settles the kind for all its lines: after b"..." a bare "..." ends
    // the run, as b"..." does after a C string.
    if (first)
        source.c_strings = text[at] == '"';
    while (at < length) {
        if (!literal_at(text, length, at, source.c_strings)) {
            // The caller looks through the rest of the line from here: in b'MZ', b'x' the run ends
            // at the comma, place 5, and the second literal is then reported as another array.
            source.place = source_capture::AFTER_ARRAY;
            *run_end = at;
            break;
        }
        const size_t open = text[at] == 'b' ? at + 1 : at;
        const char quote_character = text[open];
        size_t k = open + 1;
        for (;;) {
            if (k >= length) {
                // A literal the line ends inside: cut or wrapped.
                print_layout_broken(line_number, static_cast<int>(quote + length + 1));
                return fail(&rows);
            }
            const unsigned char c = static_cast<unsigned char>(text[k]);
            if (c == static_cast<unsigned char>(quote_character))
                break;
            unsigned byte = c;
            size_t characters = 1;
            if (c == '\\') {
                characters = escape_at(text, length, k, source.c_strings, &byte);
                if (characters == 0) {
                    // Columns count from 1 in the whole line, so the quote taken off its start is
                    // added back.
                    print_layout_broken(line_number, static_cast<int>(quote + k + 1));
                    return fail(&rows);
                }
                if (byte > 0xFF) {
                    print_value_over_byte(line_number, static_cast<int>(quote + k + 1), text + k,
                                          characters);
                    return fail(&rows);
                }
            } else if (c < 0x20 || c > 0x7E) {
                // Control characters and whatever lies above 0x7E count only when written as
                // escapes; standing raw, they break the layout.
                print_layout_broken(line_number, static_cast<int>(quote + k + 1));
                return fail(&rows);
            }
            parsed.bytes[parsed.count++] = static_cast<unsigned char>(byte);
            // A full row is handed on at once and the count starts again at 0, so a long line
            // becomes several rows under one line number.
            if (parsed.count == MAX_ROW_BYTES && !take_string_bytes(reading, line_number, writer))
                return false;
            // Moves past the whole escape: 4 characters for \x5a, 1 for a plain letter. An escaped
            // quote is thus not met as the closing one.
            k += characters;
        }
        at = skip_blanks(text, length, k + 1);
    }
    // A first line holding only b'' still goes through, so that the form becomes known and the
    // next line doesn't choose the kind of literal again.
    if (first || parsed.count > 0)
        return take_string_bytes(reading, line_number, writer);
    return true;
}
