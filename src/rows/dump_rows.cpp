// SPDX-License-Identifier: MIT
#include "rows/dump_rows.h"

#include <cstring>

#include "rows/full_rows.h"
#include "rows/plain_rows.h"
#include "rows/row_geometry.h"

namespace {

// A row from its offset on: the full row first, then the plain reading.
row_fault read_row_behind(const row_form &form, const char *row, size_t length,
                          parsed_line *parsed, row_scratch *scratch)
{
    if (read_full_row(form, row, length, parsed, scratch))
        return NO_FAULT;
    return read_row_plain(form, row, length, parsed, scratch);
}

// What stands before a grammar's offsets ("0x"): its length, where line
// starts with it; else the fault at its first wrong character.
bool before_offset_at(const row_grammar &grammar, const char *line, size_t length,
                      row_fault *fault)
{
    const std::string_view before = grammar.before_offset;
    for (size_t at = 0; at < before.size(); at++)
        if (at >= length || line[at] != before[at]) {
            *fault = layout_fault(at);
            return false;
        }
    return true;
}

// A fault of the row after what stands before its offset, on the line.
row_fault shifted(row_fault fault, size_t shift)
{
    if (fault.kind != row_fault::NONE) {
        fault.character += static_cast<int>(shift);
        fault.pair_character += fault.kind == row_fault::TEXT ? static_cast<int>(shift) : 0;
    }
    return fault;
}

} // namespace

row_fault read_row(const row_form &form, const char *line, size_t length, parsed_line *parsed,
                   row_scratch *scratch)
{
    // The rows' readers read from the offset on.
    const size_t before = form.grammar->before_offset.size();
    if (before > 0) {
        row_fault fault;
        if (!before_offset_at(*form.grammar, line, length, &fault)) {
            parsed->kind = parsed_line::ROW;
            parsed->count = 0;
            return fault;
        }
        return shifted(read_row_behind(form, line + before, length - before, parsed, scratch),
                       before);
    }
    return read_row_behind(form, line, length, parsed, scratch);
}

const char *other_layout_of_row(const char *line, size_t length, row_scratch *scratch)
{
    parsed_line &parsed = scratch->candidate;
    for (size_t n = 0; n < ROW_GRAMMAR_COUNT; n++) {
        const row_grammar &grammar = *ROW_GRAMMARS[n];
        if (grammar.fixed_layout_lines)
            continue;
        row_form form;
        const row_fault fault = read_first_row(grammar, line, length, &form, &parsed, scratch);
        // No fault is not enough: an end line passes without bytes, and an offset whose digits
        // read in no base leaves bases at 0 without a fault. Neither shows a row of this layout.
        if (fault.kind == row_fault::NONE && parsed.kind == parsed_line::ROW && parsed.bases != 0)
            return grammar.name;
    }
    return nullptr;
}

namespace {

// Whether what follows the offset stands at line's at.
bool after_offset_at(const row_grammar &grammar, const char *line, size_t length, size_t at)
{
    const std::string_view after = grammar.after_offset;
    return at + after.size() <= length && std::memcmp(line + at, after.data(), after.size()) == 0;
}

// Rows of one form: 16 bytes with their text.
row_fault read_first_fixed_form(const row_grammar &grammar, const char *line, size_t length,
                                row_form *form, parsed_line *parsed, row_scratch *scratch)
{
    *form = {&grammar, grammar.bases, 16, 1, true};
    return read_row_behind(*form, line, length, parsed, scratch);
}

// The text column after od's words, which end at at, each word_width
// characters: its bracket where a full row's words end, after the blanks
// before it, tells the row's bytes.
void take_text_column(const row_grammar &grammar, const char *line, size_t length, size_t width,
                      size_t at, size_t word_width, size_t unit, row_form *form)
{
    if (at >= length)
        return;
    const std::string_view before = grammar.before_text;
    const size_t least_blanks = before.size() - 1;
    const char bracket_character = before[before.size() - 1];
    size_t blanks = 0;
    while (at + blanks < length && line[at + blanks] == ' ')
        blanks++;
    const size_t bracket = at + blanks;
    if (blanks >= least_blanks && bracket < length && line[bracket] == bracket_character &&
        (bracket - least_blanks - width) % word_width == 0 &&
        (bracket - least_blanks - width) / word_width * unit <= MAX_ROW_BYTES) {
        form->row_bytes = (bracket - least_blanks - width) / word_width * unit;
        form->has_text = true;
    }
}

// od's words: the first word's digits tell its bytes (od -t x1, x2, x4 or
// x8), their number the row's, or the text column's bracket, where there
// is one, a full row's.
row_fault read_first_padded_words(const row_grammar &grammar, const char *line, size_t length,
                                  row_form *form, parsed_line *parsed, row_scratch *scratch)
{
    const size_t width = read_offset(grammar, grammar.bases, line, length, parsed);
    if (parsed->bases == 0) {
        const size_t least = least_width_of(grammar, grammar.bases);
        return layout_fault(width < least ? width : 0);
    }
    *form = {&grammar, parsed->bases, 0, 1, false};
    if (width == length)
        return read_row_behind(*form, line, length, parsed, scratch);
    size_t at = width;
    // od -c's cells of characters, a blank and 3 each, one of them no
    // octal byte's (a row of those alone is od -t o1's, read below).
    bool cells = grammar.char_cells && (length - width) % 4 == 0;
    bool character = false;
    for (size_t cell = width; cell < length && cells; cell += 4) {
        unsigned char byte;
        cells = line[cell] == ' ' && char_cell_byte(line + cell + 1, &byte);
        character = character || (line[cell + 1] == ' ' && line[cell + 3] != ' ');
    }
    if (cells && character) {
        form->row_bytes = (length - width) / 4;
        form->cell_digits = 3;
        form->cell_base = 0;
        return read_row_behind(*form, line, length, parsed, scratch);
    }
    // The blanks before each word: the grammar's, or the other it allows.
    const auto digits_after = [&](size_t lead) {
        for (size_t k = at; k < at + lead; k++)
            if (k >= length || line[k] != ' ')
                return size_t{0};
        size_t run = 0;
        while (at + lead + run < length &&
               is_row_digit(grammar, static_cast<unsigned char>(line[at + lead + run])))
            run++;
        return run;
    };
    size_t lead = grammar.group_lead;
    size_t digits = digits_after(lead);
    for (size_t wider = lead + 1; digits == 0 && wider <= grammar.wide_lead; wider++) {
        if (digits_after(wider) == 0)
            continue;
        lead = wider;
        digits = digits_after(lead);
        form->group_lead = static_cast<unsigned char>(lead);
    }
    // Octal words: 3, 6, 11 or 22 digits for 1, 2, 4 or 8 bytes, all of
    // them octal (od's default, hexdump -o and -b).
    size_t unit = digits / 2;
    bool octal = digits == 3 || digits == 6 || digits == 11 || digits == 22;
    for (size_t k = 0; k < digits && octal; k++)
        octal = line[at + lead + k] >= '0' && line[at + lead + k] <= '7';
    if (octal) {
        unit = digits == 3 ? 1 : digits == 6 ? 2 : digits == 11 ? 4 : 8;
        form->cell_digits = static_cast<unsigned char>(digits);
        form->cell_base = 8;
    }
    // hexdump -d's 2-byte words: five decimal digits, zero-padded, after
    // three blanks.
    bool decimal = !octal && lead == 3 && digits == 5;
    for (size_t k = 0; k < digits && decimal; k++)
        decimal = line[at + lead + k] >= '0' && line[at + lead + k] <= '9';
    if (decimal) {
        unit = 2;
        form->cell_digits = 5;
        form->cell_base = 10;
    }
    if (at >= length || line[at] != ' ' || (unit != 1 && unit != 2 && unit != 4 && unit != 8) ||
        (digits % 2 != 0 && !octal && !decimal))
        return layout_fault(at < length && line[at] == ' ' ? at + 1 : at);
    // A wider lead is hexdump's alone: four blanks before 2-byte hex words
    // (-x), two before 6-digit octal ones (-o), three before 5-digit
    // decimal ones (-d). od's decimal words (-t u2, d1), whose values are
    // padded with blanks, are none of these.
    if (lead != grammar.group_lead && !(lead == 4 && !octal && unit == 2) &&
        !(lead == 2 && octal && digits == 6) && !decimal)
        return layout_fault(at + grammar.group_lead);
    form->group_bytes = unit;
    const size_t cell = octal || decimal ? digits : 2 * unit;
    const size_t word_width = lead + cell + grammar.group_gap;
    size_t count = 0;
    for (;;) {
        bool word = at + lead + cell <= length;
        for (size_t n = 0; word && n < lead; n++)
            word = line[at + n] == ' ';
        for (size_t n = 0; word && n < cell; n++)
            word = is_row_digit(grammar, static_cast<unsigned char>(line[at + lead + n]));
        if (!word)
            break;
        count += unit;
        at += word_width;
    }
    form->row_bytes = count;
    // hexdump's short row, padded with blanks to a full row's width.
    size_t tail = at;
    while (tail < length && line[tail] == ' ')
        tail++;
    if (grammar.blank_tail && at < length && tail == length && (length - width) % word_width == 0 &&
        (length - width) / word_width * unit <= MAX_ROW_BYTES) {
        form->row_bytes = (length - width) / word_width * unit;
        return read_row_behind(*form, line, length, parsed, scratch);
    }
    take_text_column(grammar, line, length, width, at, word_width, unit, form);
    return read_row_behind(*form, line, length, parsed, scratch);
}

// od's decimal cells (-t u1 to u8, d1 to d8): the first one's width, from
// the offset to the end of its digits, tells its bytes.
row_fault read_first_decimal_cells(const row_grammar &grammar, const char *line, size_t length,
                                   row_form *form, parsed_line *parsed, row_scratch *scratch)
{
    const size_t width = read_offset(grammar, grammar.bases, line, length, parsed);
    if (parsed->bases == 0 || width >= length || line[width] != ' ')
        return layout_fault(width);
    size_t end = width;
    while (end < length && line[end] == ' ')
        end++;
    if (end < length && line[end] == '-')
        end++;
    while (end < length && line[end] >= '0' && line[end] <= '9')
        end++;
    const size_t cell = end - width - 1;
    const size_t unit = decimal_cell_bytes(cell);
    if (unit == 0)
        return layout_fault(end);
    *form = {&grammar, parsed->bases, 0, unit, false};
    form->cell_digits = static_cast<unsigned char>(cell);
    form->cell_base = 10;
    form->blank_padded = true;
    size_t at = width;
    for (uint64_t value; at + 1 + cell <= length && line[at] == ' ' &&
                         decimal_cell_value(line + at + 1, cell, unit, &value) == cell;
         at += 1 + cell)
        form->row_bytes += unit;
    take_text_column(grammar, line, length, width, at, 1 + cell, unit, form);
    return read_row_behind(*form, line, length, parsed, scratch);
}

// od's words or cells: zero-padded as every form prints them but its
// decimal ones, which are read where no other form fits.
row_fault read_first_words(const row_grammar &grammar, const char *line, size_t length,
                           row_form *form, parsed_line *parsed, row_scratch *scratch)
{
    const row_fault fault = read_first_padded_words(grammar, line, length, form, parsed, scratch);
    if (fault.kind != row_fault::LAYOUT || grammar.group_lead != 1)
        return fault;
    // (A text that fits the words in the other order alone is the reading's to tell.)
    row_form decimal;
    const row_fault as_decimal =
        read_first_decimal_cells(grammar, line, length, &decimal, &scratch->candidate, scratch);
    if (as_decimal.kind == row_fault::LAYOUT || scratch->candidate.kind != parsed_line::ROW) {
        // The first reading's fault and form stand, as read again.
        return read_first_padded_words(grammar, line, length, form, parsed, scratch);
    }
    *form = decimal;
    *parsed = scratch->candidate;
    return as_decimal;
}

// xxd's groups: runs of digits with one blank between them, the first
// run's digits the group's bytes, a short row's text column its row size.
row_fault read_first_groups(const row_grammar &grammar, const char *line, size_t length,
                            row_form *form, parsed_line *parsed, row_scratch *scratch)
{
    const unsigned hex = base_bit(BASE_HEX);
    size_t width = read_offset(grammar, hex, line, length, parsed);
    if (width < least_width_of(grammar, hex))
        return layout_fault(width);
    // An offset padded wider than its least (tshark's, as wide as its
    // packet needs) keeps that width on every row.
    size_t offset_digits = 0;
    if (parsed->bases == 0 && grammar.padded_offsets) {
        offset_digits = width;
        width = read_offset(grammar, hex, line, length, parsed, width);
    }
    // An address in halves keeps its width on every row.
    if (grammar.offset_split != 0 && width == 2u * grammar.offset_split + 1)
        offset_digits = width;
    if (!after_offset_at(grammar, line, length, width))
        return layout_fault(width + 1 < length && !grammar.after_offset.empty() &&
                                    line[width] == grammar.after_offset[0]
                                ? width + 1
                                : width);
    // The groups: runs of digits with one blank between them, after the
    // blank more that some layouts print before the first (Wireshark's).
    size_t at = width + grammar.after_offset.size();
    size_t indent = 0;
    if (grammar.hex_indent > 0 && at < length && line[at] == ' ' && at + 1 < length &&
        is_row_digit(grammar, static_cast<unsigned char>(line[at + 1]))) {
        indent = 1;
        at++;
    }
    // The forms the first row may show: the grammar's text gap, or its wide one.
    // WinDbg's dq splits each word in halves with a '`'.
    bool split_words = false;
    const auto candidate_of = [&](size_t row, size_t group, bool text, unsigned char text_gap) {
        row_form candidate = {&grammar, hex, row, group, text};
        candidate.split_words = split_words;
        candidate.hex_indent = static_cast<unsigned char>(indent);
        candidate.offset_digits = offset_digits;
        candidate.text_gap = text_gap;
        return candidate;
    };
    const unsigned char gaps[] = {2, grammar.wide_text_gap};
    const size_t gap_count = grammar.wide_text_gap != 0 ? 2 : 1;
    size_t groups = 0;
    size_t first_group = 0;
    size_t digits = 0;
    // xxd -e right-aligns a short last group: a row of it alone starts
    // with the blanks of its missing bytes.
    size_t missing = 0;
    while (at + missing < length && line[at + missing] == ' ')
        missing++;
    if (missing > 0 && missing % 2 == 0 && at + missing < length &&
        is_row_digit(grammar, static_cast<unsigned char>(line[at + missing]))) {
        size_t run = 0;
        while (at + missing + run < length &&
               is_row_digit(grammar, static_cast<unsigned char>(line[at + missing + run])))
            run++;
        const size_t group = (missing + run) / 2;
        if (run % 2 == 0 && group <= 256) {
            for (size_t row = group; row <= 256; row += group) {
                row_form candidate = candidate_of(row, group, true, 2);
                candidate.order = ORDER_LITTLE;
                if (read_row_behind(candidate, line, length, parsed, scratch).kind == row_fault::NONE) {
                    *form = candidate;
                    return NO_FAULT;
                }
            }
        }
        return layout_fault(at);
    }
    const size_t groups_start = at;
    for (;;) {
        size_t run = 0;
        while (at + run < length && is_row_digit(grammar, static_cast<unsigned char>(line[at + run])))
            run++;
        if (run == 0)
            break;
        size_t characters = run;
        const size_t split = grammar.offset_split;
        if (split != 0 && run == split && at + run < length && line[at + run] == '`' &&
            hex_digits_at(line, length, at + run + 1) == split && (groups == 0 || split_words)) {
            split_words = true;
            run = 2 * split;
            characters = run + 1;
        }
        if (++groups == 1)
            first_group = run;
        digits += run;
        at += characters;
        if (at + 1 < length && line[at] == ' ' &&
            is_row_digit(grammar, static_cast<unsigned char>(line[at + 1])))
            at++;
        else
            break;
    }
    if (digits == 0 || digits % 2 != 0 || first_group % 2 != 0 || digits / 2 > 256)
        return layout_fault(at);
    // A packet's groups are its bytes (Wireshark's) or pairs of them
    // (tcpdump's): wider ones are another layout's words (WinDbg's dd).
    if (grammar.most_group_bytes != 0 && first_group / 2 > grammar.most_group_bytes)
        return layout_fault(groups_start + 2 * grammar.most_group_bytes);
    // xxd -b's bytes of 8 bits each, a group apiece, the text a character
    // a byte: the text's column tells the row's bytes.
    bool bits = grammar.bit_cells && first_group == 8 && digits == 8 * groups;
    for (size_t k = width + grammar.after_offset.size(); k < at && bits; k++)
        bits = line[k] == ' ' || line[k] == '0' || line[k] == '1';
    // A row whose text alone is wrong keeps the size its text's column tells.
    row_form text_wrong = {};
    for (size_t row = groups; bits && row <= 256; row++) {
        row_form candidate = candidate_of(row, 1, true, 2);
        candidate.cell_digits = 8;
        candidate.cell_base = 2;
        const size_t text_start = hex_start(candidate, width) + hex_width(candidate, row) + 2;
        if (text_start > length)
            break;
        const row_fault fault = read_row_behind(candidate, line, length, parsed, scratch);
        if (fault.kind == row_fault::NONE) {
            *form = candidate;
            return NO_FAULT;
        }
        if (fault.kind == row_fault::TEXT && text_start + groups == length && text_wrong.grammar == nullptr)
            text_wrong = candidate;
    }
    if (text_wrong.grammar != nullptr) {
        *form = text_wrong;
        return read_row_behind(*form, line, length, parsed, scratch);
    }
    const size_t count = digits / 2;
    const size_t group_of_count = groups > 1 ? first_group / 2 : count;
    // Hex alone after the offset, in a layout whose text may be left out
    // (tcpdump -x): the row's bytes are its own.
    if (!grammar.text_always && at == length) {
        *form = candidate_of(count, group_of_count, false, 2);
        return read_row_behind(*form, line, length, parsed, scratch);
    }
    for (size_t g = 0; g < gap_count; g++) {
        *form = candidate_of(count, group_of_count, true, gaps[g]);
        const row_fault as_full = read_row_behind(*form, line, length, parsed, scratch);
        if (as_full.kind == row_fault::NONE)
            return as_full;
    }
    // A short row pads its hex area to a full row's width: the column its
    // text starts at tells the row size, given the groups.
    // A tail of blanks may have been stripped from its text.
    for (size_t row = count + 1; row <= 256; row++) {
        const size_t least_group = groups > 1 ? first_group / 2 : count;
        const size_t most_group = groups > 1 ? first_group / 2 : row;
        for (size_t group = least_group; group <= most_group; group++) {
            for (size_t g = 0; g < gap_count; g++) {
                row_form candidate = candidate_of(row, group, true, gaps[g]);
                const size_t text_start =
                    hex_start(candidate, width) + hex_width(candidate, row) + candidate.text_gap;
                if (text_start > length || text_start + row < length)
                    continue;
                if (read_row_behind(candidate, line, length, parsed, scratch).kind == row_fault::NONE) {
                    *form = candidate;
                    return NO_FAULT;
                }
                // Or in xxd -e's order, whose short last group is right-aligned.
                candidate.order = ORDER_LITTLE;
                if (group > 1 && row % group == 0 &&
                    read_row_behind(candidate, line, length, parsed, scratch).kind == row_fault::NONE) {
                    *form = candidate;
                    return NO_FAULT;
                }
            }
        }
    }
    *form = candidate_of(count, group_of_count, true, 2);
    return read_row_behind(*form, line, length, parsed, scratch);
}

// Hex alone: its digits run on through the row (xxd -p), or stand a
// byte apart, the character after the first byte the separator; the bytes
// of the row are those of the first. Groups of more bytes between
// separators may be words in either order: they are refused.
row_fault read_first_plain(const row_grammar &grammar, const char *line, size_t length,
                           row_form *form, parsed_line *parsed, row_scratch *scratch)
{
    const size_t digits = hex_digits_at(line, length, 0);
    *form = {&grammar, grammar.bases, digits / 2, digits / 2, false};
    form->no_offsets = true;
    if (digits < 2)
        return layout_fault(digits);
    if (digits % 2 != 0)
        return layout_fault(digits - 1, row_fault::ODD_DIGITS);
    size_t at = digits;
    if (at < length) {
        const char separator = line[at];
        if (separator != ' ' && separator != ':' && separator != '-' && separator != ',')
            return layout_fault(at);
        form->gap_text[0] = separator;
        form->group_bytes = 1;
        // Every group as wide as the first, the last no wider.
        bool words = digits > 2;
        while (at < length && line[at] == separator) {
            at++;
            const size_t run = hex_digits_at(line, length, at);
            if (run == 0) {
                form->trailing_separator = at == length;
                break;
            }
            at += run;
            if (run > digits || (run < digits && at < length))
                return layout_fault(at - run + (run < digits ? run : digits));
            if (run % 2 != 0)
                return layout_fault(at - 1, row_fault::ODD_DIGITS);
            form->row_bytes += run / 2;
        }
        if (words && at == length)
            return layout_fault(2, row_fault::WORD_GROUPS);
        if (words)
            return layout_fault(at);
    }
    if (form->row_bytes > MAX_ROW_BYTES)
        return layout_fault(2 * MAX_ROW_BYTES);
    return read_row_behind(*form, line, length, parsed, scratch);
}

// C's values: each "0x" or "0X", as the first one, and two digits, ", "
// between them, and a comma after the last where the row has one.
row_fault read_first_c_values(const row_grammar &grammar, const char *line, size_t length,
                              row_form *form, parsed_line *parsed, row_scratch *scratch)
{
    *form = {&grammar, grammar.bases, 0, 1, false};
    form->no_offsets = true;
    if (length < 2 || line[0] != '0' || (line[1] != 'x' && line[1] != 'X'))
        return layout_fault(length > 0 && line[0] == '0' ? 1 : 0);
    form->lead_text[0] = line[0];
    form->lead_text[1] = line[1];
    form->gap_text[0] = ',';
    size_t at = 2;
    for (;;) {
        const size_t digits = hex_digits_at(line, length, at);
        if (digits == 1)
            return layout_fault(at, row_fault::ODD_DIGITS);
        if (digits != 2)
            return layout_fault(at + (digits > 2 ? 2 : 0));
        form->row_bytes++;
        at += 2;
        if (at == length || form->row_bytes == MAX_ROW_BYTES)
            break;
        // The comma after a row's last value, which every row but the last has.
        if (at + 1 == length && line[at] == ',') {
            form->trailing_separator = true;
            break;
        }
        if (at + 4 > length || line[at] != ',' || line[at + 1] != ' ' || line[at + 2] != line[0] ||
            line[at + 3] != line[1])
            return layout_fault(at);
        at += 4;
    }
    return read_row_behind(*form, line, length, parsed, scratch);
}

// gdb's values after the address and its label: "0x" and the first
// value's digits (2, 4, 8 or 16 for b, h, w or g), a tab before each value
// after it. A row of lldb's ("0x100003f50: 48 65 ..") is LLDB_ROWS's.
row_fault read_first_gdb_values(const row_grammar &grammar, const char *line, size_t length,
                                row_form *form, parsed_line *parsed, row_scratch *scratch)
{
    const unsigned hex = base_bit(BASE_HEX);
    const size_t width = read_offset(grammar, hex, line, length, parsed);
    *form = {&grammar, hex, 0, 1, false};
    if (width == 0)
        return layout_fault(0);
    if (!after_offset_at(grammar, line, length, width)) {
        if (width + 1 < length && line[width] == ':' && line[width + 1] == ' ')
            return read_first_groups(LLDB_ROWS, line, length, form, parsed, scratch);
        return layout_fault(width < length && line[width] == ':' ? width + 1 : width);
    }
    form->lead_text[0] = '0';
    form->lead_text[1] = 'x';
    form->gap_text[0] = '\t';
    size_t at = width + grammar.after_offset.size();
    size_t digits = 0;
    for (size_t values = 0;; values++) {
        if (at + 2 > length || line[at] != '0' || line[at + 1] != 'x')
            return layout_fault(at + (at < length && line[at] == '0' ? 1 : 0));
        const size_t run = hex_digits_at(line, length, at + 2);
        if (values == 0) {
            if (run != 2 && run != 4 && run != 8 && run != 16)
                return layout_fault(at + 2 + (run < 2 ? run : 2 * (run / 2 > 8 ? 8 : run / 2)));
            digits = run;
            form->group_bytes = digits / 2;
        } else if (run != digits) {
            return layout_fault(at + 2 + (run < digits ? run : digits));
        }
        form->row_bytes += form->group_bytes;
        at += 2 + digits;
        if (at == length || form->row_bytes + form->group_bytes > MAX_ROW_BYTES)
            break;
        if (line[at] != '\t')
            return layout_fault(at);
        at++;
    }
    return read_row_behind(*form, line, length, parsed, scratch);
}

row_fault read_first_form(const row_grammar &grammar, const char *line, size_t length,
                          row_form *form, parsed_line *parsed, row_scratch *scratch)
{
    switch (grammar.first_row) {
    case FORM_FIXED:
        return read_first_fixed_form(grammar, line, length, form, parsed, scratch);
    case FORM_WORDS:
        return read_first_words(grammar, line, length, form, parsed, scratch);
    case FORM_PLAIN:
        return read_first_plain(grammar, line, length, form, parsed, scratch);
    case FORM_C:
        return read_first_c_values(grammar, line, length, form, parsed, scratch);
    case FORM_GDB:
        return read_first_gdb_values(grammar, line, length, form, parsed, scratch);
    case FORM_GROUPS:
        break;
    }
    return read_first_groups(grammar, line, length, form, parsed, scratch);
}

} // namespace

row_fault read_first_row(const row_grammar &grammar, const char *line, size_t length, row_form *form,
                         parsed_line *parsed, row_scratch *scratch)
{
    const size_t before = grammar.before_offset.size();
    if (before == 0)
        return read_first_form(grammar, line, length, form, parsed, scratch);
    row_fault fault;
    if (!before_offset_at(grammar, line, length, &fault)) {
        *form = {&grammar, grammar.bases, 0, 1, false};
        parsed->kind = parsed_line::ROW;
        parsed->bases = 0;
        parsed->count = 0;
        return fault;
    }
    return shifted(read_first_form(grammar, line + before, length - before, form, parsed, scratch),
                   before);
}


row_fault read_row_in_order(row_form *form, const char *line, size_t length,
                            parsed_line *parsed, row_scratch *scratch)
{
    parsed_line &other_order = scratch->other_order;
    if (form->order != ORDER_UNKNOWN || form->group_bytes == 1)
        return read_row(*form, line, length, parsed, scratch);
    row_form big = *form;
    big.order = ORDER_BIG;
    row_form little = *form;
    little.order = ORDER_LITTLE;
    // Both results are needed at once, so the second goes to scratch->other_order, which parsed
    // must not point to. For the digits 6162, the text "ab" fits big and "ba" fits little; 6161
    // with "aa" fits both and settles nothing.
    const row_fault as_big = read_row(big, line, length, parsed, scratch);
    const row_fault as_little = read_row(little, line, length, &other_order, scratch);
    const bool big_fits = as_big.kind == row_fault::NONE;
    const bool little_fits = as_little.kind == row_fault::NONE;
    if (big_fits && !little_fits) {
        form->order = ORDER_BIG;
    } else if (little_fits && !big_fits) {
        form->order = ORDER_LITTLE;
        *parsed = other_order;
        return as_little;
    }
    // Where both orders fit, or neither does, form->order is left unknown, so a later row read
    // with the same form can still settle it.
    return as_big;
}

row_fault read_first_word_row(word_rows kind, byte_order order, const char *line, size_t length,
                              row_form *form, parsed_line *parsed, row_scratch *scratch)
{
    size_t at = 0;
    size_t offset_digits = 0;
    if (kind != WORD_ROWS_KERNEL_NO_OFFSETS) {
        size_t width = read_offset(XXD_ROWS, base_bit(BASE_HEX), line, length, parsed);
        if (width < 8)
            return layout_fault(width);
        // The kernel prints an address as wide as a pointer, zero-padded.
        if (parsed->bases == 0 && kind == WORD_ROWS_KERNEL && width == 16) {
            offset_digits = width;
            // The padding makes the address wider than its value needs, which left bases at 0. It
            // is read again with its width given, and offset_digits carries that width into the
            // form for the rows that follow.
            width = read_offset(XXD_ROWS, base_bit(BASE_HEX), line, length, parsed, width);
        }
        if (width + 1 >= length || line[width] != ':' || line[width + 1] != ' ')
            return layout_fault(width + 1 < length && line[width] == ':' ? width + 1 : width);
        at = width + 2;
    }
    // The first unit's digits tell its bytes.
    size_t digits = 0;
    while (at + digits < length && is_hex_digit(static_cast<unsigned char>(line[at + digits])))
        digits++;
    // The fault falls after the digits that could still make a unit: 5 digits are blamed at the
    // fifth, 20 at the seventeenth.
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
    // The first form that fits wins, so the loops' order is a preference: padded before unpadded,
    // with text before without, 16 bytes before 32. Either way there are 4 candidates: md's vary
    // in padding and gap, the kernel's in text and row size.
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
                    row_form candidate = {&XXD_ROWS, base_bit(BASE_HEX), row, unit, text};
                    candidate.order = unit == 1 ? ORDER_BIG : order;
                    candidate.text_gap = gap;
                    candidate.no_offsets = kind == WORD_ROWS_KERNEL_NO_OFFSETS;
                    candidate.short_unpadded = unpadded != 0;
                    candidate.offset_digits = offset_digits;
                    const row_fault fault = read_row_in_order(&candidate, line, length, parsed, scratch);
                    // The unpadded form is taken for a short row alone, since a full row has no
                    // padding to tell the two forms apart.
                    if (fault.kind == row_fault::NONE && parsed->kind == parsed_line::ROW &&
                        (!candidate.short_unpadded || parsed->count < row)) {
                        *form = candidate;
                        return fault;
                    }
                    if (first) {
                        // A candidate can be refused without a fault, when the line is not a row.
                        // A layout fault at the first word then takes its place, so that a search
                        // that fails does not return NONE.
                        first_fault = fault.kind == row_fault::NONE ? layout_fault(at) : fault;
                        first_form = candidate;
                        first = false;
                    }
                }
            }
        }
    *form = first_form;
    // Brings *parsed back in line with the form handed out; this reading's own fault is dropped
    // for first_fault.
    read_row_in_order(form, line, length, parsed, scratch);
    return first_fault;
}

bool is_older_uboot_row(byte_order order, const char *line, size_t length, parsed_line *parsed,
                        row_scratch *scratch)
{
    row_form form;
    return read_first_word_row(WORD_ROWS_UBOOT, order, line, length, &form, parsed, scratch)
                   .kind == row_fault::NONE &&
           form.text_gap == 4;
}
