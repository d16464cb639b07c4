// SPDX-License-Identifier: MIT
#include "rows/full_rows.h"

#include <cstring>

#include "kernels/decoder.h"
#include "kernels/decoder_paths.h"
#include "kernels/full_row_kernels.h"
#include "kernels/strict_layout.h"
#include "rows/row_geometry.h"

namespace {

bool same_form(const row_form &a, const row_form &b)
{
    return a.grammar == b.grammar && a.row_bytes == b.row_bytes &&
           a.group_bytes == b.group_bytes && a.has_text == b.has_text && a.order == b.order &&
           a.text_gap == b.text_gap && a.hex_indent == b.hex_indent && a.no_offsets == b.no_offsets &&
           a.cell_digits == b.cell_digits &&
           a.short_unpadded == b.short_unpadded && a.offset_digits == b.offset_digits &&
           a.split_words == b.split_words && a.blank_padded == b.blank_padded &&
           std::memcmp(a.lead_text, b.lead_text, sizeof a.lead_text) == 0 &&
           std::memcmp(a.gap_text, b.gap_text, sizeof a.gap_text) == 0 &&
           a.trailing_separator == b.trailing_separator && a.group_lead == b.group_lead &&
           a.letters == b.letters;
}

// After an offset of width digits and a label of label characters (gdb's
// " <buf+16>", whose brackets alone are held: its name and count change
// from row to row, as the plain reading reads them).
void lay_out_full_row(laid_out_row &full_row, const row_form &form, size_t width, size_t label)
{
    full_row_template &row = full_row.row;
    char *template_line = full_row.line;
    static const unsigned char zeros[MAX_ROW_BYTES] = {};
    char offset[24 + LONGEST_LABEL];
    std::memset(offset, '0', width);
    if (label > 0) {
        std::memset(offset + width, ' ', label);
        offset[width + 1] = '<';
        offset[width + label - 1] = '>';
    }
    row.length = expected_row(form, offset, width + label, zeros, form.row_bytes, template_line,
                              &row.text_start);
    const bool has_text = form.has_text;
    const size_t text_end = has_text ? row.text_start + form.row_bytes : row.text_start;
    row.fixed_count = 0;
    for (size_t at = width; at < row.length; at++) {
        if (template_line[at] == DIGIT_PLACE || (at >= row.text_start && at < text_end) ||
            (at >= width + 2 && at + 1 < width + label))
            continue;
        row.fixed_column[row.fixed_count] = static_cast<uint16_t>(at);
        row.fixed_character[row.fixed_count++] = template_line[at];
    }
    // A cell's digits stand for all its bytes: its first, for the cell.
    const size_t unit = form.cell_digits != 0 ? form.group_bytes : 1;
    for (size_t k = 0; k < form.row_bytes; k += unit)
        row.digit_column[k / unit] = static_cast<uint16_t>(byte_column(form, width + label, k));
    row.cell_digits = form.cell_digits;
    row.cell_base = form.cell_base;
    row.cell_bytes = unit;
    row.cell_little = form.order == ORDER_LITTLE;
    row.cell_blank_padded = form.blank_padded;
    if (!has_text)
        row.text_start = row.length;
    row.row_bytes = form.row_bytes;
    row.either_case = form.grammar->either_case && !form.grammar->one_case;
    row.blank_as_dot = form.grammar->blank_as_dot;
    row.width = width;
    row.label = label;
    full_row.form = form;
    full_row.ready = true;
    lay_out_for_vector(row);
}

// The template of a full row of the form after an offset of width.
const full_row_template &full_row_of(const row_form &form, size_t width, size_t label,
                                     row_scratch *scratch)
{
    laid_out_row &full_row = scratch->full_row;
    if (!full_row.ready || full_row.row.width != width || full_row.row.label != label ||
        !same_form(full_row.form, form))
        lay_out_full_row(full_row, form, width, label);
    return full_row.row;
}

bool has_full_rows(const row_form &form)
{
    // Rows with words in an order not yet known, and rows of one case
    // whose case is untold or upper (the templates' digits are in either
    // case or lower case alone), are the plain reading's.
    // An address in halves (WinDbg's) isn't one run of digits for the kernels.
    return !form.grammar->fixed_layout_lines && form.row_bytes > 0 &&
           !(form.grammar->offset_split != 0 &&
             form.offset_digits == 2u * form.grammar->offset_split + 1) &&
           form.row_bytes <= MAX_ROW_BYTES &&
           (form.order != ORDER_UNKNOWN || form.group_bytes == 1) &&
           (!form.grammar->one_case || form.letters == CASE_LOWER);
}

} // namespace

bool read_full_row(const row_form &form, const char *line, size_t length, parsed_line *parsed,
                   row_scratch *scratch)
{
    if (!has_full_rows(form))
        return false;
    size_t width = 0;
    if (!read_row_offset(form, line, length, parsed, &width))
        return false;
    parsed->letters = form.letters;
    const size_t digits = static_cast<size_t>(parsed->offset_width);
    const full_row_template &row = full_row_of(form, digits, width - digits, scratch);
    if (length != row.length || !fits_full_row(row, line, parsed->bytes))
        return false;
    parsed->kind = parsed_line::ROW;
    parsed->count = form.row_bytes;
    // A cell led by 0, or a character cell, as od -t u1's decimal never is.
    parsed->zero_led = false;
    for (size_t cell = 0; form.cell_digits != 0 && cell < form.row_bytes / form.group_bytes; cell++)
        parsed->zero_led = parsed->zero_led ||
                           (form.cell_base == 0 ? char_cell_not_decimal(line + row.digit_column[cell])
                                                : line[row.digit_column[cell]] == '0');
    return true;
}


size_t rows_holding(const unsigned char *first, size_t rows, size_t stride, size_t at,
                    const char *text, size_t length)
{
    size_t n = 0;
    if (length == 0)
        return rows;
    // What stands before an offset ("0x") is a character or two: compared
    // in place, not by a call a row.
    if (length <= 2) {
        const unsigned char a = static_cast<unsigned char>(text[0]);
        const unsigned char b = length == 2 ? static_cast<unsigned char>(text[1]) : 0;
        while (n < rows && first[n * stride + at] == a &&
               (length == 1 || first[n * stride + at + 1] == b))
            n++;
        return n;
    }
    while (n < rows && std::memcmp(first + n * stride + at, text, length) == 0)
        n++;
    return n;
}

size_t fixed_rows_decoded(const unsigned char *lines, size_t available, size_t max_rows,
                          unsigned char *bytes)
{
    size_t count = available / HEXDUMP_LINE_BYTES;
    if (count > max_rows)
        count = max_rows;
    size_t whole = 0;
    while (whole < count && lines[whole * HEXDUMP_LINE_BYTES + HEXDUMP_LINE_BYTES - 1] == '\n')
        whole++;
    return decode_digit_lines(lines, whole, bytes);
}

namespace {

// This tool's own layout, which -l auto reads as -s does: runs of lines of
// 71 characters and a line feed, decoded and judged on the decoder's path
// by -s's own judge (strict_layout.h), its offsets of four digits wrapping.
size_t fixed_rows_passing(uint64_t due, const unsigned char *lines, size_t available,
                          size_t max_rows, unsigned char *bytes, size_t *line_stride)
{
    *line_stride = HEXDUMP_LINE_BYTES;
    const size_t decoded = fixed_rows_decoded(lines, available, max_rows, bytes);
    // The reference is the offset one row before due, cut to 16 bits. With 16 bytes a line, a due
    // of 0 wraps to 0xFFF0.
    offset_reference reference = {true, 0, static_cast<unsigned>((due - BYTES_PER_LINE) & 0xFFFF)};
    return strict_decoded_lines_passing(&reference, lines, bytes, decoded, 1);
}

} // namespace

size_t full_rows_passing(const row_form &form, int base, uint64_t due, const unsigned char *lines,
                         size_t available, size_t line_end_bytes, size_t max_rows,
                         unsigned char *bytes, size_t *line_stride, row_scratch *scratch,
                         size_t lead)
{
    if (form.grammar->fixed_layout_lines) {
        *line_stride = 0;
        return line_end_bytes == 1 && lead == 0
                   ? fixed_rows_passing(due, lines, available, max_rows, bytes, line_stride)
                   : 0;
    }
    return full_rows_passing_on(chosen_decoder_path(), form, base, due, lines, available,
                                line_end_bytes, max_rows, bytes, line_stride, scratch, lead);
}

namespace {

size_t rows_passing_after_lead(const decoder_path &path, const row_form &form, int base,
                               uint64_t due, const unsigned char *lines, size_t available,
                               size_t line_end_bytes, size_t max_rows, unsigned char *bytes,
                               size_t *line_stride, row_scratch *scratch, size_t lead);

} // namespace

size_t full_rows_passing_on(const decoder_path &path, const row_form &form, int base, uint64_t due,
                            const unsigned char *lines, size_t available, size_t line_end_bytes,
                            size_t max_rows, unsigned char *bytes, size_t *line_stride,
                            row_scratch *scratch, size_t lead)
{
    // What stands before each offset ("0x") is skipped with the lead, and
    // then held to the grammar's row by row.
    const std::string_view before = form.grammar->before_offset;
    const size_t rows =
        rows_passing_after_lead(path, form, base, due, lines, available, line_end_bytes, max_rows,
                                bytes, line_stride, scratch, lead + before.size());
    if (before.empty())
        return rows;
    return rows_holding(lines, rows, *line_stride, lead, before.data(), before.size());
}

namespace {

// Of rows that passed, those in a row whose label a line alone reads as
// wide as the template's (offset_label_width): the kernels hold its
// brackets and what follows it, and here each character inside is
// printable, and no '>' followed by what follows the offset ends it sooner.
size_t rows_labelled_alike(const row_form &form, const full_row_template &row,
                           const unsigned char *lines, size_t stride, size_t rows)
{
    if (!form.grammar->offset_label || row.label == 0)
        return rows;
    const std::string_view after = form.grammar->after_offset;
    const size_t first = row.width + 2;
    const size_t last = row.width + row.label - 1; // the closing '>'
    for (size_t n = 0; n < rows; n++) {
        const unsigned char *line = lines + n * stride;
        for (size_t k = first; k < last; k++) {
            const unsigned char c = line[k];
            if (c < 0x20 || c > 0x7E ||
                (c == '>' && std::memcmp(line + k + 1, after.data(), after.size()) == 0))
                return n;
        }
    }
    return rows;
}

size_t rows_passing_after_lead(const decoder_path &path, const row_form &form, int base,
                               uint64_t due, const unsigned char *lines, size_t available,
                               size_t line_end_bytes, size_t max_rows, unsigned char *bytes,
                               size_t *line_stride, row_scratch *scratch, size_t lead)
{
    *line_stride = 0;
    if (!has_full_rows(form))
        return 0;
    const size_t width = form.no_offsets ? 0
                         : form.offset_digits != 0
                             ? form.offset_digits
                             : static_cast<size_t>(offset_width_for(*form.grammar, base, due));
    // A label after the offset is as wide as the run's first row shows it.
    const size_t label = form.grammar->offset_label && available > lead
                             ? offset_label_width(*form.grammar, reinterpret_cast<const char *>(lines) + lead,
                                                  available - lead, width)
                             : 0;
    const full_row_template &row = full_row_of(form, width, label, scratch);
    // Each line is its lead, its row and its line end; the checks read
    // from the row.
    const size_t stride = lead + row.length + line_end_bytes;
    *line_stride = stride;
    const size_t whole = available / stride;
    if (whole == 0)
        return 0;
    lines += lead;
    available -= lead;
    size_t limit = whole < max_rows ? whole : max_rows;
    // The run ends before the offset widens: the plain reading lays the
    // wider row out anew.
    uint64_t widest = 0;
    if (form.no_offsets) {
        widest = UINT64_MAX;
    } else if (width < 20) {
        widest = 1;
        for (size_t n = 0; n < width && widest != 0; n++)
            widest = widest > UINT64_MAX / RADIX[base] ? 0 : widest * RADIX[base];
        widest = widest == 0 ? UINT64_MAX : widest - 1;
    }
    if (due > widest)
        return 0;
    const uint64_t rows_in_width = (widest - due) / form.row_bytes + 1;
    if (rows_in_width < limit)
        limit = static_cast<size_t>(rows_in_width);
    const unsigned radix = RADIX[base];
    char offset[24] = {};
    size_t passed = 0;
    // Every line but the last few of the buffer, whose loads would reach
    // past it, on the path's kernel; the rest by the table's.
    if ((row.by_vector || row.digits_alone) && width <= 16 && available >= row.vector_span) {
        const size_t readable = (available - row.vector_span) / stride + 1;
        const size_t count = readable < limit ? readable : limit;
        format_offset(*form.grammar, base, due, offset);
        passed = path.full_rows(row, radix, due, offset, lines, stride, count, line_end_bytes,
                                bytes);
        if (passed < count)
            return rows_labelled_alike(form, row, lines, stride, passed);
        due += passed * form.row_bytes;
    }
    format_offset(*form.grammar, base, due, offset);
    passed += full_rows_by_table(row, radix, due, offset, lines + passed * stride, stride,
                                 limit - passed, line_end_bytes, bytes + passed * form.row_bytes);
    return rows_labelled_alike(form, row, lines, stride, passed);
}

} // namespace
