// SPDX-License-Identifier: MIT
#include "rows/row_geometry.h"

#include <cstring>

// Counts columns from the first group's lead to the end of the hex, a last separator included. A
// gap stands between groups only, so one is taken off. Groups of 2 with no lead and a gap of 1
// give 16 bytes 8 * 1 - 1 + 32 = 39 columns.
size_t hex_width(const row_form &form, size_t n)
{
    const row_grammar &grammar = *form.grammar;
    const size_t unit = form.group_bytes;
    // Rounded up, so a short last group counts as a group: 5 bytes in groups of 2 make 3.
    const size_t groups = (n + unit - 1) / unit;
    const size_t digits = form.cell_digits != 0   ? groups * form.cell_digits
                          : grammar.pads_short_word ? 2 * groups * unit
                                                    : 2 * n;
    // The gap counts only once a byte stands past it. byte_column tests k >= middle_bytes for the
    // same reason, and the two must agree or the text column shifts.
    const size_t middle = grammar.middle_bytes != 0 && n > grammar.middle_bytes ? grammar.middle_gap : 0;
    const size_t trailing = form.trailing_separator && n > 0 ? grammar.trailing_gap : 0;
    const size_t splits = form.split_words ? groups : 0;
    return groups * (group_lead_of(form) + grammar.group_gap) - grammar.group_gap + digits + middle +
           trailing + splits;
}

size_t hex_start(const row_form &form, size_t width)
{
    return form.no_offsets ? 0 : width + form.grammar->after_offset.size() + form.hex_indent;
}

size_t byte_column(const row_form &form, size_t width, size_t k)
{
    const row_grammar &grammar = *form.grammar;
    // A little-endian group prints its last byte first; a cell's bytes
    // have no digits of their own: its first digit stands for them.
    const size_t unit = form.group_bytes;
    // In little-endian groups of 4, byte 5 has place 3 - 1 = 2, so its digits start 4 columns into
    // its group. Places count from a full group, so a short last group's bytes stand at its right
    // end.
    const size_t place = form.cell_digits != 0          ? 0
                         : form.order == ORDER_LITTLE ? unit - 1 - k % unit
                                                      : k % unit;
    const size_t middle = grammar.middle_bytes != 0 && k >= grammar.middle_bytes ? grammar.middle_gap : 0;
    // Digits at or after the '`' of their word stand one column further right.
    const size_t split = form.split_words && 2 * place >= grammar.offset_split ? 1 : 0;
    return hex_start(form, width) +
           k / unit * (group_lead_of(form) + group_digits_of(form) + grammar.group_gap) +
           group_lead_of(form) + 2 * place + split + middle;
}

// Fills out in layers: blanks over the whole hex area, then separators and marks, then digit
// places, then the text. Later layers overwrite earlier ones, so their order matters. No
// terminator is written; the result is the length.
size_t expected_row(const row_form &form, const char *offset_text, size_t width,
                    const unsigned char *bytes, size_t count, char *out, size_t *text_start)
{
    const row_grammar &grammar = *form.grammar;
    // The offset is copied from the line itself, since its digits are judged by read_offset and
    // not by comparison.
    std::memcpy(out, offset_text, width);
    size_t at = width;
    if (!form.no_offsets) {
        std::memcpy(out + at, grammar.after_offset.data(), grammar.after_offset.size());
        at += grammar.after_offset.size();
    }
    // The hex area of a full row, blank where a short row has no byte;
    // hex alone, or a short row of the oldest U-Boot, isn't padded.
    const size_t shown = form.has_text && !form.short_unpadded ? form.row_bytes : count;
    const size_t hex_end = hex_start(form, width) + hex_width(form, shown);
    std::memset(out + at, ' ', hex_end - at);
    // Groups may have other characters than blanks before them and
    // between them.
    const bool blank_lead = form.lead_text[0] == ' ' && form.lead_text[1] == ' ';
    const bool blank_gap = form.gap_text[0] == ' ' && form.gap_text[1] == ' ';
    // The form holds two characters for a lead and two for a gap. Where the grammar's are wider,
    // the blanks stay, and the copies of lead and gap read no further than those arrays.
    if ((!blank_lead || !blank_gap) && count > 0 && group_lead_of(form) <= sizeof form.lead_text &&
        grammar.group_gap <= sizeof form.gap_text) {
        const size_t unit = form.group_bytes;
        const size_t lead = group_lead_of(form);
        const size_t stride = lead + 2 * unit + grammar.group_gap;
        const size_t groups = (count + unit - 1) / unit;
        for (size_t g = 0; g < groups; g++) {
            const size_t start = hex_start(form, width) + g * stride;
            std::memcpy(out + start, form.lead_text, lead);
            // A short last group's separator follows its own digits: 5 bytes in groups of 2 leave
            // 2 * (5 - 4) = 2 digits in the third.
            const size_t digits = g + 1 < groups ? 2 * unit : 2 * (count - g * unit);
            if (g + 1 < groups || form.trailing_separator)
                std::memcpy(out + start + lead + digits, form.gap_text,
                            g + 1 < groups ? grammar.group_gap : grammar.trailing_gap);
        }
    }
    // WinDbg's '-' in the gap after the 8th byte, where its groups are bytes,
    // and the '`' in each of its split words.
    if (grammar.middle_mark != 0 && count > grammar.middle_bytes && form.group_bytes == 1)
        out[byte_column(form, width, grammar.middle_bytes) - 1] = grammar.middle_mark;
    for (size_t k = 0; form.split_words && k < count; k += form.group_bytes)
        out[hex_start(form, width) +
            k / form.group_bytes * (group_lead_of(form) + group_digits_of(form) + grammar.group_gap) +
            group_lead_of(form) + grammar.offset_split] = '`';
    // A cell's digits stand for all its bytes, its padding too.
    if (form.cell_digits != 0)
        for (size_t k = 0; k < count; k += form.group_bytes)
            std::memset(out + byte_column(form, width, k), DIGIT_PLACE, form.cell_digits);
    for (size_t k = 0; k < count && form.cell_digits == 0; k++) {
        const size_t column = byte_column(form, width, k);
        out[column] = DIGIT_PLACE;
        out[column + 1] = DIGIT_PLACE;
    }
    // The zeros that pad a short last word.
    if (grammar.pads_short_word && form.cell_digits == 0)
        for (size_t k = count; k % form.group_bytes != 0; k++) {
            // These are literal zeros, not digit places, so the line must show '0' here. With 3
            // bytes in little-endian words of 2, k = 3 has place 0, and the zeros stand before the
            // last byte's digits.
            const size_t column = byte_column(form, width, k);
            out[column] = '0';
            out[column + 1] = '0';
        }
    // The text starts from the hex area's end, however few digits were placed in it.
    at = hex_end;
    if (!form.has_text) {
        *text_start = at;
        return at;
    }
    if (grammar.before_text.empty()) {
        std::memset(out + at, ' ', form.text_gap);
        at += form.text_gap;
    } else {
        std::memcpy(out + at, grammar.before_text.data(), grammar.before_text.size());
        at += grammar.before_text.size();
    }
    *text_start = at;
    // One character for each byte of the row, so a short row's after_text follows its last
    // character directly.
    for (size_t k = 0; k < count; k++)
        out[at++] = text_table(grammar.blank_as_dot)[bytes[k]];
    std::memcpy(out + at, grammar.after_text.data(), grammar.after_text.size());
    return at + grammar.after_text.size();
}

// Measures a label such as " <main+4>" after the offset, its leading blank included: 9 here. Gives
// 0 where there is none, where it holds an unprintable character, or where its end isn't found
// within LONGEST_LABEL.
size_t offset_label_width(const row_grammar &grammar, const char *line, size_t length, size_t at)
{
    const std::string_view after = grammar.after_offset;
    if (at + 2 >= length || line[at] != ' ' || line[at + 1] != '<')
        return 0;
    for (size_t end = at + 2; end + 1 < length && end < at + LONGEST_LABEL; end++) {
        const unsigned char c = static_cast<unsigned char>(line[end]);
        if (c < 0x20 || c > 0x7E)
            return 0;
        // A '>' ends the label only where after_offset follows it, so a label may hold a '>' of
        // its own.
        if (c == '>' && end + 1 + after.size() <= length &&
            std::memcmp(line + end + 1, after.data(), after.size()) == 0)
            return end + 1 - at;
    }
    return 0;
}

size_t read_offset(const row_grammar &grammar, unsigned base_mask, const char *line, size_t length,
                   parsed_line *parsed, size_t fixed_width)
{
    size_t width = 0;
    if (grammar.exact_width) {
        const size_t digits = grammar.least_width[BASE_HEX];
        while (width < digits && width < length &&
               is_hex_digit(static_cast<unsigned char>(line[width])))
            width++;
    } else {
        while (width < length && width < 20 &&
               is_lower_hex_digit(static_cast<unsigned char>(line[width])))
            width++;
    }
    // WinDbg's 64-bit address: its halves with a '`' between them.
    const size_t split = grammar.offset_split;
    // The digit run stops at the '`', so the first half must be exactly split digits and the
    // second at least as many. A fixed width must count the mark too.
    const bool halves = split != 0 && width == split && width < length && line[width] == '`' &&
                        hex_digits_at(line, length, width + 1) >= split &&
                        (fixed_width == 0 || fixed_width == 2 * split + 1);
    if (halves)
        width = 2 * split + 1;
    parsed->offset_text = line;
    parsed->offset_width = static_cast<int>(width);
    parsed->bases = 0;
    for (int base = 0; base < BASE_COUNT; base++) {
        if ((base_mask & base_bit(base)) == 0 || width == 0)
            continue;
        if (halves && RADIX[base] != 16)
            continue;
        uint64_t value = 0;
        // More than 16 hex digits can't be held in 64 bits, even when they are leading zeros.
        bool fits = width <= 16 || RADIX[base] != 16 || halves;
        for (size_t n = 0; n < width && fits; n++) {
            if (halves && n == split)
                continue;
            const unsigned digit = hex_value(static_cast<unsigned char>(line[n]));
            // Tested before the multiplication, so an overflow is caught and not wrapped. A digit
            // too large for the base rules it out as well: "0000018" can't be octal, while
            // "0000010" reads as 8 in octal and 10 in decimal.
            fits = digit < RADIX[base] && value <= (UINT64_MAX - digit) / RADIX[base];
            value = value * RADIX[base] + digit;
        }
        if (!fits)
            continue;
        // The width must be what printing this value would give. With a least width of 8,
        // "00000010" passes, but "000000010" has a zero too many and the base is dropped.
        if (halves || (fixed_width != 0 ? width == fixed_width
                       : grammar.exact_width
                           ? width == grammar.least_width[base]
                           : static_cast<int>(width) == offset_width_for(grammar, base, value))) {
            // Only bases whose bit is set here get a value; the other entries of offset keep what
            // they held.
            parsed->bases |= base_bit(base);
            parsed->offset[base] = value;
        }
    }
    // The returned width takes in the label, so the hex is found after it, while
    // parsed->offset_width counts the digits alone.
    return grammar.offset_label ? width + offset_label_width(grammar, line, length, width) : width;
}

bool read_row_offset(const row_form &form, const char *line, size_t length, parsed_line *parsed,
                     size_t *width)
{
    if (form.no_offsets) {
        parsed->offset_text = line;
        parsed->offset_width = 0;
        parsed->bases = form.bases;
        *width = 0;
        return true;
    }
    *width = read_offset(*form.grammar, form.bases, line, length, parsed, form.offset_digits);
    // True tells of the width alone. Whether the digits read in some base shows in parsed->bases,
    // which may be 0.
    return *width >= least_width_of(*form.grammar, form.bases);
}

size_t least_width_of(const row_grammar &grammar, unsigned base_mask)
{
    // Stays the result for a mask without bases.
    size_t least = 99;
    for (int base = 0; base < BASE_COUNT; base++)
        if ((base_mask & base_bit(base)) != 0 && grammar.least_width[base] < least)
            least = grammar.least_width[base];
    return least;
}

int offset_width_for(const row_grammar &grammar, int base, uint64_t value)
{
    int digits = 1;
    if (RADIX[base] == 16) {
        // Four bits a digit: the rows of every layout but od's octal or decimal.
        const int bits = 64 - __builtin_clzll(value | 1);
        digits = (bits + 3) / 4;
    } else {
        for (uint64_t rest = value / RADIX[base]; rest != 0; rest /= RADIX[base])
            digits++;
    }
    const int least = grammar.least_width[base];
    return digits > least ? digits : least;
}

// Writes the digits from the last to the first, with zeros in front up to the width. text must
// have room for that width and the terminator, which the result doesn't count.
int format_offset(const row_grammar &grammar, int base, uint64_t value, char *text)
{
    if (grammar.exact_width)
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
