// SPDX-License-Identifier: MIT
#include "rows/plain_rows.h"

#include <cstring>

#include "rows/row_geometry.h"

namespace {

// Reads a line in two steps. First the offset and the digit pairs are taken, the pairs going into
// parsed->bytes until the row is full or ends short. Then expected_row rebuilds the line from
// those bytes in the scratch buffer, and the line shown is compared with it from the end of the
// offset on. The first difference comes back as a fault, with parsed perhaps filled in part by
// then.
bool is_text_character(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}

digit_case case_of(unsigned char c)
{
    return c >= 'a' && c <= 'f' ? CASE_LOWER : c >= 'A' && c <= 'F' ? CASE_UPPER : CASE_UNTOLD;
}

} // namespace

row_fault read_row_plain(const row_form &form, const char *line, size_t length,
                         parsed_line *parsed, row_scratch *scratch)
{
    char *expected_line = scratch->expected_line;
    const row_grammar &grammar = *form.grammar;
    parsed->count = 0;
    parsed->letters = CASE_UNTOLD;
    parsed->zero_led = false;
    if (length == 1 && line[0] == '*') {
        parsed->kind = parsed_line::SQUEEZE;
        parsed->bases = form.bases;
        return form.grammar->squeeze == SQUEEZE_NONE ? layout_fault(0) : NO_FAULT;
    }
    size_t width = 0;
    if (!read_row_offset(form, line, length, parsed, &width))
        return layout_fault(width);
    if (width == length) {
        parsed->kind = parsed_line::END;
        return grammar.end_line ? NO_FAULT : layout_fault(width);
    }
    parsed->kind = parsed_line::ROW;
    size_t count = 0;
    // Cells of characters (od -c): each a byte, to the line's end.
    for (; form.cell_digits != 0 && form.cell_base == 0 && count < form.row_bytes; count++) {
        const size_t column = byte_column(form, width, count);
        if (column >= length && count > 0 && grammar.short_rows)
            break;
        if (column + 3 > length || !char_cell_byte(line + column, &parsed->bytes[count]))
            return layout_fault(column);
        // A character but a digit, an escape, or octal digits led by 0 or
        // past 255 show od -c's, never -t u1's.
        parsed->zero_led = parsed->zero_led || char_cell_not_decimal(line + column);
    }
    // Cells of octal, bits or decimal: each a value of its bytes, in the
    // group's order.
    for (const size_t unit = form.group_bytes;
         form.cell_digits != 0 && form.cell_base != 0 && count < form.row_bytes; count += unit) {
        const size_t column = byte_column(form, width, count);
        uint64_t value = 0;
        if (form.blank_padded) {
            // A short row ends where its line does, or its cells' place is blank.
            const size_t cell_width = form.cell_digits;
            size_t blanks = column;
            while (blanks < length && blanks < column + cell_width && line[blanks] == ' ')
                blanks++;
            if ((blanks >= length || blanks == column + cell_width) && count > 0 && grammar.short_rows)
                break;
            if (column + cell_width > length)
                return layout_fault(length);
            const size_t wrong = decimal_cell_value(line + column, cell_width, unit, &value);
            if (wrong != cell_width)
                return layout_fault(column + wrong);
        } else {
            if ((column >= length || line[column] == ' ') && count > 0 && grammar.short_rows)
                break;
            parsed->zero_led = parsed->zero_led || (column < length && line[column] == '0');
            // 22 octal digits hold 66 bits: the first of 8 bytes' is 0 or 1.
            if (unit == 8 && column < length && line[column] > '1' && line[column] <= '7')
                return layout_fault(column);
            const char highest = static_cast<char>('0' + form.cell_base - 1);
            for (size_t d = 0; d < form.cell_digits; d++) {
                const char digit = column + d < length ? line[column + d] : ' ';
                if (digit < '0' || digit > highest)
                    return layout_fault(column + d);
                value = value * form.cell_base + static_cast<uint64_t>(digit - '0');
            }
            // Its first digit holds no more than the group's bits.
            if (unit < 8 && value >> (8 * unit) != 0)
                return layout_fault(column);
        }
        put_cell_value(value, unit, form.order == ORDER_LITTLE, parsed->bytes + count);
    }
    for (; count < form.row_bytes && form.cell_digits == 0; count++) {
        // The oldest U-Boot's short row ends where a unit's place holds the
        // blanks before its text.
        if (form.short_unpadded && count > 0 && count % form.group_bytes == 0) {
            const size_t start =
                hex_start(form, width) + count / form.group_bytes *
                                             (group_lead_of(form) + 2 * form.group_bytes + grammar.group_gap);
            if (start >= length || line[start] == ' ')
                break;
        }
        const size_t column = byte_column(form, width, count);
        const unsigned char high = column < length ? static_cast<unsigned char>(line[column]) : ' ';
        const unsigned char low =
            column + 1 < length ? static_cast<unsigned char>(line[column + 1]) : ' ';
        if (is_form_digit(form, high) && is_form_digit(form, low)) {
            // A layout of one case: the row's first letter tells it, where
            // no row before did.
            if (grammar.one_case && form.letters == CASE_UNTOLD) {
                for (const size_t at : {column, column + 1}) {
                    const digit_case letter = case_of(static_cast<unsigned char>(line[at]));
                    if (parsed->letters == CASE_UNTOLD)
                        parsed->letters = letter;
                    else if (letter != CASE_UNTOLD && letter != parsed->letters)
                        return layout_fault(at);
                }
            }
            parsed->bytes[count] = static_cast<unsigned char>(hex_value(high) << 4 | hex_value(low));
            continue;
        }
        // A short row ends where both of a byte's places are blank, in a
        // layout whose rows may be short.
        if (high == ' ' && low == ' ' && count > 0 && grammar.short_rows)
            break;
        // Hex alone shows a digit lost or added by a lone one.
        if (grammar.hex_alone && is_form_digit(form, high) &&
            (column + 1 >= length || low == ' ' || low == static_cast<unsigned char>(form.gap_text[0])))
            return layout_fault(column, row_fault::ODD_DIGITS);
        return layout_fault(is_form_digit(form, high) || (count > 0 && high == ' ')
                                ? column + 1
                                : column);
    }
    // od pads a short last word with zeros, which its text leaves out.
    const size_t after_text = grammar.after_text.size();
    if (grammar.pads_short_word && form.group_bytes > 1 && form.has_text && after_text > 0 &&
        length >= after_text &&
        std::memcmp(line + length - after_text, grammar.after_text.data(), after_text) == 0) {
        size_t text_start;
        expected_row(form, line, width, parsed->bytes, count, expected_line, &text_start);
        const size_t text_end = length - after_text;
        const size_t shown = text_end >= text_start ? text_end - text_start : count;
        bool zeros = true;
        for (size_t k = shown; k < count; k++)
            zeros = zeros && parsed->bytes[k] == 0;
        if (shown < count && count - shown < form.group_bytes && zeros)
            count = shown;
    }
    parsed->count = count;
    size_t text_start;
    const size_t expected_length =
        expected_row(form, line, width, parsed->bytes, count, expected_line, &text_start);
    const size_t end = length > expected_length ? length : expected_length;
    for (size_t at = width; at < end; at++) {
        if (at >= length) {
            // A tail of blanks that a terminal or an editor stripped.
            for (size_t rest = at; rest < expected_length; rest++)
                if (expected_line[rest] != ' ')
                    return layout_fault(length);
            break;
        }
        // hexdump pads a short row with blanks to a full row's width.
        if (at >= expected_length && grammar.blank_tail && form.row_bytes > count) {
            size_t blanks = at;
            while (blanks < length && line[blanks] == ' ')
                blanks++;
            if (blanks == length &&
                length <= hex_start(form, width) + hex_width(form, form.row_bytes))
                break;
        }
        if (at >= expected_length) {
            // Hex alone that goes on past a full row holds more bytes.
            bool more_digits = false;
            for (size_t rest = at; rest < length && !more_digits; rest++)
                more_digits = is_hex_digit(static_cast<unsigned char>(line[rest]));
            return grammar.hex_alone && count == form.row_bytes && more_digits
                       ? layout_fault(expected_length, row_fault::LONG_ROW)
                       : layout_fault(expected_length);
        }
        const char expected = expected_line[at];
        const char shown = line[at];
        if (expected == DIGIT_PLACE || shown == expected)
            continue;
        const bool in_text = at >= text_start && at < text_start + count && form.has_text;
        if (!in_text || !is_text_character(static_cast<unsigned char>(shown)))
            return layout_fault(at);
        // This tool's own text may show '.' for any byte.
        if (grammar.dot_for_any_byte && shown == '.')
            continue;
        const size_t pair = byte_column(form, width, at - text_start);
        row_fault fault = {row_fault::TEXT, static_cast<int>(at) + 1, static_cast<int>(pair) + 1,
                           line + pair, shown};
        if (form.cell_digits != 0)
            fault.pair_length = form.cell_digits;
        return fault;
    }
    return NO_FAULT;
}
