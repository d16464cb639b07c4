// SPDX-License-Identifier: MIT
#include "rows/capture/source_array.h"

#include <cstring>

#include "kernels/hex_digits.h"
#include "report/messages.h"
#include "rows/capture/source_strings.h"
#include "rows/capture/source_text.h"

namespace {

// A value's "0x" or "0X" and its first digit at at, standing apart from a
// word before it: its digits, or 0 for none.
size_t value_digits_at(const char *text, size_t length, size_t at)
{
    if (at + 2 >= length || text[at] != '0' || (text[at + 1] != 'x' && text[at + 1] != 'X') ||
        (at > 0 && is_word_character(text[at - 1])))
        return 0;
    return hex_digits_at(text, length, at + 2);
}

bool holds_a_value(const char *text, size_t length)
{
    for (size_t at = 0; at < length; at++)
        if (value_digits_at(text, length, at) > 0)
            return true;
    return false;
}

// Whether a line of values alone starts at at, as xxd -i prints them from
// standard input: a value of two digits, then a comma or the line's end.
bool starts_values(const char *text, size_t length, size_t at)
{
    if (value_digits_at(text, length, at) != 2)
        return false;
    const size_t after = at + 4;
    return after == length || text[after] == ',';
}

// Where an array's values start after its opening bracket: past the '='
// of its declaration, the first '{' or '[' that a value or the line's end
// follows, or its closing bracket and the statement's end ("[]byte" and
// "[u8; 4]" are types).
// NOWHERE where the line opens no array.
size_t opening_of(const char *text, size_t length)
{
    const void *equals = std::memchr(text, '=', length);
    if (equals == nullptr)
        return NOWHERE;
    for (size_t at = static_cast<size_t>(static_cast<const char *>(equals) - text) + 1;
         at < length; at++) {
        if (text[at] != '{' && text[at] != '[')
            continue;
        const size_t next = skip_blanks(text, length, at + 1);
        if (next == length || value_digits_at(text, length, next) > 0)
            return at + 1;
        // An empty array ends its statement; Go's and Java's "[]" before
        // a type or a '{' is a type.
        if (text[next] == '}' || text[next] == ']') {
            const size_t after = skip_blanks(text, length, next + 1);
            if (after == length || text[after] == ';' || text[after] == ')')
                return at + 1;
        }
    }
    return NOWHERE;
}

// Comments in text, from start: blanked in place in copy (so that every
// character keeps its column), a /* */ that doesn't end on the line
// carried over in *in_comment; a byte string, and C's strings, kept as
// they stand, a '#' or "//" in them no comment.
void blank_comments(const char *text, size_t length, char *copy, bool *in_comment)
{
    std::memcpy(copy, text, length);
    for (size_t at = 0; at < length; at++) {
        if (*in_comment) {
            if (at + 1 < length && copy[at] == '*' && copy[at + 1] == '/') {
                copy[at] = copy[at + 1] = ' ';
                *in_comment = false;
                at++;
            } else {
                copy[at] = ' ';
            }
        } else if (copy[at] == '"' ||
                   (copy[at] == 'b' && at + 1 < length && (copy[at + 1] == '\'' || copy[at + 1] == '"') &&
                    (at == 0 || !is_word_character(copy[at - 1])))) {
            at = string_end_of(copy, length, at) - 1;
        } else if (at + 1 < length && copy[at] == '/' && copy[at + 1] == '*') {
            copy[at] = copy[at + 1] = ' ';
            *in_comment = true;
            at++;
        } else if ((at + 1 < length && copy[at] == '/' && copy[at + 1] == '/') || copy[at] == '#') {
            std::memset(copy + at, ' ', length - at);
            return;
        }
    }
}

// The values of a row, from start to end of text: each one a byte, each
// two with a comma between them. False after the message.
bool values_pass(dump_reading *reading, const char *text, size_t start, size_t end,
                 int64_t line_number)
{
    for (size_t at = start; at < end;) {
        const size_t digits = value_digits_at(text, end, at);
        if (digits == 0) {
            at++;
            continue;
        }
        uint64_t value = 0;
        for (size_t k = 0; k < digits && value <= 0xFF; k++)
            value = value * 16 + hex_value(static_cast<unsigned char>(text[at + 2 + k]));
        if (value > 0xFF) {
            print_value_over_byte(line_number, static_cast<int>(reading->rows.line_quote + at + 1),
                                  text + at, 2 + digits);
            return fail(&reading->rows);
        }
        at += 2 + digits;
        const size_t next = skip_blanks(text, end, at);
        if (next > at && value_digits_at(text, end, next) > 0) {
            print_comma_missing(line_number, static_cast<int>(reading->rows.line_quote + next + 1));
            return fail(&reading->rows);
        }
    }
    return true;
}

// A row of values, text's characters from start to end less the blanks
// around them, to the rows' reading, with the comma after its last value,
// which only the last row may lack.
bool take_values(dump_reading *reading, const input_line &line, const char *text, size_t start,
                 size_t end, int64_t line_number, block_writer *writer)
{
    start = skip_blanks(text, end, start);
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        end--;
    if (end == start)
        return true;
    bool passed = true;
    row_reading &rows = reading->rows;
    if (reading->source.row_lacking_comma != 0) {
        print_row_comma_missing(reading->source.row_lacking_comma);
        reading->source.row_lacking_comma = 0;
        passed = fail(&rows);
    }
    const bool comma = text[end - 1] == ',';
    if (!comma)
        reading->source.row_lacking_comma = line_number;
    if (!values_pass(reading, text, start, comma ? end - 1 : end, line_number))
        return false;
    size_t unused = line_characters(line);
    if (!take_line_end(&rows, line, line_number, &unused))
        return false;
    rows.last_line = line_number;
    rows.column_shift = start;
    const char *row = text + start;
    const size_t row_length = end - start;
    if (!rows.form_known) {
        row_form form;
        const row_fault fault =
            read_first_row(C_ROWS, row, row_length, &form, &rows.parsed, &rows.scratch);
        if (fault.kind != row_fault::NONE)
            return take_broken_line(&rows, fault, line_number) && passed;
        if (!take_first_form(&rows, form, rows.parsed, line_number))
            return false;
        return take_row(&rows, rows.parsed, fault, line_number, writer) && passed;
    }
    // A row without the comma after its last value is read as the last.
    row_form form = rows.form;
    if (!comma)
        form.trailing_separator = false;
    const row_fault fault = read_row(form, row, row_length, &rows.parsed, &rows.scratch);
    return take_known_row(&rows, fault, line_number, writer) && passed;
}

// xxd -i's "unsigned int NAME_len = N;": N, where the line says it.
bool says_length(const char *text, size_t length, uint64_t *said)
{
    const char *name_end = nullptr;
    for (size_t at = 0; at + 4 <= length; at++)
        if (std::memcmp(text + at, "_len", 4) == 0 &&
            (at + 4 == length || !is_word_character(text[at + 4])))
            name_end = text + at + 4;
    if (name_end == nullptr)
        return false;
    size_t at = skip_blanks(text, length, static_cast<size_t>(name_end - text));
    if (at >= length || text[at] != '=')
        return false;
    at = skip_blanks(text, length, at + 1);
    uint64_t value = 0;
    size_t digits = 0;
    while (at < length && text[at] >= '0' && text[at] <= '9' && digits < 19) {
        value = value * 10 + static_cast<uint64_t>(text[at++] - '0');
        digits++;
    }
    at = skip_blanks(text, length, at);
    if (digits == 0 || at >= length || text[at] != ';')
        return false;
    *said = value;
    return true;
}

// A line in the array, its values from start: up to its closing bracket,
// after which it is no longer in the array.
bool read_source_values(dump_reading *reading, const input_line &line, const char *text,
                        size_t start, size_t length, int64_t line_number, block_writer *writer)
{
    size_t end = start;
    while (end < length && text[end] != '}' && text[end] != ']')
        end++;
    if (end < length) {
        reading->source.place = source_capture::AFTER_ARRAY;
        reading->source.row_lacking_comma = 0;
        // Past the bracket, ");", a comment: another array is no part of this one.
        if (opening_of(text + end, length - end) != NOWHERE ||
            holds_a_value(text + end, length - end)) {
            print_second_array(line_number);
            reading->rows.no_layout = true;
            return fail(&reading->rows);
        }
    }
    const bool last = end < length;
    const bool passed = take_values(reading, line, text, start, end, line_number, writer);
    // The last row may lack the comma after its last value.
    if (last)
        reading->source.row_lacking_comma = 0;
    return passed;
}

// A line in a run of byte strings, from start: past the run's end, another
// byte string or array is no part of this one.
bool read_strings_and_after(dump_reading *reading, const input_line &line, const char *text,
                            size_t start, size_t length, int64_t line_number, block_writer *writer)
{
    size_t end = NOWHERE;
    if (!read_source_strings(reading, line, text, start, length, line_number, writer, &end))
        return false;
    if (end != NOWHERE && (opening_of(text + end, length - end) != NOWHERE ||
                           holds_a_value(text + end, length - end) || holds_a_string(text, length, end))) {
        print_second_array(line_number);
        reading->rows.no_layout = true;
        return fail(&reading->rows);
    }
    return true;
}

} // namespace

bool opens_source_array(const char *text, size_t length)
{
    return starts_values(text, length, skip_blanks(text, length, 0)) ||
           opening_of(text, length) != NOWHERE || string_opening_of(text, length) != NOWHERE;
}

bool read_source_line(dump_reading *reading, const input_line &line, int64_t line_number,
                      block_writer *writer)
{
    source_capture &source = reading->source;
    if (line.text == nullptr) {
        // Longer than any row, and not read: it may hold bytes (a Python
        // repr of a long buffer is one line), so it is never skipped.
        print_line_too_long(line_number, static_cast<int64_t>(line_characters(line)));
        return fail(&reading->rows);
    }
    const char *text = reinterpret_cast<const char *>(line.text);
    const size_t length = line_body_length(line);
    char *copy = reading->source_line;
    blank_comments(text, length, copy, &source.in_comment);
    switch (source.place) {
    case source_capture::BEFORE_ARRAY: {
        const size_t values = skip_blanks(copy, length, 0);
        size_t start = NOWHERE;
        // (A byte string first: brackets in it open no array.)
        if (starts_values(copy, length, values)) {
            start = values;
        } else if ((start = string_opening_of(copy, length)) != NOWHERE) {
            source.place = source_capture::IN_STRINGS;
            return read_strings_and_after(reading, line, copy, start, length, line_number, writer);
        } else if ((start = opening_of(copy, length)) != NOWHERE) {
            source.opening_line = line_number;
        } else if (holds_a_value(copy, length) || holds_a_string(copy, length, 0)) {
            print_data_outside_row(line_number);
            return fail(&reading->rows);
        } else {
            reading->between.other_messages++;
            return true;
        }
        source.place = source_capture::IN_ARRAY;
        return read_source_values(reading, line, copy, start, length, line_number, writer);
    }
    case source_capture::IN_ARRAY:
        return read_source_values(reading, line, copy, 0, length, line_number, writer);
    case source_capture::IN_STRINGS:
        return read_strings_and_after(reading, line, copy, 0, length, line_number, writer);
    case source_capture::AFTER_ARRAY:
        break;
    }
    uint64_t said = 0;
    if (source.length_line == 0 && says_length(copy, length, &said)) {
        source.length_line = line_number;
        source.length = said;
        return true;
    }
    if (opening_of(copy, length) != NOWHERE || holds_a_value(copy, length) ||
        holds_a_string(copy, length, 0)) {
        print_second_array(line_number);
        reading->rows.no_layout = true;
        return fail(&reading->rows);
    }
    reading->between.other_messages++;
    return true;
}

bool finish_source_array(dump_reading *reading, int64_t)
{
    const source_capture &source = reading->source;
    row_reading &rows = reading->rows;
    if (rows.bad)
        return false;
    if (source.place == source_capture::IN_ARRAY && source.opening_line != 0) {
        print_array_unclosed(source.opening_line);
        return fail(&rows);
    }
    if (source.length_line != 0 && source.length != rows.bytes) {
        print_array_length_wrong(source.length_line, source.length, rows.bytes);
        return fail(&rows);
    }
    // A length said shows a lost line.
    rows.count_checked = source.length_line != 0;
    return true;
}
