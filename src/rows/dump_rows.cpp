// SPDX-License-Identifier: MIT
#include "rows/dump_rows.h"

#include "rows/full_rows.h"
#include "rows/row_columns.h"

#include <array>
#include <cstring>

#include "kernels/hex_digits.h"

namespace {

// xxd and this tool's own dumps take their digits in either case; hexdump
// and od print lower case only.
bool is_row_digit(row_grammar grammar, unsigned char c)
{
    return grammar == ROWS_FIXED || grammar == ROWS_XXD ? is_hex_digit(c) : is_lower_hex_digit(c);
}

bool is_text_character(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}


int least_width(row_grammar grammar, int base)
{
    switch (grammar) {
    case ROWS_FIXED:
        return 4;
    case ROWS_XXD:
    case ROWS_HD:
        return 8;
    case ROWS_OD:
        return base == BASE_HEX ? 6 : 7;
    }
    return 8;
}

// The groups of count bytes of an xxd row, the blanks between them counted.
size_t xxd_hex_width(const row_form &form, size_t count)
{
    const size_t groups = (count + form.group_bytes - 1) / form.group_bytes;
    return 2 * count + groups - 1;
}

// Where an xxd row's hex starts: after the offset and ": ", if any.
size_t xxd_hex_start(const row_form &form, size_t width)
{
    return form.no_offsets ? 0 : width + 2;
}

row_fault layout_fault(size_t column)
{
    return {row_fault::LAYOUT, static_cast<int>(column) + 1, 0, nullptr, 0};
}

constexpr row_fault NO_FAULT = {row_fault::NONE, 0, 0, nullptr, 0};

char expected_line[LONGEST_ROW_LINE + 64];
parsed_line other_order;

} // namespace

size_t byte_column(const row_form &form, size_t width, size_t k)
{
    switch (form.grammar) {
    case ROWS_FIXED:
        return width + 2 + 3 * k;
    case ROWS_XXD: {
        // A little-endian group prints its last byte first.
        const size_t group = form.group_bytes;
        const size_t place =
            form.order == ORDER_LITTLE ? k - k % group + (group - 1 - k % group) : k;
        return xxd_hex_start(form, width) + 2 * place + k / group;
    }
    case ROWS_HD:
        return width + 2 + 3 * k + (k >= 8 ? 1 : 0);
    case ROWS_OD: {
        // Words of od -t x2, x4 or x8, each " " and its digits.
        const size_t unit = form.group_bytes;
        const size_t place = form.order == ORDER_LITTLE ? unit - 1 - k % unit : k % unit;
        return width + (k / unit) * (2 * unit + 1) + 1 + 2 * place;
    }
    }
    return 0;
}

size_t expected_row(const row_form &form, const char *offset_text, size_t width,
                    const unsigned char *bytes, size_t count, char *out, size_t *text_start)
{
    std::memcpy(out, offset_text, width);
    size_t at = width;
    if (form.grammar == ROWS_FIXED || (form.grammar == ROWS_XXD && !form.no_offsets)) {
        out[at++] = ':';
        out[at++] = ' ';
    } else if (form.grammar == ROWS_HD) {
        out[at++] = ' ';
        out[at++] = ' ';
    }
    // The hex area of a full row, blank where a short row has no byte.
    size_t hex_end = 0;
    switch (form.grammar) {
    case ROWS_FIXED:
        hex_end = width + 2 + 47;
        break;
    case ROWS_XXD:
        // Hex alone, or a short row of the oldest U-Boot, isn't padded.
        hex_end = xxd_hex_start(form, width) +
                  xxd_hex_width(form, form.has_text && !form.short_unpadded ? form.row_bytes
                                                                             : count);
        break;
    case ROWS_HD:
        hex_end = width + 2 + 49;
        break;
    case ROWS_OD: {
        const size_t unit = form.group_bytes;
        const size_t shown = form.has_text ? form.row_bytes : count;
        hex_end = width + (2 * unit + 1) * ((shown + unit - 1) / unit);
        break;
    }
    }
    std::memset(out + at, ' ', hex_end - at);
    for (size_t k = 0; k < count; k++) {
        const size_t column = byte_column(form, width, k);
        out[column] = DIGIT_PLACE;
        out[column + 1] = DIGIT_PLACE;
    }
    // The zeros that pad od's short last word.
    if (form.grammar == ROWS_OD)
        for (size_t k = count; k % form.group_bytes != 0; k++) {
            const size_t column = byte_column(form, width, k);
            out[column] = '0';
            out[column + 1] = '0';
        }
    at = hex_end;
    if (!form.has_text) {
        *text_start = at;
        return at;
    }
    if (form.grammar == ROWS_XXD) {
        std::memset(out + at, ' ', form.text_gap);
        at += form.text_gap;
    } else {
        const char *before_text = form.grammar == ROWS_HD ? " |" : form.grammar == ROWS_OD ? "  >" : "  ";
        const size_t before = std::strlen(before_text);
        std::memcpy(out + at, before_text, before);
        at += before;
    }
    *text_start = at;
    for (size_t k = 0; k < count; k++)
        out[at++] = TEXT_OF[bytes[k]];
    if (form.grammar == ROWS_HD)
        out[at++] = '|';
    else if (form.grammar == ROWS_OD)
        out[at++] = '<';
    return at;
}

size_t read_offset(row_grammar grammar, unsigned base_mask, const char *line, size_t length,
                   parsed_line *parsed, size_t fixed_width)
{
    size_t width = 0;
    if (grammar == ROWS_FIXED) {
        while (width < 4 && width < length && is_hex_digit(static_cast<unsigned char>(line[width])))
            width++;
    } else {
        while (width < length && width < 20 &&
               is_lower_hex_digit(static_cast<unsigned char>(line[width])))
            width++;
    }
    parsed->offset_text = line;
    parsed->offset_width = static_cast<int>(width);
    parsed->bases = 0;
    for (int base = 0; base < BASE_COUNT; base++) {
        if ((base_mask & base_bit(base)) == 0 || width == 0)
            continue;
        uint64_t value = 0;
        bool fits = width <= 16 || base != BASE_HEX;
        for (size_t n = 0; n < width && fits; n++) {
            const unsigned digit = hex_value(static_cast<unsigned char>(line[n]));
            fits = digit < RADIX[base] && value <= (UINT64_MAX - digit) / RADIX[base];
            value = value * RADIX[base] + digit;
        }
        if (!fits)
            continue;
        if (fixed_width != 0 ? width == fixed_width
            : grammar == ROWS_FIXED
                ? width == 4
                : static_cast<int>(width) == offset_width_for(grammar, base, value)) {
            parsed->bases |= base_bit(base);
            parsed->offset[base] = value;
        }
    }
    return width;
}

size_t least_width_of(row_grammar grammar, unsigned base_mask)
{
    int least = 99;
    for (int base = 0; base < BASE_COUNT; base++)
        if ((base_mask & base_bit(base)) != 0 && least_width(grammar, base) < least)
            least = least_width(grammar, base);
    return static_cast<size_t>(least);
}

int offset_width_for(row_grammar grammar, int base, uint64_t value)
{
    int digits = 1;
    if (base == BASE_HEX) {
        // Four bits a digit: the rows of every layout but od's octal or decimal.
        const int bits = 64 - __builtin_clzll(value | 1);
        digits = (bits + 3) / 4;
    } else {
        for (uint64_t rest = value / RADIX[base]; rest != 0; rest /= RADIX[base])
            digits++;
    }
    const int least = least_width(grammar, base);
    return digits > least ? digits : least;
}

int format_offset(row_grammar grammar, int base, uint64_t value, char *text)
{
    if (grammar == ROWS_FIXED)
        value &= 0xFFFF;
    const int width = offset_width_for(grammar, base, value);
    uint64_t rest = value;
    for (int n = width - 1; n >= 0; n--) {
        text[n] = "0123456789abcdef"[rest % RADIX[base]];
        rest /= RADIX[base];
    }
    text[width] = '\0';
    return width;
}

row_fault read_row_plain(const row_form &form, const char *line, size_t length,
                         parsed_line *parsed)
{
    parsed->count = 0;
    if (length == 1 && line[0] == '*') {
        parsed->kind = parsed_line::SQUEEZE;
        parsed->bases = form.bases;
        return form.grammar == ROWS_FIXED ? layout_fault(0) : NO_FAULT;
    }
    size_t width = 0;
    if (form.no_offsets) {
        parsed->offset_text = line;
        parsed->offset_width = 0;
        parsed->bases = form.bases;
    } else {
        width = read_offset(form.grammar, form.bases, line, length, parsed, form.offset_digits);
        const size_t least =
            form.grammar == ROWS_FIXED ? 4 : least_width_of(form.grammar, form.bases);
        if (width < least)
            return layout_fault(width);
    }
    if (width == length) {
        parsed->kind = parsed_line::END;
        return form.grammar == ROWS_HD || form.grammar == ROWS_OD ? NO_FAULT : layout_fault(width);
    }
    parsed->kind = parsed_line::ROW;
    size_t count = 0;
    for (; count < form.row_bytes; count++) {
        // The oldest U-Boot's short row ends where a unit's place holds the
        // blanks before its text.
        if (form.short_unpadded && count > 0 && count % form.group_bytes == 0) {
            const size_t start =
                xxd_hex_start(form, width) + 2 * count + count / form.group_bytes;
            if (start >= length || line[start] == ' ')
                break;
        }
        const size_t column = byte_column(form, width, count);
        const unsigned char high = column < length ? static_cast<unsigned char>(line[column]) : ' ';
        const unsigned char low =
            column + 1 < length ? static_cast<unsigned char>(line[column + 1]) : ' ';
        if (is_row_digit(form.grammar, high) && is_row_digit(form.grammar, low)) {
            parsed->bytes[count] = static_cast<unsigned char>(hex_value(high) << 4 | hex_value(low));
            continue;
        }
        // A short row ends where both of a byte's places are blank, but
        // this tool's rows are never short.
        if (high == ' ' && low == ' ' && count > 0 && form.grammar != ROWS_FIXED)
            break;
        return layout_fault(is_row_digit(form.grammar, high) || (count > 0 && high == ' ')
                                ? column + 1
                                : column);
    }
    // od pads a short last word with zeros, which its text leaves out.
    if (form.grammar == ROWS_OD && form.group_bytes > 1 && form.has_text && length > 0 &&
        line[length - 1] == '<') {
        size_t text_start;
        expected_row(form, line, width, parsed->bytes, count, expected_line, &text_start);
        const size_t shown = length - 1 >= text_start ? length - 1 - text_start : count;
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
        if (at >= expected_length)
            return layout_fault(expected_length);
        const char expected = expected_line[at];
        const char shown = line[at];
        if (expected == DIGIT_PLACE || shown == expected)
            continue;
        const bool in_text = at >= text_start && at < text_start + count && form.has_text;
        if (!in_text || !is_text_character(static_cast<unsigned char>(shown)))
            return layout_fault(at);
        // This tool's own text may show '.' for any byte.
        if (form.grammar == ROWS_FIXED && shown == '.')
            continue;
        const size_t pair = byte_column(form, width, at - text_start);
        return {row_fault::TEXT, static_cast<int>(at) + 1, static_cast<int>(pair) + 1, line + pair,
                shown};
    }
    return NO_FAULT;
}

row_fault read_row(const row_form &form, const char *line, size_t length, parsed_line *parsed)
{
    if (read_full_row(form, line, length, parsed))
        return NO_FAULT;
    return read_row_plain(form, line, length, parsed);
}

const char *other_layout_of_row(const char *line, size_t length)
{
    static parsed_line parsed;
    const struct {
        row_grammar grammar;
        const char *name;
    } others[] = {{ROWS_XXD, "xxd"}, {ROWS_HD, "hd"}, {ROWS_OD, "od"}};
    for (const auto &other : others) {
        row_form form;
        const row_fault fault = read_first_row(other.grammar, line, length, &form, &parsed);
        if (fault.kind == row_fault::NONE && parsed.kind == parsed_line::ROW && parsed.bases != 0)
            return other.name;
    }
    return nullptr;
}

row_fault read_first_row(row_grammar grammar, const char *line, size_t length, row_form *form,
                         parsed_line *parsed)
{
    switch (grammar) {
    case ROWS_FIXED:
        *form = {ROWS_FIXED, base_bit(BASE_HEX), 16, 1, true};
        return read_row(*form, line, length, parsed);
    case ROWS_HD:
        *form = {ROWS_HD, base_bit(BASE_HEX), 16, 16, true};
        return read_row(*form, line, length, parsed);
    case ROWS_OD: {
        const unsigned all = base_bit(BASE_HEX) | base_bit(BASE_OCTAL) | base_bit(BASE_DECIMAL);
        const size_t width = read_offset(ROWS_OD, all, line, length, parsed);
        if (parsed->bases == 0)
            return layout_fault(width < 6 ? width : 0);
        *form = {ROWS_OD, parsed->bases, 0, 1, false};
        if (width == length)
            return read_row(*form, line, length, parsed);
        size_t at = width;
        // The first word's digits tell its bytes: od -t x1, x2, x4 or x8.
        size_t digits = 0;
        while (at + 1 + digits < length &&
               is_lower_hex_digit(static_cast<unsigned char>(line[at + 1 + digits])))
            digits++;
        const size_t unit = digits / 2;
        if (at >= length || line[at] != ' ' || (unit != 1 && unit != 2 && unit != 4 && unit != 8) ||
            digits % 2 != 0)
            return layout_fault(at < length && line[at] == ' ' ? at + 1 : at);
        form->group_bytes = unit;
        size_t count = 0;
        for (;;) {
            bool word = at + 2 * unit < length && line[at] == ' ';
            for (size_t n = 1; word && n <= 2 * unit; n++)
                word = is_lower_hex_digit(static_cast<unsigned char>(line[at + n]));
            if (!word)
                break;
            count += unit;
            at += 2 * unit + 1;
        }
        form->row_bytes = count;
        if (at < length) {
            // The text column: '>' where a full row's hex ends, and two blanks.
            size_t blanks = 0;
            while (at + blanks < length && line[at + blanks] == ' ')
                blanks++;
            const size_t bracket = at + blanks;
            const size_t word_width = 2 * unit + 1;
            if (blanks >= 2 && bracket < length && line[bracket] == '>' &&
                (bracket - 2 - width) % word_width == 0 &&
                (bracket - 2 - width) / word_width * unit <= MAX_ROW_BYTES) {
                form->row_bytes = (bracket - 2 - width) / word_width * unit;
                form->has_text = true;
            }
        }
        return read_row(*form, line, length, parsed);
    }
    case ROWS_XXD:
        break;
    }
    const size_t width = read_offset(ROWS_XXD, base_bit(BASE_HEX), line, length, parsed);
    if (width < least_width_of(ROWS_XXD, base_bit(BASE_HEX)))
        return layout_fault(width);
    if (width + 1 >= length || line[width] != ':' || line[width + 1] != ' ')
        return layout_fault(width + 1 < length && line[width] == ':' ? width + 1 : width);
    // The groups: runs of digits with one blank between them.
    size_t at = width + 2;
    size_t groups = 0;
    size_t first_group = 0;
    size_t digits = 0;
    // xxd -e right-aligns a short last group: a row of it alone starts
    // with the blanks of its missing bytes.
    size_t missing = 0;
    while (at + missing < length && line[at + missing] == ' ')
        missing++;
    if (missing > 0 && missing % 2 == 0 && at + missing < length &&
        is_hex_digit(static_cast<unsigned char>(line[at + missing]))) {
        size_t run = 0;
        while (at + missing + run < length &&
               is_hex_digit(static_cast<unsigned char>(line[at + missing + run])))
            run++;
        const size_t group = (missing + run) / 2;
        if (run % 2 == 0 && group <= 256) {
            for (size_t row = group; row <= 256; row += group) {
                row_form candidate = {ROWS_XXD, base_bit(BASE_HEX), row, group, true};
                candidate.order = ORDER_LITTLE;
                if (read_row(candidate, line, length, parsed).kind == row_fault::NONE) {
                    *form = candidate;
                    return NO_FAULT;
                }
            }
        }
        return layout_fault(at);
    }
    for (;;) {
        size_t run = 0;
        while (at + run < length && is_hex_digit(static_cast<unsigned char>(line[at + run])))
            run++;
        if (run == 0)
            break;
        if (++groups == 1)
            first_group = run;
        digits += run;
        at += run;
        if (at + 1 < length && line[at] == ' ' && is_hex_digit(static_cast<unsigned char>(line[at + 1])))
            at++;
        else
            break;
    }
    if (digits == 0 || digits % 2 != 0 || first_group % 2 != 0 || digits / 2 > 256)
        return layout_fault(at);
    const size_t count = digits / 2;
    *form = {ROWS_XXD, base_bit(BASE_HEX), count, groups > 1 ? first_group / 2 : count, true};
    const row_fault as_full = read_row(*form, line, length, parsed);
    if (as_full.kind == row_fault::NONE)
        return as_full;
    // A short row pads its hex area to a full row's width: the column its
    // text starts at tells the row size, given the groups.
    // A tail of blanks may have been stripped from its text.
    for (size_t row = count + 1; row <= 256; row++) {
        const size_t least_group = groups > 1 ? first_group / 2 : count;
        const size_t most_group = groups > 1 ? first_group / 2 : row;
        for (size_t group = least_group; group <= most_group; group++) {
            row_form candidate = {ROWS_XXD, base_bit(BASE_HEX), row, group, true};
            const size_t text_start = width + 2 + xxd_hex_width(candidate, row) + 2;
            if (text_start > length || text_start + row < length)
                continue;
            if (read_row(candidate, line, length, parsed).kind == row_fault::NONE) {
                *form = candidate;
                return NO_FAULT;
            }
            // Or in xxd -e's order, whose short last group is right-aligned.
            candidate.order = ORDER_LITTLE;
            if (group > 1 && row % group == 0 &&
                read_row(candidate, line, length, parsed).kind == row_fault::NONE) {
                *form = candidate;
                return NO_FAULT;
            }
        }
    }
    *form = {ROWS_XXD, base_bit(BASE_HEX), count, groups > 1 ? first_group / 2 : count, true};
    return read_row(*form, line, length, parsed);
}

row_fault read_row_in_order(row_form *form, const char *line, size_t length,
                            parsed_line *parsed)
{
    if (form->order != ORDER_UNKNOWN || form->group_bytes == 1)
        return read_row(*form, line, length, parsed);
    row_form big = *form;
    big.order = ORDER_BIG;
    row_form little = *form;
    little.order = ORDER_LITTLE;
    const row_fault as_big = read_row(big, line, length, parsed);
    const row_fault as_little = read_row(little, line, length, &other_order);
    const bool big_fits = as_big.kind == row_fault::NONE;
    const bool little_fits = as_little.kind == row_fault::NONE;
    if (big_fits && !little_fits) {
        form->order = ORDER_BIG;
    } else if (little_fits && !big_fits) {
        form->order = ORDER_LITTLE;
        *parsed = other_order;
        return as_little;
    }
    return as_big;
}

row_fault read_first_word_row(word_rows kind, byte_order order, const char *line, size_t length,
                              row_form *form, parsed_line *parsed)
{
    size_t at = 0;
    size_t offset_digits = 0;
    if (kind != WORD_ROWS_KERNEL_NO_OFFSETS) {
        size_t width = read_offset(ROWS_XXD, base_bit(BASE_HEX), line, length, parsed);
        if (width < 8)
            return layout_fault(width);
        // The kernel prints an address as wide as a pointer, zero-padded.
        if (parsed->bases == 0 && kind == WORD_ROWS_KERNEL && width == 16) {
            offset_digits = width;
            width = read_offset(ROWS_XXD, base_bit(BASE_HEX), line, length, parsed, width);
        }
        if (width + 1 >= length || line[width] != ':' || line[width + 1] != ' ')
            return layout_fault(width + 1 < length && line[width] == ':' ? width + 1 : width);
        at = width + 2;
    }
    // The first unit's digits tell its bytes.
    size_t digits = 0;
    while (at + digits < length && is_hex_digit(static_cast<unsigned char>(line[at + digits])))
        digits++;
    if (digits != 2 && digits != 4 && digits != 8 && digits != 16)
        return layout_fault(at + (digits < 2 ? digits : 2 * (digits / 2 > 8 ? 8 : digits / 2)));
    const size_t unit = digits / 2;
    // U-Boot's rows hold 16 bytes, its text after two blanks or, in older
    // ones, four; the kernel's hold 16 or 32, with or without text.
    const bool uboot = kind == WORD_ROWS_UBOOT;
    const size_t row_sizes[] = {16, 32};
    const unsigned char gaps[] = {2, 4};
    const bool texts[] = {true, false};
    row_fault first_fault = NO_FAULT;
    row_form first_form = {};
    bool first = true;
    for (int unpadded = 0; unpadded < (uboot ? 2 : 1); unpadded++)
        for (const bool text : texts) {
            if (uboot && !text)
                continue;
            for (const size_t row : row_sizes) {
                if (uboot && row != 16)
                    continue;
                for (const unsigned char gap : gaps) {
                    if ((!uboot || !text) && gap != 2)
                        continue;
                    row_form candidate = {ROWS_XXD, base_bit(BASE_HEX), row, unit, text};
                    candidate.order = unit == 1 ? ORDER_BIG : order;
                    candidate.text_gap = gap;
                    candidate.no_offsets = kind == WORD_ROWS_KERNEL_NO_OFFSETS;
                    candidate.short_unpadded = unpadded != 0;
                    candidate.offset_digits = offset_digits;
                    const row_fault fault = read_row_in_order(&candidate, line, length, parsed);
                    if (fault.kind == row_fault::NONE && parsed->kind == parsed_line::ROW &&
                        (!candidate.short_unpadded || parsed->count < row)) {
                        *form = candidate;
                        return fault;
                    }
                    if (first) {
                        first_fault = fault.kind == row_fault::NONE ? layout_fault(at) : fault;
                        first_form = candidate;
                        first = false;
                    }
                }
            }
        }
    *form = first_form;
    read_row_in_order(form, line, length, parsed);
    return first_fault;
}
