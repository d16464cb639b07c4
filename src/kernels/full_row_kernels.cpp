// SPDX-License-Identifier: MIT
#include "kernels/full_row_kernels.h"

#include <cstring>

#include "kernels/cell_values.h"
#include "kernels/hex_digits.h"
#include "kernels/text_column.h"

namespace {

// The lanes a cell's digits take in the vector check's gathers, and the
// zero lanes before them; 0 for cells it doesn't read: 3 octal digits
// (od -t o1, hexdump -b), 6 (od's default, hexdump -o) or 5 decimal ones,
// zero-padded (hexdump -d), 11 (-t o4), and a byte's 8 bits (xxd -b), whose lanes take
// them in reverse. A character cell's 3 (od -c) go to three gathers, a lane
// each, lay_out_cell_lanes says.
size_t cell_lanes_of(const full_row_template &row, size_t *zero_lanes)
{
    *zero_lanes = row.cell_base == 8 ? (row.cell_digits == 3 ? 1 : 2) : row.cell_base == 10 ? 3 : 0;
    if (row.cell_base == 8 && row.cell_digits == 3 && row.cell_bytes == 1)
        return 4;
    if (row.cell_base == 8 && row.cell_digits == 6 && row.cell_bytes == 2)
        return 8;
    if (row.cell_base == 10 && row.cell_digits == 5 && row.cell_bytes == 2 && !row.cell_blank_padded)
        return 8;
    // 11 octal digits (od -t o4) after 5 lanes of zero, a cell a register;
    // 22 (-t o8) after 10, a cell two.
    if (row.cell_base == 8 && row.cell_digits == 11 && row.cell_bytes == 4) {
        *zero_lanes = 5;
        return 16;
    }
    if (row.cell_base == 8 && row.cell_digits == 22 && row.cell_bytes == 8) {
        *zero_lanes = 10;
        return 32;
    }
    // od's decimal cells of one byte (-t u1, d1) in 4 lanes, of two (u2, d2)
    // in 8, of four (u4, d4) in 16, of eight (u8, d8) in 24.
    if (row.cell_blank_padded) {
        const size_t lanes = row.cell_bytes == 8 ? 24 : 4 * row.cell_bytes;
        *zero_lanes = lanes - row.cell_digits;
        return lanes;
    }
    if (row.cell_base == 2 && row.cell_digits == 8 && row.cell_bytes == 1)
        return 8;
    if (row.cell_base == 0 && row.cell_digits == 3 && row.cell_bytes == 1 && row.row_bytes <= 16)
        return 3;
    return 0;
}

// The cells' gathers, where they fit in CELL_GATHERS registers.
bool lay_out_cell_lanes(full_row_template &row)
{
    size_t zero_lanes = 0;
    const size_t lanes = cell_lanes_of(row, &zero_lanes);
    const size_t cells = row.row_bytes / row.cell_bytes;
    row.cell_gathers = row.cell_base == 0 ? 3 : (cells * lanes + 15) / 16;
    if (lanes == 0 || row.row_bytes % row.cell_bytes != 0 || row.cell_gathers > CELL_GATHERS)
        return false;
    std::memset(row.cell_lanes, 0x80, sizeof row.cell_lanes);
    // Past the last cell, cells of a 0 alone: blanks and a '0', less '0'.
    for (size_t lane = 0; lane < 16 * CELL_GATHERS; lane++) {
        const bool pad = lane < cells * lanes ? lane % lanes < zero_lanes : lane % lanes != lanes - 1;
        row.cell_padding[lane / 16][lane % 16] = pad ? static_cast<unsigned char>(' ' - '0') : 0;
    }
    for (size_t g = 0; g < CELL_GATHERS; g++) {
        row.cell_first_chunk[g] = VECTOR_CHUNKS;
        row.cell_last_chunk[g] = 0;
    }
    for (size_t cell = 0; cell < cells; cell++)
        for (size_t digit = 0; digit < row.cell_digits; digit++) {
            const size_t lane = row.cell_base == 0 ? 16 * digit + cell
                                : cell * lanes + (row.cell_base == 2 ? row.cell_digits - 1 - digit
                                                                     : zero_lanes + digit);
            const size_t column = row.digit_column[cell] + digit;
            const size_t g = lane / 16;
            row.cell_lanes[g][column / 16][lane % 16] = static_cast<unsigned char>(column % 16);
            if (column / 16 < row.cell_first_chunk[g])
                row.cell_first_chunk[g] = column / 16;
            if (column / 16 > row.cell_last_chunk[g])
                row.cell_last_chunk[g] = column / 16;
        }
    // (Its loads lie in the row's chunks, which the vector check reads.)
    const size_t start = row.digit_column[0] > 0 ? row.digit_column[0] - 1u : 0;
    row.cells_in_step = row.cell_base == 0 && row.row_bytes == 16 && row.digit_column[0] > 0 &&
                        start + 64 <= 16 * ((row.length + 15) / 16);
    for (size_t cell = 0; cell < cells && row.cells_in_step; cell++)
        row.cells_in_step = row.digit_column[cell] == row.digit_column[0] + 4 * cell;
    row.cells_start = row.cells_in_step ? start : 0;
    return true;
}

} // namespace

void lay_out_for_vector(full_row_template &row)
{
    row.digits_alone = row.width == 0 && row.fixed_count == 0 && row.text_start == row.length &&
                       row.length == 2 * row.row_bytes && row.cell_digits == 0;
    for (size_t k = 0; k < row.row_bytes && row.digits_alone; k++)
        row.digits_alone = row.digit_column[k] == 2 * k;
    row.by_vector = !row.digits_alone && row.row_bytes <= 16 && row.length <= 16 * VECTOR_CHUNKS &&
                    (row.cell_digits == 0 || lay_out_cell_lanes(row));
    if (row.digits_alone) {
        row.chunks = (row.length + 15) / 16;
        row.vector_span = 16 * row.chunks;
    }
    if (!row.by_vector)
        return;
    row.chunks = (row.length + 15) / 16;
    const size_t text_span = row.text_start < row.length ? row.text_start + 16 : 0;
    row.vector_span = 16 * row.chunks > text_span ? 16 * row.chunks : text_span;
    std::memset(row.fixed_mask, 0, sizeof row.fixed_mask);
    std::memset(row.fixed_expected, 0, sizeof row.fixed_expected);
    std::memset(row.high_lanes, 0x80, sizeof row.high_lanes);
    std::memset(row.low_lanes, 0x80, sizeof row.low_lanes);
    for (size_t n = 0; n < row.fixed_count; n++) {
        const size_t at = row.fixed_column[n];
        row.fixed_mask[at / 16][at % 16] = 0xFF;
        row.fixed_expected[at / 16][at % 16] = static_cast<unsigned char>(row.fixed_character[n]);
    }
    for (size_t k = 0; k < row.row_bytes && row.cell_digits == 0; k++) {
        const size_t high = row.digit_column[k];
        const size_t low = high + 1;
        row.high_lanes[high / 16][k] = static_cast<unsigned char>(high % 16);
        row.low_lanes[low / 16][k] = static_cast<unsigned char>(low % 16);
    }
}

namespace {

// A row's cells, each a value of its bytes: false for a digit of no such
// value, or a value more than its bytes hold.
bool cells_fit(const full_row_template &row, const char *line, unsigned char *bytes)
{
    const size_t unit = row.cell_bytes;
    for (size_t cell = 0; cell * unit < row.row_bytes; cell++) {
        const char *digits = line + row.digit_column[cell];
        if (row.cell_base == 0) {
            if (!char_cell_byte(digits, &bytes[cell]))
                return false;
            continue;
        }
        uint64_t value = 0;
        if (row.cell_blank_padded) {
            if (decimal_cell_value(digits, row.cell_digits, unit, &value) != row.cell_digits)
                return false;
        } else {
            // 22 octal digits hold 66 bits: the first of 8 bytes' is 0 or 1.
            // Any other cell's digits fit 64 bits.
            if (row.cell_digits == 22 && digits[0] > '1')
                return false;
            for (size_t d = 0; d < row.cell_digits; d++) {
                const unsigned digit = static_cast<unsigned char>(digits[d] - '0');
                if (digit >= row.cell_base)
                    return false;
                value = value * row.cell_base + digit;
            }
        }
        if (unit < 8 && value >> (8 * unit) != 0)
            return false;
        put_cell_value(value, unit, row.cell_little, bytes + cell * unit);
    }
    return true;
}

} // namespace

bool fits_full_row(const full_row_template &row, const char *line, unsigned char *bytes)
{
    const unsigned char *text = reinterpret_cast<const unsigned char *>(line);
    const auto &digits = digit_values(row.either_case);
    unsigned not_digits = 0;
    if (row.cell_digits != 0 && !cells_fit(row, line, bytes))
        return false;
    for (size_t k = 0; k < row.row_bytes && row.cell_digits == 0; k++) {
        const size_t column = row.digit_column[k];
        const unsigned high = digits[text[column]];
        const unsigned low = digits[text[column + 1]];
        not_digits |= high | low;
        bytes[k] = static_cast<unsigned char>(high << 4 | low);
    }
    if ((not_digits & NOT_A_DIGIT) != 0)
        return false;
    unsigned differ = 0;
    for (size_t n = 0; n < row.fixed_count; n++)
        differ |= static_cast<unsigned char>(line[row.fixed_column[n]] ^ row.fixed_character[n]);
    const auto &text_of = text_table(row.blank_as_dot);
    if (row.text_start < row.length)
        for (size_t k = 0; k < row.row_bytes; k++)
            differ |= static_cast<unsigned char>(line[row.text_start + k] ^ text_of[bytes[k]]);
    return differ == 0;
}

size_t full_rows_by_table(const full_row_template &row, unsigned radix, uint64_t, const char *due_text,
                          const unsigned char *lines, size_t stride, size_t count,
                          size_t line_end_bytes, unsigned char *bytes)
{
    // The offset due, as its digits stand, moved on a row at a time.
    char offset[24];
    std::memcpy(offset, due_text, row.width);
    const size_t row_end = row.length + line_end_bytes;
    size_t passed = 0;
    for (; passed < count; passed++) {
        const char *line = reinterpret_cast<const char *>(lines) + passed * stride;
        // The line end is either "\n" or "\r\n", as line_end_bytes is 1 or 2.
        if (line[row_end - 1] != '\n' || (line_end_bytes == 2 && line[row_end - 2] != '\r'))
            break;
        if (std::memcmp(line, offset, row.width) != 0 ||
            !fits_full_row(row, line, bytes + passed * row.row_bytes))
            break;
        advance_offset_text(offset, row.width, radix, row.row_bytes);
    }
    return passed;
}
