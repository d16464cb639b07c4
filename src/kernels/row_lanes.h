// SPDX-License-Identifier: MIT
// What every kernel of full rows reads a row's lanes by: its digits, its
// offset, its line end and its text. Internal to the kernels' files, as
// lane_ops.h is, and included after their pragma of an instruction set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#include "kernels/full_row_kernels.h"
#include "kernels/lane_ops.h"

namespace {

// The digit values of text's lanes, and in *valid all ones where a lane is
// a digit that the grammar takes: either case, or lower case only.
__attribute__((always_inline)) inline __m128i row_digit_values(__m128i text, bool either_case, __m128i *valid)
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
__attribute__((always_inline)) inline __m128i hex_digits_of(uint64_t value)
{
    const __m128i big_endian = _mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(value)));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(big_endian, 4), nibble);
    const __m128i low = _mm_and_si128(big_endian, nibble);
    return _mm_shuffle_epi8(_mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a',
                                          'b', 'c', 'd', 'e', 'f'),
                            _mm_unpacklo_epi8(high, low));
}

// Entry index of one of a template's tables of 16 lanes (a chunk's, a
// gather's), in each row of V.
template <typename V = __m128i, size_t ENTRIES>
__attribute__((always_inline)) inline V table(const unsigned char (&lanes)[ENTRIES][16], size_t index)
{
    return repeated<V>(lanes[index]);
}

// Where an offset's digits go, the first row.width lanes of its row's 16:
// which lanes of hex_digits_of's 16 and of octal_digit_lanes' row they
// take, and all ones there.
struct offset_lanes {
    __m128i hex;
    __m128i octal;
    __m128i mask;
};

__attribute__((always_inline)) inline offset_lanes offset_lanes_of(const full_row_template &row)
{
    alignas(16) unsigned char hex[16], octal[16];
    for (size_t lane = 0; lane < 16; lane++) {
        hex[lane] = lane < row.width ? static_cast<unsigned char>(16 - row.width + lane) : 0x80;
        octal[lane] = lane < row.width ? static_cast<unsigned char>(row.width - 1 - lane) : 0x80;
    }
    const __m128i hex_lanes = _mm_load_si128(reinterpret_cast<const __m128i *>(hex));
    return {hex_lanes, _mm_load_si128(reinterpret_cast<const __m128i *>(octal)),
            _mm_cmpgt_epi8(hex_lanes, _mm_set1_epi8(-1))};
}

// Whether a row's line ends where its template's does, in its line end.
inline bool ends_row(const char *line, size_t row_end, size_t line_end_bytes)
{
    return line[row_end - 1] == '\n' && (line_end_bytes == 1 || line[row_end - 2] == '\r');
}

// The 16 octal digits of the low 48 bits of due, and of due and step
// more for a second row, each row's in its 16 lanes, the least significant
// first: each 3 bits spread to a byte of their own, 24 bits at a time.
template <typename V>
__attribute__((always_inline)) inline V octal_digit_lanes(uint64_t due, uint64_t step)
{
    const uint64_t next = due + step;
    const uint64_t words[] = {due & 0xFFFFFF, due >> 24 & 0xFFFFFF, next & 0xFFFFFF, next >> 24 & 0xFFFFFF};
    V bits = words_of_rows<V>(words);
    bits = either(both(bits, every_word64<V>(0xFFF)), shifted_up64<20>(both(bits, every_word64<V>(0xFFF000))));
    bits = either(both(bits, every_word64<V>(0x0000003F0000003F)),
                  shifted_up64<10>(both(bits, every_word64<V>(0x00000FC000000FC0))));
    bits = either(both(bits, every_word64<V>(0x0007000700070007)),
                  shifted_up64<5>(both(bits, every_word64<V>(0x0038003800380038))));
    return plus8(bits, every_lane<V>('0'));
}

// Whether the kernels make an offset's digits from its value (hex and
// octal), or move its text on row by row (decimal).
constexpr bool made_from_value(unsigned radix) { return radix == 16 || radix == 8; }

// The offset due in its lanes: a hex or octal one made from its value, a
// decimal one as its digits stand in offset, moved on row by row.
__attribute__((always_inline)) inline __m128i due_digits_of(unsigned radix, uint64_t due, const char *offset,
                                                          const offset_lanes &lanes)
{
    if (radix == 16)
        return _mm_shuffle_epi8(hex_digits_of(due), lanes.hex);
    if (radix == 8)
        return _mm_shuffle_epi8(octal_digit_lanes<__m128i>(due, 0), lanes.octal);
    return _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i *>(offset)), lanes.mask);
}

// Where the text at shown_text (of each row, stride apart) shows each of
// value's bytes as the row's text column does (text_column.h): least_shown
// on, span more, as themselves, any other as '.'.
template <typename V>
__attribute__((always_inline)) inline V text_shows(V value, const char *shown_text, size_t stride, V least_shown, V shown_span)
{
    const V above_blank = less8(value, least_shown);
    const V printable = equal8(least8(above_blank, shown_span), above_blank);
    const V shown = either(both(printable, value), but_not(every_lane<V>('.'), printable));
    return equal8(rows_at<V>(shown_text, stride), shown);
}

} // namespace
