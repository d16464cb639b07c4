// SPDX-License-Identifier: MIT
// The check of full rows of one form, laid out once as a template: where
// each byte's digits stand, where its text does, and every other character.
// A run of such rows is checked by the table here, on every processor, and
// on x86-64 by SSSE3 or AVX2 kernels (full_row_kernels_x86.cpp), each the
// kernel of its row of the decoder's table (decoder_paths.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/hex_digits.h"
#include "kernels/row_limits.h"

// A row checked by vector spans at most this many chunks of 16 characters.
constexpr size_t VECTOR_CHUNKS = 7;
// The vector check gathers a row's cells of another base into at most this
// many registers of 16 lanes.
constexpr size_t CELL_GATHERS = 4;

struct full_row_template {
    size_t width;      // of the offset, which starts the row
    size_t label;      // of what stands after it, unchecked but its brackets (gdb's " <buf+16>")
    size_t length;     // of the row, its line end aside
    size_t text_start; // length when there is none
    size_t row_bytes;
    bool either_case; // of the digits; else lower case alone
    bool blank_as_dot; // the text shows 0x20 as '.' (text_column.h)
    // Cells of another base than hex's pairs (od's octal words, xxd -b's
    // bits): each cell_digits digits of cell_base from digit_column[cell],
    // the value of cell_bytes bytes, little-endian where cell_little, or, of
    // base 0, a byte's character cell (od -c's, char_cells.h); cell_digits
    // 0 for pairs, digit_column[k] then byte k's high digit.
    size_t cell_digits;
    unsigned cell_base;
    size_t cell_bytes;
    bool cell_little;
    bool cell_blank_padded; // od's decimal cells (cell_values.h)
    size_t fixed_count;
    uint16_t digit_column[MAX_ROW_BYTES];
    uint16_t fixed_column[LONGEST_ROW_LINE];
    char fixed_character[LONGEST_ROW_LINE];
    // A row of at most 16 bytes on a line of at most VECTOR_CHUNKS chunks
    // is also laid out for the vector check: in each chunk, which
    // characters are fixed and what they are, and which lanes gather each
    // byte's high and low digit.
    bool by_vector;
    // Or a row of digits alone from its start, as xxd -p prints them, of
    // any length: its chunks of 16 digits are decoded in turn.
    bool digits_alone;
    size_t chunks;
    size_t vector_span; // the characters its loads read from the row's start
    alignas(16) unsigned char fixed_mask[VECTOR_CHUNKS][16];
    alignas(16) unsigned char fixed_expected[VECTOR_CHUNKS][16];
    alignas(16) unsigned char high_lanes[VECTOR_CHUNKS][16];
    alignas(16) unsigned char low_lanes[VECTOR_CHUNKS][16];
    // Cells: the lanes of each of cell_gathers registers that gather each
    // cell's digits from each chunk: 3 octal digits after a lane of zero,
    // 6 after two, or a byte's 8 bits the least significant first; or a
    // character cell's first, second and third in a register each.
    size_t cell_gathers;
    alignas(16) unsigned char cell_lanes[CELL_GATHERS][VECTOR_CHUNKS][16];
    // The chunks each gather takes digits from, first to last.
    size_t cell_first_chunk[CELL_GATHERS];
    size_t cell_last_chunk[CELL_GATHERS];
    // od's decimal cells, padded with blanks: the lanes each gather starts
    // from, a blank less '0' before a cell's characters, 0 where they go,
    // and past the last cell, cells that show 0.
    alignas(16) unsigned char cell_padding[CELL_GATHERS][16];
    // 16 character cells one after another, 4 characters each, from
    // cells_start (od -c's row): gathered by loads there and a transpose.
    bool cells_in_step;
    size_t cells_start;
};

// Lays the template's vector tables out from its columns, where it fits,
// or marks it a row of digits alone.
void lay_out_for_vector(full_row_template &row);

// Whether the row, as long as the template's, has its every character
// where the template lays it out, the offset's aside: its bytes go in bytes.
bool fits_full_row(const full_row_template &row, const char *line, unsigned char *bytes);

// Moves an offset's width digits in radix on by amount, in place (inline:
// the kernels move od's octal offsets on a row at a time).
inline void advance_offset_text(char *offset, size_t width, unsigned radix, uint64_t amount)
{
    uint64_t carry = amount;
    for (size_t n = width; n-- > 0 && carry != 0;) {
        // Hex and octal digits by shifts: nearly every dump's.
        const uint64_t part = radix == 16 ? carry & 15 : radix == 8 ? carry & 7 : carry % radix;
        carry = radix == 16 ? carry >> 4 : radix == 8 ? carry >> 3 : carry / radix;
        unsigned digit = hex_value(static_cast<unsigned char>(offset[n])) + static_cast<unsigned>(part);
        if (digit >= radix) {
            digit -= radix;
            carry++;
        }
        offset[n] = "0123456789abcdef"[digit];
    }
}

// A kernel of runs of full rows: how many of the count rows at lines,
// stride apart, each followed by a line end of line_end_bytes, pass in a
// row from the first, as fits_full_row and their offsets would; the first's
// offset is due, in radix, whose width digits are due_text. Their bytes go
// in bytes, a row's apart, with room for 16 bytes past the last row's start.
// The vector kernels also need each row's vector_span readable.
using full_rows_kernel = size_t(const full_row_template &row, unsigned radix, uint64_t due,
                                const char *due_text, const unsigned char *lines, size_t stride,
                                size_t count, size_t line_end_bytes, unsigned char *bytes);

// The table's kernel, a row at a time, on any template: the model the
// vector kernels are held against.
full_rows_kernel full_rows_by_table;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UNHEXDUMP_ROWS_X86 1
// On templates laid out for the vector check: SSSE3's a row at a time;
// AVX2's two at a time, for hex pairs and od's decimal cells, where hex
// and octal offsets are made from their values (decimal ones and the
// other cells take SSSE3's).
full_rows_kernel full_rows_by_ssse3;
full_rows_kernel full_rows_by_avx2;
// AVX2's kernel of od's decimal cells (cell_blank_padded), two rows at a
// time (full_row_kernels_avx2.cpp).
full_rows_kernel decimal_rows_by_avx2;
#else
#define UNHEXDUMP_ROWS_X86 0
#endif
