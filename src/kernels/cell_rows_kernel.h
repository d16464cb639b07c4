// SPDX-License-Identifier: MIT
// The kernel of full rows of cells of another base than hex's pairs: od's
// and hexdump's octal, decimal and character cells, xxd -b's bits, a row a
// step on 16 lanes and, od's decimal cells, two on 32. Internal to the
// kernels' files, as lane_ops.h is, and included after their pragma of an
// instruction set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "kernels/full_row_kernels.h"
#include "kernels/lane_ops.h"
#include "kernels/row_lanes.h"

namespace {

// od -c's cells (char_cell_byte), each character of 16 in a register, less
// '0': a character ("  H"), an escape (" \n") or 3 octal digits ("377").
// *valid, as it was, where every cell is one.
__attribute__((always_inline)) inline __m128i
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
__attribute__((always_inline)) inline void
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
// (CELLS_D8 is u8's and d8's alike, as wide signed or not.)
enum cell_kind { CELLS_OCTAL_BYTES, CELLS_OCTAL_WORDS, CELLS_DECIMAL_WORDS, CELLS_OCTAL_LONGS, CELLS_BITS,
                 CELLS_CHARACTERS_IN_STEP, CELLS_CHARACTERS, CELLS_U1, CELLS_D1, CELLS_U2, CELLS_D2,
                 CELLS_U4, CELLS_D4, CELLS_D8, CELLS_OCTAL_QUADS,
                 CELL_KINDS };

// od's decimal cells' kinds, by their width (cell_values.h): 3 to 6, 10, 11 and 20.
constexpr cell_kind decimal_kind_of(size_t width)
{
    return width == 3 ? CELLS_U1 : width == 4 ? CELLS_D1 : width == 5 ? CELLS_U2 : width == 6 ? CELLS_D2
           : width == 10                                                          ? CELLS_U4
           : width == 11                                                          ? CELLS_D4
                                                                                  : CELLS_D8;
}
constexpr bool is_decimal_kind(cell_kind kind)
{
    return kind == CELLS_U1 || kind == CELLS_D1 || kind == CELLS_U2 || kind == CELLS_D2 ||
           kind == CELLS_U4 || kind == CELLS_D4 || kind == CELLS_D8;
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
    return row.cell_digits == 3    ? CELLS_OCTAL_BYTES
           : row.cell_digits == 11 ? CELLS_OCTAL_LONGS
           : row.cell_digits == 22 ? CELLS_OCTAL_QUADS
                                   : CELLS_OCTAL_WORDS;
}

// The cells' form, read from the template once for a run.
// (Its base, digits and bytes are its kind's, each instance's constants.)
struct cell_form {
    size_t gathers;
    bool little;
};

// od's decimal cells (cell_values.h), each in 4 lanes (a byte's), 8 (two
// bytes'), 16 (four bytes') or 24 (eight bytes'), its characters less '0'
// after blanks' lanes, in each row of V: in *valid, as it was, where each
// cell is blanks, a '-' where its width is signed, and digits without a
// leading zero, right-aligned, of a value its bytes hold; the cells'
// bytes, a negative value's two's complement.
template <cell_kind KIND, typename V>
__attribute__((always_inline)) inline V decimal_cells_of(const cell_form &row, const V *gathered,
                                                        bool *valid)
{
    constexpr size_t bytes = KIND == CELLS_U1 || KIND == CELLS_D1   ? 1
                             : KIND == CELLS_U4 || KIND == CELLS_D4 ? 4
                             : KIND == CELLS_D8                     ? 8
                                                                    : 2;
    // (8 bytes' cells take a '-' and are held to its range where they hold one.)
    constexpr bool is_signed = KIND == CELLS_D1 || KIND == CELLS_D2 || KIND == CELLS_D4 || KIND == CELLS_D8;
    // A cell's lanes, and its last in a gather (of 8 bytes' cells, the
    // second's, in the third gather).
    constexpr size_t LANES = bytes == 8 ? 24 : 4 * bytes;
    const V last = repeated<V>(LANES == 4   ? _mm_set1_epi32(static_cast<int>(0xFF000000u))
                               : LANES == 8 ? _mm_set1_epi64x(static_cast<long long>(0xFF00000000000000u))
                                            : _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1));
    const V all = every_lane<V>(-1);
    const V none = every_lane<V>(0);
    V bad = none;
    V good = all;
    // Each gather's pairs of digits as one value, 10 times the one with
    // the other; and its lanes that hold a '-'.
    V pairs[CELL_GATHERS], minus[CELL_GATHERS];
    // The '-'s of cells that span gathers or share a register of values,
    // summed as soon as their gathers are read, so that their masks free
    // their registers: of two bytes' cells and four bytes', a pair of
    // gathers' in a register; of eight bytes', the three gathers'.
    V minus_sums[CELL_GATHERS / 2];
    const V tens = repeated<V>(_mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
    // Every gather, past the row's cells too: their padding shows cells of
    // 0 (cell_padding), which pass. Its lanes less '0', a blank's where no
    // character goes: a cell is digits to its last lane, each after a
    // blank or a digit, or after a '-' where it's signed, after blanks.
    // (8 bytes' two cells stand in three gathers.)
    constexpr size_t GATHERS = bytes == 8 ? 3 : CELL_GATHERS;
    V digit[GATHERS];
    for (size_t g = 0; g < GATHERS; g++)
        digit[g] = equal8(least8(gathered[g], every_lane<V>(9)), gathered[g]);
    for (size_t g = 0; g < GATHERS; g++) {
        // The lanes after each and before, within its cell; of 8 bytes'
        // cells, from gather to gather: a cell's first lanes are blanks',
        // so that no digit stands beside another cell's. Their last lanes
        // are lanes 7 and 15 of the second gather and the third.
        V digit_after, digit_before, last_lane = last;
        if constexpr (bytes == 8) {
            digit_after = g + 1 < GATHERS ? from_after_into(digit[g + 1], digit[g]) : from_after_in_cell<16>(digit[g]);
            digit_before = g > 0 ? from_before_into(digit[g], digit[g - 1]) : from_before_in_cell<16>(digit[g]);
            last_lane = g == 0 ? none : g == 1 ? repeated<V>(_mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0))
                                             : last;
        } else {
            digit_after = from_after_in_cell<LANES>(digit[g]);
            digit_before = from_before_in_cell<LANES>(digit[g]);
        }
        const V lanes = gathered[g];
        // Its digits run to its last lane: the last alone has none after it.
        bad = either(bad, differ(but_not(digit[g], digit_after), last_lane));
        minus[g] = equal8(lanes, every_lane<V>('-' - '0'));
        V allowed = either(digit[g], equal8(lanes, every_lane<V>(' ' - '0')));
        if constexpr (is_signed)
            allowed = either(allowed, both(minus[g], digit_after));
        good = both(good, allowed);
        // A leading zero: a 0 that starts a value but doesn't end it.
        bad = either(bad, but_not(but_not(equal8(lanes, none), digit_before), last_lane));
        pairs[g] = weighed_pairs8(both(lanes, digit[g]), tens);
        if constexpr (is_signed && bytes == 2)
            if (g % 2 == 1)
                minus_sums[g / 2] = packed16(byte_sums64(minus[g - 1]), byte_sums64(minus[g]));
        if constexpr (is_signed && bytes == 4)
            if (g % 2 == 1)
                minus_sums[g / 2] = plus64(low_halves64(byte_sums64(minus[g - 1]), byte_sums64(minus[g])),
                                           high_halves64(byte_sums64(minus[g - 1]), byte_sums64(minus[g])));
        // (The first cell's in the first gather and the second's low half,
        // the second's in its high half and the third.)
        if constexpr (bytes == 8)
            if (g == 2)
                minus_sums[0] = plus64(plus64(low_halves64(byte_sums64(minus[0]), byte_sums64(minus[2])),
                                              high_halves64(byte_sums64(minus[0]), byte_sums64(minus[2]))),
                                       byte_sums64(minus[1]));
    }
    *valid = *valid && no_lane(bad) && all_lanes(good);
    if constexpr (bytes == 8) {
        // The two cells' groups of 4 digits, packed, six of 8: the first
        // cell's, after its 4 blanks' lanes, first of 4 digits (below
        // 10^4), then two of 8; the second's alike. Their high parts, and
        // 10^8 times one of 8 with the other, their low parts (below 10^16),
        // in 64 bits. The value, 10^16 (5^16 shifted 16) times the one with
        // the other.
        const V hundreds = repeated<V>(_mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
        const V ten_thousands = repeated<V>(_mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
        const V first_four = weighed_pairs16(packed16(weighed_pairs16(pairs[0], hundreds),
                                                      weighed_pairs16(pairs[1], hundreds)),
                                             ten_thousands);
        const V last_two = weighed_pairs16(packed16(weighed_pairs16(pairs[2], hundreds),
                                                    weighed_pairs16(pairs[2], hundreds)),
                                           ten_thousands);
        const V high = both(words32_from<0, 0, 3, 3>(first_four), every_word64<V>(0xFFFFFFFF));
        const V eights = low_halves64(words32_from<1, 2, 3, 0>(first_four), last_two);
        const V low = plus64(low32_products(eights, repeated<V>(_mm_set1_epi32(100000000))),
                             shifted_down64<32>(eights));
        const V fifth_powers = repeated<V>(_mm_set1_epi32(390625)); // 5^8
        const V magnitude = plus64(shifted_up64<16>(low32_products(low32_products(high, fifth_powers), fifth_powers)), low);
        // All ones in the 64 bits of a cell with a '-', which holds at most
        // 2^63 (922 and 3372036854775808), any other 2^64 - 1 (1844 and
        // 6744073709551615): a high part past its cell's is too large, and
        // one that equals it a cell at a time.
        const V low_negative = above32(minus_sums[0], none);
        const V negative = either(low_negative, shifted_up64<32>(low_negative));
        const V top = less64(every_word64<V>(1844), both(negative, every_word64<V>(1844 - 922)));
        *valid = *valid && no_lane(above32(high, top));
        if (!no_lane(both(equal32(high, top), every_word64<V>(0xFFFFFFFF)))) {
            alignas(32) uint64_t highs[2 * ROWS_OF<V>], lows[2 * ROWS_OF<V>], tops[2 * ROWS_OF<V>];
            std::memcpy(highs, &high, sizeof high);
            std::memcpy(lows, &low, sizeof low);
            std::memcpy(tops, &top, sizeof top);
            for (size_t c = 0; c < 2 * ROWS_OF<V>; c++)
                *valid = *valid && (highs[c] != tops[c] || lows[c] <= (tops[c] == 922 ? 3372036854775808u
                                                                                       : 6744073709551615u));
        }
        const V value = less64(differ(magnitude, negative), negative);
        const V order = repeated<V>(row.little ? _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
                                               : _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8));
        return picked(value, order);
    }
    if constexpr (bytes == 4) {
        // A cell a register: its four groups of 4 digits, the first 0,
        // packed with the next cell's; the second, and 10000 times the
        // third with the fourth; then the value, 10^8 times the one with
        // the other, in 64 bits, the two cells' in a register; each of at
        // most 11 digits, below 2^37.
        const V hundreds = repeated<V>(_mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
        const V parts = repeated<V>(_mm_setr_epi16(0, 1, 10000, 1, 0, 1, 10000, 1));
        V words[2];
        V too_large = none;
        for (size_t r = 0; r < CELL_GATHERS; r += 2) {
            const V packed = weighed_pairs16(packed16(weighed_pairs16(pairs[r], hundreds),
                                                      weighed_pairs16(pairs[r + 1], hundreds)),
                                             parts);
            const V magnitude = plus64(low32_products(packed, repeated<V>(_mm_set1_epi32(100000000))),
                                       shifted_down64<32>(packed));
            // All ones in the low 32 bits of a cell with a '-': enough to
            // negate its low 4 bytes, all it shows, and to take 1 from its
            // magnitude.
            const V negative = is_signed ? above32(minus_sums[r / 2], none) : none;
            // The most a cell holds: 2^32 - 1, or 2^31 - 1 and, negative, 2^31.
            const V over = shifted_down64<is_signed ? 31 : 32>(
                is_signed ? less64(magnitude, both(negative, every_word64<V>(1))) : magnitude);
            too_large = either(too_large, but_not(all, equal32(over, none)));
            words[r / 2] = less64(differ(magnitude, negative), negative);
        }
        *valid = *valid && no_lane(too_large);
        // Each value's low 4 bytes, in the cells' order.
        const V order = repeated<V>(
            row.little ? _mm_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1)
                       : _mm_setr_epi8(3, 2, 1, 0, 11, 10, 9, 8, -1, -1, -1, -1, -1, -1, -1, -1));
        return low_halves64(picked(words[0], order), picked(words[1], order));
    }
    // Each cell's value in 32 bits, in the cells' order, and all ones
    // there where it holds a '-': a byte's cell of 4 lanes from 100 times
    // its first pair with its second; two bytes' of 8 from its pairs packed
    // to bytes, then 100 times one with the next, then 10000 times the
    // first of those with the second, and its '-' from its lanes' sum.
    constexpr size_t registers = bytes == 1 ? 4 : 2;
    V values[registers], negatives[registers];
    for (size_t r = 0; r < registers; r++) {
        if constexpr (bytes == 1) {
            values[r] = weighed_pairs16(pairs[r], repeated<V>(_mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1)));
            negatives[r] = but_not(all, equal32(minus[r], none));
        } else {
            const V hundreds = repeated<V>(_mm_setr_epi8(100, 1, 100, 1, 100, 1, 100, 1, 100, 1, 100, 1, 100, 1, 100, 1));
            values[r] = weighed_pairs16(weighed_pairs8(packed8(pairs[2 * r], pairs[2 * r + 1]), hundreds),
                                        repeated<V>(_mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1)));
            negatives[r] = is_signed ? above32(minus_sums[r], none) : none;
        }
    }
    constexpr int most_positive = bytes == 1 ? (is_signed ? 127 : 255) : (is_signed ? 32767 : 65535);
    const V positive_top = repeated<V>(_mm_set1_epi32(most_positive));
    const V negative_bottom = repeated<V>(_mm_set1_epi32(-most_positive - 1));
    V out_of_range = none;
    for (size_t r = 0; r < registers; r++) {
        if constexpr (is_signed) {
            // The signed value: negated where its cell holds a '-'.
            values[r] = less32(differ(values[r], negatives[r]), negatives[r]);
            out_of_range = either(out_of_range, above32(negative_bottom, values[r]));
        }
        out_of_range = either(out_of_range, above32(values[r], positive_top));
    }
    *valid = *valid && no_lane(out_of_range);
    // Each value's low byte, or its two in the cells' order.
    const V order = repeated<V>(
        bytes == 1   ? _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
        : row.little ? _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1)
                     : _mm_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1));
    if constexpr (bytes == 2)
        return low_halves64(picked(values[0], order), picked(values[1], order));
    return low_halves64(low_halves32(picked(values[0], order), picked(values[1], order)),
                        low_halves32(picked(values[2], order), picked(values[3], order)));
}

// The bytes of a row's cells of another base, from the registers that
// gathered their digits, less '0' (cell_lanes_of): in *valid all ones where
// every digit is one of the base's and every value fits its bytes.
template <cell_kind KIND>
__attribute__((always_inline)) inline __m128i
cell_bytes_of(const cell_form &row, const __m128i *gathered, bool *valid)
{
    if constexpr (KIND == CELLS_CHARACTERS || KIND == CELLS_CHARACTERS_IN_STEP) {
        *valid = true;
        return character_cells_of(gathered, valid);
    }
    constexpr int base = KIND == CELLS_BITS ? 2 : KIND == CELLS_DECIMAL_WORDS ? 10 : 8;
    const __m128i top = _mm_set1_epi8(static_cast<char>(base - 1));
    // 22 octal digits hold 66 bits: the first of 8 bytes' (a cell's first
    // gather's lane 10) is 0 or 1.
    const __m128i first_top = _mm_setr_epi8(7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 1, 7, 7, 7, 7, 7);
    __m128i digits_ok = _mm_set1_epi8(-1);
    for (size_t g = 0; g < row.gathers; g++) {
        const __m128i most = KIND == CELLS_OCTAL_QUADS && g % 2 == 0 ? first_top : top;
        digits_ok = _mm_and_si128(digits_ok, _mm_cmpeq_epi8(_mm_max_epu8(gathered[g], most), most));
    }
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
    if constexpr (KIND == CELLS_OCTAL_QUADS) {
        // [0 x10, d0 .. d21] in two gathers: pairs 8 a + b, then 64 p + q
        // of 12 bits, packed, then 4096 times one with the next: four
        // groups of 24 bits, the first 0; the value, the second's 16 bits
        // (d0 at most 1) shifted 48, the third's 24, and the fourth.
        alignas(16) uint32_t groups[2][4];
        for (size_t c = 0; c < 2; c++) {
            const __m128i quads = _mm_setr_epi16(64, 1, 64, 1, 64, 1, 64, 1);
            const __m128i first = _mm_madd_epi16(_mm_maddubs_epi16(gathered[2 * c], pairs), quads);
            const __m128i second = _mm_madd_epi16(_mm_maddubs_epi16(gathered[2 * c + 1], pairs), quads);
            _mm_store_si128(reinterpret_cast<__m128i *>(groups[c]),
                            _mm_madd_epi16(_mm_packs_epi32(first, second),
                                           _mm_setr_epi16(4096, 1, 4096, 1, 4096, 1, 4096, 1)));
        }
        uint64_t words[2];
        for (size_t c = 0; c < 2; c++) {
            const uint64_t value = uint64_t{groups[c][1]} << 48 | uint64_t{groups[c][2]} << 24 | groups[c][3];
            words[c] = row.little ? value : __builtin_bswap64(value);
        }
        return _mm_set_epi64x(static_cast<long long>(words[1]), static_cast<long long>(words[0]));
    }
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
// hex pairs: the same line ends, fixed characters, offsets and text; a row
// a step in __m128i, or, od's decimal cells, two in __m256i, the last odd
// row and the pair in which one fails left to the SSSE3 kernel.
template <cell_kind KIND, size_t CHUNKS, typename V = __m128i>
size_t cell_rows_by_vector(const full_row_template &row, unsigned radix, uint64_t due,
                           const char *due_text, const unsigned char *lines, size_t stride,
                           size_t count, size_t line_end_bytes, unsigned char *bytes)
{
    constexpr size_t ROWS = ROWS_OF<V>;
    V fixed_mask[CHUNKS], fixed_expected[CHUNKS];
    for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
        fixed_mask[chunk] = table<V>(row.fixed_mask, chunk);
        fixed_expected[chunk] = table<V>(row.fixed_expected, chunk);
    }
    // The cells' tables in locals, which the stores of bytes can't alias.
    const cell_form cells = {row.cell_gathers, row.cell_little};

    constexpr bool in_step = KIND == CELLS_CHARACTERS_IN_STEP;
    V cell_lanes[CELL_GATHERS][CHUNKS];
    size_t first_chunk[CELL_GATHERS], last_chunk[CELL_GATHERS];
    for (size_t g = 0; g < CELL_GATHERS && !in_step; g++) {
        for (size_t chunk = 0; chunk < CHUNKS; chunk++)
            cell_lanes[g][chunk] = table<V>(row.cell_lanes[g], chunk);
        first_chunk[g] = row.cell_first_chunk[g];
        last_chunk[g] = row.cell_last_chunk[g] < CHUNKS ? row.cell_last_chunk[g] : CHUNKS - 1;
    }
    const offset_lanes offset = offset_lanes_of(row);
    fixed_mask[0] = either(fixed_mask[0], repeated<V>(offset.mask));
    const V octal_lanes = repeated<V>(offset.octal);
    // The offsets due of the step's rows, as their digits stand.
    alignas(16) char offsets[ROWS][32] = {};
    if (!made_from_value(radix))
        for (size_t r = 0; r < ROWS; r++) {
            std::memcpy(offsets[r], due_text, row.width);
            advance_offset_text(offsets[r], row.width, radix, r * row.row_bytes);
        }
    const bool has_text = row.text_start < row.length;
    const V least_shown = every_lane<V>(row.blank_as_dot ? 0x21 : 0x20);
    const V shown_span = every_lane<V>(row.blank_as_dot ? 0x5D : 0x5E);
    const size_t row_bytes = row.row_bytes;
    const size_t row_end = row.length + line_end_bytes;
    const uint32_t byte_lanes = each_row<V>((1u << row_bytes) - 1);
    const V zero_digit = every_lane<V>('0');
    const size_t cells_start = row.cells_start;
    const __m128i by_place = _mm_setr_epi8(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12);
    size_t passed = 0;
    for (; passed + ROWS <= count; passed += ROWS, due += ROWS * row_bytes) {
        const char *line = reinterpret_cast<const char *>(lines) + passed * stride;
        if (!ends_row(line, row_end, line_end_bytes) ||
            (ROWS == 2 && !ends_row(line + stride, row_end, line_end_bytes)))
            break;
        V due_digits;
        if (radix == 8)
            due_digits = picked(octal_digit_lanes<V>(due, row_bytes), octal_lanes);
        else if constexpr (ROWS == 1)
            due_digits = due_digits_of(radix, due, offsets[0], offset);
        else
            due_digits = joined_rows(due_digits_of(radix, due, offsets[0], offset),
                                     due_digits_of(radix, due + row_bytes, offsets[1], offset));
        V gathered[CELL_GATHERS];
        for (size_t g = 0; g < CELL_GATHERS; g++)
            gathered[g] = is_decimal_kind(KIND) ? table<V>(row.cell_padding, g) : every_lane<V>(0);
        V digits[CHUNKS];
        V fixed_equal = every_lane<V>(-1);
        for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
            const V text = rows_at<V>(line + 16 * chunk, stride);
            const V expected = chunk == 0 ? either(fixed_expected[0], due_digits) : fixed_expected[chunk];
            fixed_equal = both(fixed_equal, equal8(both(text, fixed_mask[chunk]), expected));
            if constexpr (!in_step)
                digits[chunk] = less8(text, zero_digit);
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
                    gathered[g] = either(gathered[g], picked(digits[chunk], cell_lanes[g][chunk]));
        }
        bool valid = true;
        V value;
        if constexpr (is_decimal_kind(KIND))
            value = decimal_cells_of<KIND>(cells, gathered, &valid);
        else
            value = cell_bytes_of<KIND>(cells, gathered, &valid);
        store_rows(bytes + passed * row_bytes, row_bytes, value);
        uint32_t good = valid ? UINT32_MAX : 0;
        if (has_text)
            good &= lane_bits(text_shows(value, line + row.text_start, stride, least_shown, shown_span));
        if (!all_lanes(fixed_equal) || (good & byte_lanes) != byte_lanes)
            break;
        if (!made_from_value(radix))
            for (auto &offset : offsets)
                advance_offset_text(offset, row.width, radix, ROWS * row_bytes);
    }
    if constexpr (ROWS == 1)
        return passed;
    else
        return passed + full_rows_by_ssse3(row, radix, due, offsets[0], lines + passed * stride, stride,
                                           count - passed, line_end_bytes, bytes + passed * row_bytes);
}

} // namespace
