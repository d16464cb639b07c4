// SPDX-License-Identifier: MIT
// The SSSE3 and AVX2 kernels of runs of full rows (full_row_kernels.h).
#include "kernels/full_row_kernels.h"

#include "kernels/cell_values.h"

#if UNHEXDUMP_ROWS_X86

#include <array>
#include <cstring>
#include <immintrin.h>
#include <utility>

namespace {

// The digit values of text's lanes, and in *valid all ones where a lane is
// a digit that the grammar takes: either case, or lower case only.
__attribute__((target("ssse3"), always_inline)) inline __m128i
row_digit_values(__m128i text, bool either_case, __m128i *valid)
{
    const __m128i digit = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i folded = either_case ? _mm_or_si128(text, _mm_set1_epi8(0x20)) : text;
    const __m128i letter = _mm_sub_epi8(folded, _mm_set1_epi8('a'));
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    *valid = _mm_or_si128(is_digit, is_letter);
    return _mm_or_si128(_mm_and_si128(digit, is_digit),
                        _mm_and_si128(_mm_add_epi8(letter, _mm_set1_epi8(10)), is_letter));
}

// The 16 lowercase hex digits of value, the most significant first.
__attribute__((target("ssse3"), always_inline)) inline __m128i hex_digits_of(uint64_t value)
{
    const __m128i big_endian = _mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(value)));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(big_endian, 4), nibble);
    const __m128i low = _mm_and_si128(big_endian, nibble);
    return _mm_shuffle_epi8(_mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a',
                                          'b', 'c', 'd', 'e', 'f'),
                            _mm_unpacklo_epi8(high, low));
}

// Entry index of one of a template's tables of 16 lanes (a chunk's, a gather's).
template <size_t ROWS>
__attribute__((target("ssse3"), always_inline)) inline __m128i
table(const unsigned char (&lanes)[ROWS][16], size_t index)
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(lanes[index]));
}

// The lanes that move an offset's digits, the last row.width of 16 as
// hex_digits_of makes them, to the row's start; all ones in *mask there.
__attribute__((target("ssse3"), always_inline)) inline __m128i
offset_lanes_of(const full_row_template &row, __m128i *mask)
{
    alignas(16) unsigned char align[16];
    for (size_t lane = 0; lane < 16; lane++)
        align[lane] = lane < row.width ? static_cast<unsigned char>(16 - row.width + lane) : 0x80;
    const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i *>(align));
    *mask = _mm_cmpgt_epi8(lanes, _mm_set1_epi8(-1));
    return lanes;
}

// Whether a row's line ends where its template's does, in its line end.
inline bool ends_row(const char *line, size_t row_end, size_t line_end_bytes)
{
    return line[row_end - 1] == '\n' && (line_end_bytes == 1 || line[row_end - 2] == '\r');
}

// The offset due in its lanes: a hex one made from its value, any other
// as its digits stand in offset, moved on row by row.
__attribute__((target("ssse3"), always_inline)) inline __m128i
due_digits_of(unsigned radix, uint64_t due, const char *offset, __m128i offset_lanes, __m128i offset_mask)
{
    return radix == 16 ? _mm_shuffle_epi8(hex_digits_of(due), offset_lanes)
                       : _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i *>(offset)),
                                       offset_mask);
}

// Where the text at shown_text shows each of value's bytes as the row's text
// column does (text_column.h): least_shown on, span more, as themselves, any
// other as '.'.
__attribute__((target("ssse3"), always_inline)) inline __m128i
text_shows(__m128i value, const char *shown_text, __m128i least_shown, __m128i shown_span)
{
    const __m128i above_blank = _mm_sub_epi8(value, least_shown);
    const __m128i printable = _mm_cmpeq_epi8(_mm_min_epu8(above_blank, shown_span), above_blank);
    const __m128i shown = _mm_or_si128(_mm_and_si128(printable, value),
                                       _mm_andnot_si128(printable, _mm_set1_epi8('.')));
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(shown_text)), shown);
}

// A run of count full rows, stride apart, of a template laid out for the
// vector check in CHUNKS chunks, with offsets in radix from due: how many
// pass in a row from the first, each as fits_full_row and its offset would.
// Every line's vector_span must be readable. The tables stay in registers
// for the whole run. A hex offset is made from its value; any other is
// moved on digit by digit.
template <size_t CHUNKS>
__attribute__((target("ssse3"))) size_t rows_by_vector(const full_row_template &row, unsigned radix,
                                                       uint64_t due, const char *due_text,
                                                       const unsigned char *lines,
                                                       size_t stride, size_t count,
                                                       size_t line_end_bytes,
                                                       unsigned char *bytes)
{
    __m128i high_lanes[CHUNKS], low_lanes[CHUNKS], fixed_mask[CHUNKS], fixed_expected[CHUNKS];
    for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
        high_lanes[chunk] = table(row.high_lanes, chunk);
        low_lanes[chunk] = table(row.low_lanes, chunk);
        fixed_mask[chunk] = table(row.fixed_mask, chunk);
        fixed_expected[chunk] = table(row.fixed_expected, chunk);
    }
    // The offset's digits: the last width of the 16, moved to its lanes.
    __m128i offset_mask;
    const __m128i offset_lanes = offset_lanes_of(row, &offset_mask);
    fixed_mask[0] = _mm_or_si128(fixed_mask[0], offset_mask);
    alignas(16) char offset[24] = {};
    if (radix != 16)
        std::memcpy(offset, due_text, row.width);
    const bool either_case = row.either_case;
    const bool has_text = row.text_start < row.length;
    // The bytes the text shows as themselves: least_shown on, span more.
    const __m128i least_shown = _mm_set1_epi8(row.blank_as_dot ? 0x21 : 0x20);
    const __m128i shown_span = _mm_set1_epi8(row.blank_as_dot ? 0x5D : 0x5E);
    const size_t row_bytes = row.row_bytes;
    const size_t row_end = row.length + line_end_bytes; // of a line's row, from its start
    const unsigned byte_lanes = (1u << row_bytes) - 1;
    size_t passed = 0;
    for (; passed < count; passed++, due += row_bytes) {
        const char *line = reinterpret_cast<const char *>(lines) + passed * stride;
        if (!ends_row(line, row_end, line_end_bytes))
            break;
        const __m128i due_digits = due_digits_of(radix, due, offset, offset_lanes, offset_mask);
        __m128i high = _mm_setzero_si128();
        __m128i low = _mm_setzero_si128();
        __m128i fixed_equal =
            _mm_cmpeq_epi8(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(line)),
                                         fixed_mask[0]),
                           _mm_or_si128(fixed_expected[0], due_digits));
        for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
            const __m128i text =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 16 * chunk));
            high = _mm_or_si128(high, _mm_shuffle_epi8(text, high_lanes[chunk]));
            low = _mm_or_si128(low, _mm_shuffle_epi8(text, low_lanes[chunk]));
            if (chunk > 0)
                fixed_equal = _mm_and_si128(
                    fixed_equal, _mm_cmpeq_epi8(_mm_and_si128(text, fixed_mask[chunk]),
                                                fixed_expected[chunk]));
        }
        __m128i high_valid, low_valid;
        const __m128i value = _mm_or_si128(
            _mm_slli_epi16(row_digit_values(high, either_case, &high_valid), 4),
            row_digit_values(low, either_case, &low_valid));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes + passed * row_bytes), value);
        __m128i good = _mm_and_si128(high_valid, low_valid);
        if (has_text)
            good = _mm_and_si128(good, text_shows(value, line + row.text_start, least_shown, shown_span));
        if (_mm_movemask_epi8(fixed_equal) != 0xFFFF ||
            (static_cast<unsigned>(_mm_movemask_epi8(good)) & byte_lanes) != byte_lanes)
            break;
        if (radix != 16)
            advance_offset_text(offset, row.width, radix, row_bytes);
    }
    return passed;
}

// od -c's cells (char_cell_byte), each character of 16 in a register, less
// '0': a character ("  H"), an escape (" \n") or 3 octal digits ("377").
// *valid, as it was, where every cell is one.
__attribute__((target("ssse3"), always_inline)) inline __m128i
character_cells_of(const __m128i *gathered, bool *valid)
{
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i first = _mm_add_epi8(gathered[0], zero);
    const __m128i second = _mm_add_epi8(gathered[1], zero);
    const __m128i third = _mm_add_epi8(gathered[2], zero);
    const __m128i first_blank = _mm_cmpeq_epi8(first, _mm_set1_epi8(' '));
    // A character: two blanks, then 0x20 to 0x7E.
    const __m128i above_blank = _mm_sub_epi8(third, _mm_set1_epi8(0x20));
    const __m128i printable = _mm_cmpeq_epi8(_mm_min_epu8(above_blank, _mm_set1_epi8(0x5E)), above_blank);
    const __m128i character =
        _mm_and_si128(_mm_and_si128(first_blank, _mm_cmpeq_epi8(second, _mm_set1_epi8(' '))), printable);
    // An escape: a blank, '\', then one of 0abfnrtv, by its low 4 bits
    // in the tables of 0x60 to 0x6F and of 0x70 to 0x7F ('0' apart).
    const __m128i low_bits = _mm_and_si128(third, _mm_set1_epi8(0x0F));
    const __m128i high_bits = _mm_and_si128(third, _mm_set1_epi8(static_cast<char>(0xF0)));
    const __m128i sixes = _mm_shuffle_epi8(
        _mm_setr_epi8(-1, 7, 8, -1, -1, -1, 12, -1, -1, -1, -1, -1, -1, -1, 10, -1), low_bits);
    const __m128i sevens = _mm_shuffle_epi8(
        _mm_setr_epi8(-1, -1, 13, -1, 9, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1), low_bits);
    // The value, or 0xFF for no escape; "\0" is 0.
    const __m128i in_sixes = _mm_cmpeq_epi8(high_bits, _mm_set1_epi8(0x60));
    const __m128i in_sevens = _mm_cmpeq_epi8(high_bits, _mm_set1_epi8(0x70));
    const __m128i is_nul = _mm_cmpeq_epi8(third, zero);
    const __m128i escape_value =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(in_sixes, sixes), _mm_and_si128(in_sevens, sevens)),
                     _mm_andnot_si128(_mm_or_si128(_mm_or_si128(in_sixes, in_sevens), is_nul),
                                      _mm_set1_epi8(-1)));
    const __m128i known_escape = _mm_or_si128(
        is_nul, _mm_andnot_si128(_mm_cmpeq_epi8(escape_value, _mm_set1_epi8(-1)), _mm_set1_epi8(-1)));
    const __m128i escape = _mm_and_si128(
        _mm_and_si128(first_blank, _mm_cmpeq_epi8(second, _mm_set1_epi8('\\'))), known_escape);
    // 3 octal digits, the first 0 to 3: each digit's bits kept to its
    // place's before the shifts, so no lane spills into the next.
    const __m128i octal =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(gathered[0], _mm_set1_epi8(3)), gathered[0]),
                                    _mm_cmpeq_epi8(_mm_min_epu8(gathered[1], _mm_set1_epi8(7)), gathered[1])),
                      _mm_cmpeq_epi8(_mm_min_epu8(gathered[2], _mm_set1_epi8(7)), gathered[2]));
    const __m128i octal_value = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(gathered[0], _mm_set1_epi8(3)), 6),
                     _mm_slli_epi16(_mm_and_si128(gathered[1], _mm_set1_epi8(7)), 3)),
        _mm_and_si128(gathered[2], _mm_set1_epi8(7)));
    *valid = *valid &&
             _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(character, escape), octal)) == 0xFFFF;
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(character, third), _mm_and_si128(escape, escape_value)),
                        _mm_and_si128(octal, octal_value));
}

// Each of the gathers' lanes, pairs of digits by the pairs' weights, then
// pairs of those by weights, into 32-bit sums; 0 past the gathers.
__attribute__((target("ssse3"), always_inline)) inline void
weighed_sums(const __m128i *gathered, size_t gathers, __m128i pairs, __m128i weights, __m128i *sums)
{
    for (size_t g = 0; g < CELL_GATHERS; g++)
        sums[g] = g < gathers ? _mm_madd_epi16(_mm_maddubs_epi16(gathered[g], pairs), weights)
                              : _mm_setzero_si128();
}

// The kinds of cells the cell kernel reads, each its own instance of it:
// 3 octal digits, a word of 6 octal digits or of 5 decimal ones, 8 bits,
// od -c's characters (16 cells one after another, or gathered), od's
// decimal cells.
enum cell_kind { CELLS_OCTAL_BYTES, CELLS_OCTAL_WORDS, CELLS_DECIMAL_WORDS, CELLS_OCTAL_LONGS, CELLS_BITS,
                 CELLS_CHARACTERS_IN_STEP, CELLS_CHARACTERS, CELLS_U1, CELLS_D1, CELLS_U2, CELLS_D2,
                 CELLS_U4, CELLS_D4,
                 CELL_KINDS };

// od's decimal cells' kinds, by their width (cell_values.h): 3 to 6, 10 and 11.
constexpr cell_kind decimal_kind_of(size_t width)
{
    return width == 3 ? CELLS_U1 : width == 4 ? CELLS_D1 : width == 5 ? CELLS_U2 : width == 6 ? CELLS_D2
           : width == 10                                                          ? CELLS_U4
                                                                                  : CELLS_D4;
}
constexpr bool is_decimal_kind(cell_kind kind)
{
    return kind == CELLS_U1 || kind == CELLS_D1 || kind == CELLS_U2 || kind == CELLS_D2 ||
           kind == CELLS_U4 || kind == CELLS_D4;
}

inline cell_kind cell_kind_of(const full_row_template &row)
{
    if (row.cell_blank_padded)
        return decimal_kind_of(row.cell_digits);
    if (row.cell_base == 0)
        return row.cells_in_step ? CELLS_CHARACTERS_IN_STEP : CELLS_CHARACTERS;
    if (row.cell_base == 2)
        return CELLS_BITS;
    if (row.cell_base == 10)
        return CELLS_DECIMAL_WORDS;
    return row.cell_digits == 3 ? CELLS_OCTAL_BYTES : row.cell_digits == 11 ? CELLS_OCTAL_LONGS : CELLS_OCTAL_WORDS;
}

// The cells' form, read from the template once for a run.
// (Its base, digits and bytes are its kind's, each instance's constants.)
struct cell_form {
    size_t gathers;
    bool little;
};

// od's decimal cells (cell_values.h), each in 4 lanes (a byte's), 8 (two
// bytes') or 16 (four bytes'), its characters less '0' after zero lanes: in *valid, as it was,
// where each cell is blanks, a '-' where its width is signed, and digits
// without a leading zero, right-aligned, of a value its bytes hold; the
// cells' bytes, a negative value's two's complement.
template <cell_kind KIND>
__attribute__((target("ssse3"), always_inline)) inline __m128i
decimal_cells_of(const cell_form &row, const __m128i *gathered, const full_row_template &lanes_of,
                 bool *valid)
{
    constexpr size_t bytes = KIND == CELLS_U1 || KIND == CELLS_D1   ? 1
                             : KIND == CELLS_U4 || KIND == CELLS_D4 ? 4
                                                                    : 2;
    constexpr bool is_signed = KIND == CELLS_D1 || KIND == CELLS_D2 || KIND == CELLS_D4;
    bool negative_cell[CELL_GATHERS] = {};
    // The lanes' masks from the template, row by row: kept in registers
    // for the run, they would crowd out the other cells' tables.
    const __m128i all = _mm_set1_epi8(-1);
    __m128i bad = _mm_setzero_si128();
    __m128i values[CELL_GATHERS];
    __m128i negatives[CELL_GATHERS];
    const __m128i tens = _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1);
    const __m128i ones = _mm_set1_epi8(1);
    for (size_t g = 0; g < CELL_GATHERS; g++) {
        if (g >= row.gathers) {
            values[g] = negatives[g] = _mm_setzero_si128();
            continue;
        }
        const __m128i lanes = gathered[g];
        const __m128i pad = table(lanes_of.cell_pad_lanes, g);
        const __m128i first = table(lanes_of.cell_first_lanes, g);
        const __m128i last = table(lanes_of.cell_last_lanes, g);
        const __m128i digit =
            _mm_andnot_si128(pad, _mm_cmpeq_epi8(_mm_min_epu8(lanes, _mm_set1_epi8(9)), lanes));
        const __m128i blank =
            _mm_or_si128(pad, _mm_cmpeq_epi8(lanes, _mm_set1_epi8(static_cast<char>(' ' - '0'))));
        const __m128i minus = _mm_cmpeq_epi8(lanes, _mm_set1_epi8(static_cast<char>('-' - '0')));
        // The lane before each, and after, within its cell.
        const __m128i digit_before = _mm_andnot_si128(first, _mm_slli_si128(digit, 1));
        const __m128i digit_after = _mm_srli_si128(digit, 1);
        bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(_mm_or_si128(digit, blank), minus), all));
        bad = _mm_or_si128(bad, _mm_and_si128(_mm_or_si128(blank, minus), digit_before));
        bad = _mm_or_si128(bad, _mm_and_si128(minus, _mm_or_si128(last, _mm_andnot_si128(digit_after, all))));
        if constexpr (!is_signed)
            bad = _mm_or_si128(bad, minus);
        bad = _mm_or_si128(bad, _mm_andnot_si128(digit, last));
        // A leading zero: a 0 that starts a value but doesn't end it.
        const __m128i zero = _mm_and_si128(digit, _mm_cmpeq_epi8(lanes, _mm_setzero_si128()));
        bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(digit_before, last), zero));
        const __m128i pairs = _mm_maddubs_epi16(_mm_and_si128(lanes, digit), tens);
        values[g] = _mm_madd_epi16(pairs, bytes != 2
                                              ? _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1)
                                              : _mm_setr_epi16(0, 10000, 100, 1, 0, 10000, 100, 1));
        negative_cell[g] = is_signed && _mm_movemask_epi8(minus) != 0;
        negatives[g] = is_signed ? _mm_madd_epi16(_mm_maddubs_epi16(_mm_and_si128(minus, ones), ones),
                                                  _mm_set1_epi16(1))
                                 : _mm_setzero_si128();
    }
    *valid = *valid && _mm_movemask_epi8(bad) == 0;
    if constexpr (bytes == 4) {
        // A cell a register of four groups of 4 digits, the first 0: packed,
        // the second, and 10000 times the third with the fourth; then the
        // value, 10^8 times the one with the other, in 64 bits. Its range
        // and two's complement a cell at a time.
        const __m128i parts = _mm_setr_epi16(0, 1, 10000, 1, 0, 1, 10000, 1);
        alignas(16) uint64_t magnitudes[CELL_GATHERS];
        for (size_t r = 0; r < CELL_GATHERS; r += 2) {
            const __m128i packed = _mm_madd_epi16(_mm_packs_epi32(values[r], values[r + 1]), parts);
            const __m128i sum = _mm_add_epi64(_mm_mul_epu32(packed, _mm_set1_epi32(100000000)),
                                              _mm_srli_epi64(packed, 32));
            _mm_store_si128(reinterpret_cast<__m128i *>(magnitudes + r), sum);
        }
        alignas(16) unsigned char cell_bytes[16] = {};
        for (size_t c = 0; c < row.gathers; c++) {
            const bool negative = negative_cell[c];
            const uint64_t top = is_signed ? (negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1)
                                           : 0xFFFFFFFFu;
            *valid = *valid && magnitudes[c] <= top;
            const auto word = static_cast<uint32_t>(negative ? 0 - magnitudes[c] : magnitudes[c]);
            put_cell_value(word, 4, row.little, cell_bytes + 4 * c);
        }
        return _mm_load_si128(reinterpret_cast<const __m128i *>(cell_bytes));
    }
    // Two bytes' cells: two 32-bit halves each, summed.
    size_t registers = row.gathers;
    if (bytes == 2) {
        values[0] = _mm_hadd_epi32(values[0], values[1]);
        values[1] = _mm_hadd_epi32(values[2], values[3]);
        negatives[0] = _mm_hadd_epi32(negatives[0], negatives[1]);
        negatives[1] = _mm_hadd_epi32(negatives[2], negatives[3]);
        registers = (row.gathers + 1) / 2;
    }
    constexpr int most_positive = bytes == 1 ? (is_signed ? 127 : 255) : (is_signed ? 32767 : 65535);
    const __m128i positive_top = _mm_set1_epi32(most_positive);
    const __m128i negative_top = _mm_set1_epi32(most_positive + 1);
    __m128i out_of_range = _mm_setzero_si128();
    for (size_t r = 0; r < registers; r++) {
        if constexpr (!is_signed) {
            out_of_range = _mm_or_si128(out_of_range, _mm_cmpgt_epi32(values[r], positive_top));
            continue;
        }
        const __m128i negative = _mm_cmpgt_epi32(negatives[r], _mm_setzero_si128());
        const __m128i top = _mm_or_si128(_mm_and_si128(negative, negative_top),
                                         _mm_andnot_si128(negative, positive_top));
        out_of_range = _mm_or_si128(out_of_range, _mm_cmpgt_epi32(values[r], top));
        values[r] = _mm_sub_epi32(_mm_xor_si128(values[r], negative), negative);
    }
    *valid = *valid && _mm_movemask_epi8(out_of_range) == 0;
    // Each value's low byte, or its two in the cells' order.
    const __m128i order =
        bytes == 1 ? _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
        : row.little   ? _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1)
                       : _mm_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    __m128i picked[CELL_GATHERS];
    for (size_t r = 0; r < CELL_GATHERS; r++)
        picked[r] = r < registers ? _mm_shuffle_epi8(values[r], order) : _mm_setzero_si128();
    if (bytes == 2)
        return _mm_unpacklo_epi64(picked[0], picked[1]);
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(picked[0], picked[1]),
                              _mm_unpacklo_epi32(picked[2], picked[3]));
}

// The bytes of a row's cells of another base, from the registers that
// gathered their digits, less '0' (cell_lanes_of): in *valid all ones where
// every digit is one of the base's and every value fits its bytes.
template <cell_kind KIND>
__attribute__((target("ssse3"), always_inline)) inline __m128i
cell_bytes_of(const cell_form &row, const __m128i *gathered, bool *valid)
{
    if constexpr (KIND == CELLS_CHARACTERS || KIND == CELLS_CHARACTERS_IN_STEP) {
        *valid = true;
        return character_cells_of(gathered, valid);
    }
    constexpr int base = KIND == CELLS_BITS ? 2 : KIND == CELLS_DECIMAL_WORDS ? 10 : 8;
    const __m128i top = _mm_set1_epi8(static_cast<char>(base - 1));
    __m128i digits_ok = _mm_set1_epi8(-1);
    for (size_t g = 0; g < row.gathers; g++)
        digits_ok = _mm_and_si128(digits_ok, _mm_cmpeq_epi8(_mm_max_epu8(gathered[g], top), top));
    *valid = _mm_movemask_epi8(digits_ok) == 0xFFFF;
    if constexpr (KIND == CELLS_BITS) {
        // Each byte's bits, the least significant in the first lane: the
        // top bit of each lane, once shifted there.
        const auto bits = [&](size_t g) {
            return g < row.gathers ? _mm_movemask_epi8(_mm_slli_epi16(gathered[g], 7)) : 0;
        };
        return _mm_set_epi32(0, 0, bits(2) | bits(3) << 16, bits(0) | bits(1) << 16);
    }
    const __m128i pairs = _mm_setr_epi8(base, 1, base, 1, base, 1, base, 1, base, 1, base, 1, base,
                                        1, base, 1);
    if constexpr (KIND == CELLS_OCTAL_LONGS) {
        // [0 x5, d0 .. d10]: pairs 8 a + b, then 64 p + q: 0, q1 = 64 d0 +
        // 8 d1 + d2, q2, q3 of 12 bits each; packed, 0 and q1, 4096 q2 +
        // q3: the value is q1 << 24 and those 24 bits, q1 at most 255.
        __m128i sums[CELL_GATHERS];
        weighed_sums(gathered, row.gathers, pairs, _mm_setr_epi16(64, 1, 64, 1, 64, 1, 64, 1), sums);
        const __m128i parts = _mm_setr_epi16(0, 1, 4096, 1, 0, 1, 4096, 1);
        const __m128i first = _mm_madd_epi16(_mm_packs_epi32(sums[0], sums[1]), parts);
        const __m128i second = _mm_madd_epi16(_mm_packs_epi32(sums[2], sums[3]), parts);
        // [high of cell 0, low 24 bits of it, high of cell 1, low of it]
        const __m128i most = _mm_set_epi32(0xFFFFFF, 255, 0xFFFFFF, 255);
        *valid = *valid && _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi32(first, most),
                                                           _mm_cmpgt_epi32(second, most))) == 0;
        const __m128i order =
            row.little ? _mm_setr_epi8(4, 5, 6, 0, 12, 13, 14, 8, -1, -1, -1, -1, -1, -1, -1, -1)
                       : _mm_setr_epi8(0, 6, 5, 4, 8, 14, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1);
        return _mm_unpacklo_epi64(_mm_shuffle_epi8(first, order), _mm_shuffle_epi8(second, order));
    }
    if constexpr (KIND == CELLS_OCTAL_BYTES) {
        // [0, d0, d1, d2]: d0, 8 d1 + d2, then 64 d0 + 8 d1 + d2 in 32 bits.
        __m128i values[CELL_GATHERS];
        weighed_sums(gathered, row.gathers, pairs, _mm_setr_epi16(64, 1, 64, 1, 64, 1, 64, 1), values);
        const __m128i low = _mm_packs_epi32(values[0], values[1]);
        const __m128i high = _mm_packs_epi32(values[2], values[3]);
        const __m128i most = _mm_set1_epi16(255);
        *valid = *valid && _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi16(low, most),
                                                           _mm_cmpgt_epi16(high, most))) == 0;
        return _mm_packus_epi16(low, high);
    }
    // [0, 0, d0 .. d5]: 0, 8 d0 + d1, 8 d2 + d3, 8 d4 + d5, then the two
    // halves 4096 (8 d0 + d1) and 64 (8 d2 + d3) + 8 d4 + d5, summed; or
    // [0, 0, 0, d0 .. d4] of base 10, by 10000 and 100 alike.
    constexpr short fourth = static_cast<short>(base * base * base * base);
    constexpr short square = static_cast<short>(base * base);
    const __m128i weights = _mm_setr_epi16(0, fourth, square, 1, 0, fourth, square, 1);
    __m128i halves[CELL_GATHERS];
    weighed_sums(gathered, row.gathers, pairs, weights, halves);
    const __m128i first = _mm_hadd_epi32(halves[0], halves[1]);
    const __m128i second = _mm_hadd_epi32(halves[2], halves[3]);
    *valid = *valid && _mm_movemask_epi8(_mm_cmpeq_epi16(
                           _mm_or_si128(_mm_srli_epi32(first, 16), _mm_srli_epi32(second, 16)),
                           _mm_setzero_si128())) == 0xFFFF;
    // Each value's two bytes, in the cells' order.
    const __m128i order = row.little
                              ? _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1)
                              : _mm_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    return _mm_unpacklo_epi64(_mm_shuffle_epi8(first, order), _mm_shuffle_epi8(second, order));
}

// A run of rows of cells of another base, as rows_by_vector checks rows of
// hex pairs: the same line ends, fixed characters, offsets and text.
template <cell_kind KIND, size_t CHUNKS>
__attribute__((target("ssse3"))) size_t cell_rows_by_vector(const full_row_template &row,
                                                            unsigned radix, uint64_t due,
                                                            const char *due_text,
                                                            const unsigned char *lines,
                                                            size_t stride, size_t count,
                                                            size_t line_end_bytes,
                                                            unsigned char *bytes)
{
    __m128i fixed_mask[CHUNKS], fixed_expected[CHUNKS];
    for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
        fixed_mask[chunk] = table(row.fixed_mask, chunk);
        fixed_expected[chunk] = table(row.fixed_expected, chunk);
    }
    // The cells' tables in locals, which the stores of bytes can't alias.
    const cell_form cells = {row.cell_gathers, row.cell_little};

    constexpr bool in_step = KIND == CELLS_CHARACTERS_IN_STEP;
    __m128i cell_lanes[CELL_GATHERS][CHUNKS];
    size_t first_chunk[CELL_GATHERS], last_chunk[CELL_GATHERS];
    for (size_t g = 0; g < CELL_GATHERS && !in_step; g++) {
        for (size_t chunk = 0; chunk < CHUNKS; chunk++)
            cell_lanes[g][chunk] = table(row.cell_lanes[g], chunk);
        first_chunk[g] = row.cell_first_chunk[g];
        last_chunk[g] = row.cell_last_chunk[g] < CHUNKS ? row.cell_last_chunk[g] : CHUNKS - 1;
    }
    __m128i offset_mask;
    const __m128i offset_lanes = offset_lanes_of(row, &offset_mask);
    fixed_mask[0] = _mm_or_si128(fixed_mask[0], offset_mask);
    alignas(16) char offset[24] = {};
    if (radix != 16)
        std::memcpy(offset, due_text, row.width);
    const bool has_text = row.text_start < row.length;
    const __m128i least_shown = _mm_set1_epi8(row.blank_as_dot ? 0x21 : 0x20);
    const __m128i shown_span = _mm_set1_epi8(row.blank_as_dot ? 0x5D : 0x5E);
    const size_t row_bytes = row.row_bytes;
    const size_t row_end = row.length + line_end_bytes;
    const unsigned byte_lanes = (1u << row_bytes) - 1;
    const __m128i zero_digit = _mm_set1_epi8('0');
    const size_t cells_start = row.cells_start;
    const __m128i by_place = _mm_setr_epi8(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12);
    size_t passed = 0;
    for (; passed < count; passed++, due += row_bytes) {
        const char *line = reinterpret_cast<const char *>(lines) + passed * stride;
        if (!ends_row(line, row_end, line_end_bytes))
            break;
        const __m128i due_digits = due_digits_of(radix, due, offset, offset_lanes, offset_mask);
        __m128i gathered[CELL_GATHERS] = {};
        __m128i digits[CHUNKS];
        __m128i fixed_equal = _mm_set1_epi8(-1);
        for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
            const __m128i text =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 16 * chunk));
            const __m128i expected =
                chunk == 0 ? _mm_or_si128(fixed_expected[0], due_digits) : fixed_expected[chunk];
            fixed_equal = _mm_and_si128(
                fixed_equal, _mm_cmpeq_epi8(_mm_and_si128(text, fixed_mask[chunk]), expected));
            if constexpr (!in_step)
                digits[chunk] = _mm_sub_epi8(text, zero_digit);
        }
        if constexpr (in_step) {
            // Four cells a load, their first, second and third characters
            // grouped, then the four loads transposed by 4-byte groups.
            __m128i quads[4];
            for (size_t q = 0; q < 4; q++)
                quads[q] = _mm_sub_epi8(
                    _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                         line + cells_start + 16 * q)),
                                     by_place),
                    zero_digit);
            const __m128i low01 = _mm_unpacklo_epi32(quads[0], quads[1]);
            const __m128i low23 = _mm_unpacklo_epi32(quads[2], quads[3]);
            const __m128i high01 = _mm_unpackhi_epi32(quads[0], quads[1]);
            const __m128i high23 = _mm_unpackhi_epi32(quads[2], quads[3]);
            gathered[0] = _mm_unpacklo_epi64(low01, low23);
            gathered[1] = _mm_unpackhi_epi64(low01, low23);
            gathered[2] = _mm_unpacklo_epi64(high01, high23);
        } else {
            // Each gather from the chunks its cells' digits stand in alone.
            for (size_t g = 0; g < cells.gathers; g++)
                for (size_t chunk = first_chunk[g]; chunk <= last_chunk[g]; chunk++)
                    gathered[g] =
                        _mm_or_si128(gathered[g], _mm_shuffle_epi8(digits[chunk], cell_lanes[g][chunk]));
        }
        bool valid = true;
        __m128i value;
        if constexpr (is_decimal_kind(KIND))
            value = decimal_cells_of<KIND>(cells, gathered, row, &valid);
        else
            value = cell_bytes_of<KIND>(cells, gathered, &valid);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes + passed * row_bytes), value);
        unsigned good = valid ? 0xFFFF : 0;
        if (has_text)
            good &= static_cast<unsigned>(
                _mm_movemask_epi8(text_shows(value, line + row.text_start, least_shown, shown_span)));
        if (_mm_movemask_epi8(fixed_equal) != 0xFFFF || (good & byte_lanes) != byte_lanes)
            break;
        if (radix != 16)
            advance_offset_text(offset, row.width, radix, row_bytes);
    }
    return passed;
}

__attribute__((target("avx2"), always_inline)) inline __m256i
both_halves(const unsigned char (&lanes)[16])
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(lanes)));
}

// 16 characters from first in the low half, and from second in the high.
__attribute__((target("avx2"), always_inline)) inline __m256i two_halves(const char *first,
                                                                         const char *second)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(second)), 1);
}

// row_digit_values on both halves.
__attribute__((target("avx2"), always_inline)) inline __m256i
row_digit_values(__m256i text, bool either_case, __m256i *valid)
{
    const __m256i digit = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
    const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
    const __m256i folded = either_case ? _mm256_or_si256(text, _mm256_set1_epi8(0x20)) : text;
    const __m256i letter = _mm256_sub_epi8(folded, _mm256_set1_epi8('a'));
    const __m256i is_letter =
        _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
    *valid = _mm256_or_si256(is_digit, is_letter);
    return _mm256_or_si256(_mm256_and_si256(digit, is_digit),
                           _mm256_and_si256(_mm256_add_epi8(letter, _mm256_set1_epi8(10)),
                                            is_letter));
}

// The same, two rows at a time, one in each half of the AVX2 registers;
// a last odd row, or the pair in which one fails, takes the SSSE3 code.
template <size_t CHUNKS>
__attribute__((target("avx2"))) size_t row_pairs_by_vector(const full_row_template &row, unsigned radix,
                                                           uint64_t due, const char *due_text,
                                                           const unsigned char *lines,
                                                           size_t stride, size_t count,
                                                           size_t line_end_bytes,
                                                           unsigned char *bytes)
{
    __m256i high_lanes[CHUNKS], low_lanes[CHUNKS], fixed_mask[CHUNKS], fixed_expected[CHUNKS];
    for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
        high_lanes[chunk] = both_halves(row.high_lanes[chunk]);
        low_lanes[chunk] = both_halves(row.low_lanes[chunk]);
        fixed_mask[chunk] = both_halves(row.fixed_mask[chunk]);
        fixed_expected[chunk] = both_halves(row.fixed_expected[chunk]);
    }
    __m128i offset_mask;
    const __m128i offset_lanes = offset_lanes_of(row, &offset_mask);
    fixed_mask[0] = _mm256_or_si256(fixed_mask[0], _mm256_broadcastsi128_si256(offset_mask));
    const bool either_case = row.either_case;
    const bool has_text = row.text_start < row.length;
    const __m256i least_shown = _mm256_set1_epi8(row.blank_as_dot ? 0x21 : 0x20);
    const __m256i shown_span = _mm256_set1_epi8(row.blank_as_dot ? 0x5D : 0x5E);
    const size_t row_bytes = row.row_bytes;
    const size_t row_end = row.length + line_end_bytes; // of a line's row, from its start
    const uint32_t byte_lanes = (1u << row_bytes) - 1;
    const uint32_t pair_lanes = byte_lanes | byte_lanes << 16;
    size_t passed = 0;
    while (passed + 2 <= count) {
        const char *first = reinterpret_cast<const char *>(lines) + passed * stride;
        const char *second = first + stride;
        if (first[row_end - 1] != '\n' || second[row_end - 1] != '\n' ||
            (line_end_bytes == 2 && (first[row_end - 2] != '\r' || second[row_end - 2] != '\r')))
            break;
        const __m256i offsets = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_shuffle_epi8(hex_digits_of(due), offset_lanes)),
            _mm_shuffle_epi8(hex_digits_of(due + row_bytes), offset_lanes), 1);
        __m256i high = _mm256_setzero_si256();
        __m256i low = _mm256_setzero_si256();
        __m256i fixed_equal = _mm256_set1_epi8(-1);
        for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
            const __m256i text = two_halves(first + 16 * chunk, second + 16 * chunk);
            high = _mm256_or_si256(high, _mm256_shuffle_epi8(text, high_lanes[chunk]));
            low = _mm256_or_si256(low, _mm256_shuffle_epi8(text, low_lanes[chunk]));
            const __m256i expected =
                chunk == 0 ? _mm256_or_si256(fixed_expected[0], offsets) : fixed_expected[chunk];
            fixed_equal = _mm256_and_si256(
                fixed_equal,
                _mm256_cmpeq_epi8(_mm256_and_si256(text, fixed_mask[chunk]), expected));
        }
        __m256i high_valid, low_valid;
        const __m256i value =
            _mm256_or_si256(_mm256_slli_epi16(row_digit_values(high, either_case, &high_valid), 4),
                            row_digit_values(low, either_case, &low_valid));
        __m256i good = _mm256_and_si256(high_valid, low_valid);
        if (has_text) {
            const __m256i above_blank = _mm256_sub_epi8(value, least_shown);
            const __m256i printable = _mm256_cmpeq_epi8(
                _mm256_min_epu8(above_blank, shown_span), above_blank);
            const __m256i shown =
                _mm256_or_si256(_mm256_and_si256(printable, value),
                                _mm256_andnot_si256(printable, _mm256_set1_epi8('.')));
            good = _mm256_and_si256(
                good, _mm256_cmpeq_epi8(
                          two_halves(first + row.text_start, second + row.text_start), shown));
        }
        if (static_cast<uint32_t>(_mm256_movemask_epi8(fixed_equal)) != UINT32_MAX ||
            (static_cast<uint32_t>(_mm256_movemask_epi8(good)) & pair_lanes) != pair_lanes)
            break;
        unsigned char *out = bytes + passed * row_bytes;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(value));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + row_bytes),
                         _mm256_extracti128_si256(value, 1));
        passed += 2;
        due += 2 * row_bytes;
    }
    return passed + rows_by_vector<CHUNKS>(row, radix, due, due_text, lines + passed * stride, stride,
                                           count - passed, line_end_bytes,
                                           bytes + passed * row_bytes);
}

// Each run check by its template's number of chunks, 1 to VECTOR_CHUNKS.
using row_run = full_rows_kernel;

template <size_t... CHUNKS>
constexpr std::array<row_run *, VECTOR_CHUNKS + 1> ssse3_runs(std::index_sequence<CHUNKS...>)
{
    return {nullptr, &rows_by_vector<CHUNKS + 1>...};
}

template <cell_kind KIND, size_t... CHUNKS>
constexpr std::array<row_run *, VECTOR_CHUNKS + 1> cell_runs(std::index_sequence<CHUNKS...>)
{
    return {nullptr, &cell_rows_by_vector<KIND, CHUNKS + 1>...};
}

template <size_t... CHUNKS>
constexpr std::array<row_run *, VECTOR_CHUNKS + 1> avx2_runs(std::index_sequence<CHUNKS...>)
{
    return {nullptr, &row_pairs_by_vector<CHUNKS + 1>...};
}

// A run of rows of digits alone: each chunk of 16 digits gives 8 bytes,
// a digit pair's values joined by one multiply-add.
__attribute__((target("ssse3"))) size_t digit_rows_by_vector(const full_row_template &row,
                                                             const unsigned char *lines,
                                                             size_t stride, size_t count,
                                                             size_t line_end_bytes,
                                                             unsigned char *bytes)
{
    const size_t digits = row.length;
    const size_t row_bytes = row.row_bytes;
    const size_t row_end = row.length + line_end_bytes;
    const size_t whole_chunks = digits / 16;
    const size_t tail_digits = digits % 16;
    const unsigned tail_lanes = (1u << tail_digits) - 1;
    const bool either_case = row.either_case;
    const __m128i weights = _mm_set1_epi16(0x0110);
    size_t passed = 0;
    for (; passed < count; passed++) {
        const char *line = reinterpret_cast<const char *>(lines) + passed * stride;
        if (line[row_end - 1] != '\n' || (line_end_bytes == 2 && line[row_end - 2] != '\r'))
            break;
        unsigned char *out = bytes + passed * row_bytes;
        __m128i all_valid = _mm_set1_epi8(-1);
        for (size_t chunk = 0; chunk < whole_chunks; chunk++) {
            __m128i valid;
            const __m128i values = row_digit_values(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 16 * chunk)),
                either_case, &valid);
            all_valid = _mm_and_si128(all_valid, valid);
            const __m128i pairs = _mm_maddubs_epi16(values, weights);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 8 * chunk),
                             _mm_packus_epi16(pairs, pairs));
        }
        if (_mm_movemask_epi8(all_valid) != 0xFFFF)
            break;
        if (tail_digits != 0) {
            __m128i valid;
            const __m128i values = row_digit_values(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 16 * whole_chunks)),
                either_case, &valid);
            if ((static_cast<unsigned>(_mm_movemask_epi8(valid)) & tail_lanes) != tail_lanes)
                break;
            const __m128i pairs = _mm_maddubs_epi16(values, weights);
            alignas(16) unsigned char tail[16];
            _mm_store_si128(reinterpret_cast<__m128i *>(tail), _mm_packus_epi16(pairs, pairs));
            std::memcpy(out + 8 * whole_chunks, tail, tail_digits / 2);
        }
    }
    return passed;
}

constexpr auto SSSE3_RUNS = ssse3_runs(std::make_index_sequence<VECTOR_CHUNKS>());
constexpr auto AVX2_RUNS = avx2_runs(std::make_index_sequence<VECTOR_CHUNKS>());
constexpr std::array<std::array<row_run *, VECTOR_CHUNKS + 1>, CELL_KINDS> CELL_RUNS = {
    cell_runs<CELLS_OCTAL_BYTES>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_OCTAL_WORDS>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_DECIMAL_WORDS>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_OCTAL_LONGS>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_BITS>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_CHARACTERS_IN_STEP>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_CHARACTERS>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_U1>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_D1>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_U2>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_D2>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_U4>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_D4>(std::make_index_sequence<VECTOR_CHUNKS>()),
};

} // namespace

size_t full_rows_by_ssse3(const full_row_template &row, unsigned radix, uint64_t due,
                          const char *due_text, const unsigned char *lines, size_t stride,
                          size_t count, size_t line_end_bytes, unsigned char *bytes)
{
    if (row.digits_alone)
        return digit_rows_by_vector(row, lines, stride, count, line_end_bytes, bytes);
    const auto &runs = row.cell_digits != 0 ? CELL_RUNS[cell_kind_of(row)] : SSSE3_RUNS;
    return runs[row.chunks](row, radix, due, due_text, lines, stride, count, line_end_bytes, bytes);
}

size_t full_rows_by_avx2(const full_row_template &row, unsigned radix, uint64_t due,
                         const char *due_text, const unsigned char *lines, size_t stride,
                         size_t count, size_t line_end_bytes, unsigned char *bytes)
{
    if (row.digits_alone)
        return digit_rows_by_vector(row, lines, stride, count, line_end_bytes, bytes);
    const auto &runs = row.cell_digits != 0 ? CELL_RUNS[cell_kind_of(row)] : radix == 16 ? AVX2_RUNS : SSSE3_RUNS;
    return runs[row.chunks](row, radix, due, due_text, lines, stride, count, line_end_bytes, bytes);
}

#endif
