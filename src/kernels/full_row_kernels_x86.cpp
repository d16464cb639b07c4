// SPDX-License-Identifier: MIT
// The SSSE3 and AVX2 kernels of runs of full rows (full_row_kernels.h).
#include "kernels/full_row_kernels.h"

#if UNHEXDUMP_ROWS_X86

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <utility>

// Every function from here on is SSSE3 code, but those marked AVX2; what
// the headers above define keeps the target the whole build has.
// (Clang reads no GCC target pragma: it takes the same region as an
// attribute of every function in it.)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("ssse3"))), apply_to = function)
#else
#pragma GCC target("ssse3")
#endif

#include "kernels/cell_rows_kernel.h"
#include "kernels/lane_ops.h"
#include "kernels/row_lanes.h"

namespace {

// A run of count full rows, stride apart, of a template laid out for the
// vector check in CHUNKS chunks, with offsets in radix from due: how many
// pass in a row from the first, each as fits_full_row and its offset would.
// Every line's vector_span must be readable. The tables stay in registers
// for the whole run. A hex offset is made from its value; any other is
// moved on digit by digit.
template <size_t CHUNKS>
size_t rows_by_vector(const full_row_template &row, unsigned radix, uint64_t due,
                      const char *due_text, const unsigned char *lines, size_t stride,
                      size_t count, size_t line_end_bytes, unsigned char *bytes)
{
    __m128i high_lanes[CHUNKS], low_lanes[CHUNKS], fixed_mask[CHUNKS], fixed_expected[CHUNKS];
    for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
        high_lanes[chunk] = table(row.high_lanes, chunk);
        low_lanes[chunk] = table(row.low_lanes, chunk);
        fixed_mask[chunk] = table(row.fixed_mask, chunk);
        fixed_expected[chunk] = table(row.fixed_expected, chunk);
    }
    // The offset's digits: the last width of the 16, moved to its lanes.
    const offset_lanes offset = offset_lanes_of(row);
    // The offset's lanes join the first chunk's fixed characters, so one comparison checks both.
    // That works because fixed_expected holds 0 where no character is fixed, and each row's due
    // digits are ORed into those lanes below.
    fixed_mask[0] = _mm_or_si128(fixed_mask[0], offset.mask);
    alignas(16) char offset_text[24] = {};
    if (!made_from_value(radix))
        std::memcpy(offset_text, due_text, row.width);
    const bool either_case = row.either_case;
    const bool has_text = row.text_start < row.length;
    // The bytes the text shows as themselves: least_shown on, span more.
    const __m128i least_shown = _mm_set1_epi8(row.blank_as_dot ? 0x21 : 0x20);
    // Either pair ends at 0x7E, the last printable ASCII character: 0x20 + 0x5E, or 0x21 + 0x5D
    // where a blank is shown as '.'.
    const __m128i shown_span = _mm_set1_epi8(row.blank_as_dot ? 0x5D : 0x5E);
    const size_t row_bytes = row.row_bytes;
    const size_t row_end = row.length + line_end_bytes; // of a line's row, from its start
    // One bit for each byte of the row: 0xFF for 8 bytes, 0xFFFF for 16. lay_out_for_vector takes
    // no row of more than 16 bytes here, so the shift stays within 32 bits.
    const unsigned byte_lanes = (1u << row_bytes) - 1;
    size_t passed = 0;
    for (; passed < count; passed++, due += row_bytes) {
        const char *line = reinterpret_cast<const char *>(lines) + passed * stride;
        // The line end is tested before any digits are gathered, so a line of another length
        // mostly ends the run at little cost.
        if (!ends_row(line, row_end, line_end_bytes))
            break;
        const __m128i due_digits = due_digits_of(radix, due, offset_text, offset);
        __m128i high = _mm_setzero_si128();
        __m128i low = _mm_setzero_si128();
        // Chunk 0 is compared ahead of the loop because its expected characters change with each
        // row's offset. Lanes that are neither fixed nor offset are masked to 0 and compared with
        // 0, so they come out equal and can't fail the row.
        __m128i fixed_equal =
            _mm_cmpeq_epi8(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(line)),
                                         fixed_mask[0]),
                           _mm_or_si128(fixed_expected[0], due_digits));
        for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
            const __m128i text =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 16 * chunk));
            // A lane index of 0x80 makes the shuffle give 0, so each digit comes from the one
            // chunk that holds it and OR puts the chunks together. A high digit in column 26, for
            // example, is taken from chunk 1 at index 10, and its low digit from index 11.
            high = _mm_or_si128(high, _mm_shuffle_epi8(text, high_lanes[chunk]));
            low = _mm_or_si128(low, _mm_shuffle_epi8(text, low_lanes[chunk]));
            if (chunk > 0)
                fixed_equal = _mm_and_si128(
                    fixed_equal, _mm_cmpeq_epi8(_mm_and_si128(text, fixed_mask[chunk]),
                                                fixed_expected[chunk]));
        }
        __m128i high_valid, low_valid;
        // The shift works on 16-bit lanes, but a digit's value is at most 15, so no bit crosses
        // into the neighbouring byte: 4 and 10 give 0x40 | 0x0A = 0x4A.
        const __m128i value = _mm_or_si128(
            _mm_slli_epi16(row_digit_values(high, either_case, &high_valid), 4),
            row_digit_values(low, either_case, &low_valid));
        // All 16 lanes are stored before the row is known to pass. The next row overwrites what
        // spills past row_bytes, which is why the caller leaves room for 16 bytes from the last
        // row's start, and bytes beyond the returned count of rows mean nothing.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes + passed * row_bytes), value);
        __m128i good = _mm_and_si128(high_valid, low_valid);
        if (has_text)
            good = _mm_and_si128(good, text_shows(value, line + row.text_start, stride, least_shown, shown_span));
        // Fixed characters must match in all 16 lanes, since unchecked ones compare equal, but
        // digits and text count in the first row_bytes lanes alone: the lanes after them gathered
        // no digits and are never valid.
        if (_mm_movemask_epi8(fixed_equal) != 0xFFFF ||
            (static_cast<unsigned>(_mm_movemask_epi8(good)) & byte_lanes) != byte_lanes)
            break;
        // Moved on after a row has passed, so that offset_text holds what the next row must show.
        // due takes the same step in the loop's header.
        if (!made_from_value(radix))
            advance_offset_text(offset_text, row.width, radix, row_bytes);
    }
    return passed;
}

// AVX2's byte shuffle works within each 128-bit half, so one row's table repeated in both halves
// serves two rows. The load is an aligned one: the table must lie on a 16-byte boundary, as the
// template's alignas(16) tables do.
__attribute__((target("avx2"), always_inline)) inline __m256i
both_halves(const unsigned char (&lanes)[16])
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(lanes)));
}

// 16 characters from first in the low half, and from second in the high.
__attribute__((target("avx2"), always_inline)) inline __m256i two_halves(const char *first,
                                                                         const char *second)
{
    // The cast leaves the high half undefined until the insert fills it. Both loads are unaligned,
    // as a row may start anywhere.
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(second)), 1);
}

// row_digit_values on both halves.
__attribute__((target("avx2"), always_inline)) inline __m256i
row_digit_values(__m256i text, bool either_case, __m256i *valid)
{
    // The subtraction wraps, so a character below '0' becomes a large unsigned value: '7' gives 7,
    // '/' gives 0xFF. Taking the minimum with 9 and comparing for equality stands in for an
    // unsigned "at most 9", which AVX2 has no byte comparison for.
    const __m256i digit = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
    const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). The digit test above uses the unfolded
    // text, or control characters 0x10 to 0x19 would pass as '0' to '9'.
    const __m256i folded = either_case ? _mm256_or_si256(text, _mm256_set1_epi8(0x20)) : text;
    const __m256i letter = _mm256_sub_epi8(folded, _mm256_set1_epi8('a'));
    const __m256i is_letter =
        _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
    *valid = _mm256_or_si256(is_digit, is_letter);
    // At most one of the two masks is set in a lane: 'c' gives 2 + 10 = 12, and a character that
    // is no digit gives 0, so the caller's shift by 4 stays within its byte even for bad input.
    return _mm256_or_si256(_mm256_and_si256(digit, is_digit),
                           _mm256_and_si256(_mm256_add_epi8(letter, _mm256_set1_epi8(10)),
                                            is_letter));
}

// The same, two rows at a time, one in each half of the AVX2 registers,
// offsets of RADIX (16 or 8) made from their values: an instance each, so
// that neither holds the other's constants in the registers its tables
// need. A last odd row, or the pair in which one fails, takes the SSSE3
// code.
template <size_t CHUNKS, unsigned RADIX>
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
    const offset_lanes offset = offset_lanes_of(row);
    fixed_mask[0] = _mm256_or_si256(fixed_mask[0], _mm256_broadcastsi128_si256(offset.mask));
    const bool either_case = row.either_case;
    const bool has_text = row.text_start < row.length;
    const __m256i least_shown = _mm256_set1_epi8(row.blank_as_dot ? 0x21 : 0x20);
    const __m256i shown_span = _mm256_set1_epi8(row.blank_as_dot ? 0x5D : 0x5E);
    const size_t row_bytes = row.row_bytes;
    const size_t row_end = row.length + line_end_bytes; // of a line's row, from its start
    const uint32_t byte_lanes = (1u << row_bytes) - 1;
    // movemask gives the first row's lanes in the low 16 bits and the second's in the high 16:
    // rows of 8 bytes need 0x00FF00FF.
    const uint32_t pair_lanes = byte_lanes | byte_lanes << 16;
    size_t passed = 0;
    // Written as a sum, since count - 2 would wrap for a count of 0 or 1; those go straight to the
    // SSSE3 code below.
    while (passed + 2 <= count) {
        const char *first = reinterpret_cast<const char *>(lines) + passed * stride;
        const char *second = first + stride;
        if (first[row_end - 1] != '\n' || second[row_end - 1] != '\n' ||
            (line_end_bytes == 2 && (first[row_end - 2] != '\r' || second[row_end - 2] != '\r')))
            break;
        // The second row's offset is due one row's bytes later: with 16-byte rows and due 0x20,
        // the halves expect 0x20 and 0x30.
        const __m256i offsets = _mm256_inserti128_si256(
            _mm256_castsi128_si256(due_digits_of(RADIX, due, nullptr, offset)),
            due_digits_of(RADIX, due + row_bytes, nullptr, offset), 1);
        __m256i high = _mm256_setzero_si256();
        __m256i low = _mm256_setzero_si256();
        __m256i fixed_equal = _mm256_set1_epi8(-1);
        for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
            const __m256i text = two_halves(first + 16 * chunk, second + 16 * chunk);
            high = _mm256_or_si256(high, _mm256_shuffle_epi8(text, high_lanes[chunk]));
            low = _mm256_or_si256(low, _mm256_shuffle_epi8(text, low_lanes[chunk]));
            // Only the first chunk holds the offset, so its expected characters alone differ
            // between the two halves.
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
            // A byte is shown as itself when its distance from least_shown is at most shown_span.
            // With 0x20 and 0x5E, 0x41 gives 0x21 and stays 'A', while 0x7F gives 0x5F and 0x0A
            // wraps to 0xEA, so both show as '.'.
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
        // One verdict covers both rows: if either fails, neither is counted here, and the SSSE3
        // code finds out which it was.
        if (static_cast<uint32_t>(_mm256_movemask_epi8(fixed_equal)) != UINT32_MAX ||
            (static_cast<uint32_t>(_mm256_movemask_epi8(good)) & pair_lanes) != pair_lanes)
            break;
        unsigned char *out = bytes + passed * row_bytes;
        // The low half goes first. For rows under 16 bytes its store spills into the second row's
        // place, and the second store then puts the right bytes there; in the other order the
        // spill would overwrite them.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(value));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + row_bytes),
                         _mm256_extracti128_si256(value, 1));
        passed += 2;
        due += 2 * row_bytes;
    }
    // Takes up at the first row not yet counted, with lines, due and bytes all moved on to it. Of
    // 5 rows where the fourth is bad, one pair passes above, the third row passes here and the
    // fourth stops the run: 2 + 1 = 3.
    return passed + rows_by_vector<CHUNKS>(row, radix, due, due_text, lines + passed * stride, stride,
                                           count - passed, line_end_bytes,
                                           bytes + passed * row_bytes);
}

// Each run check by its template's number of chunks, 1 to VECTOR_CHUNKS.
using row_run = full_rows_kernel;

template <size_t... CHUNKS>
constexpr std::array<row_run *, VECTOR_CHUNKS + 1> ssse3_runs(std::index_sequence<CHUNKS...>)
{
    // The sequence counts from 0, so each instance takes CHUNKS + 1, and the null entry at 0 lets
    // row.chunks be the index as it stands. That entry can't be called, so a template must have at
    // least one chunk.
    return {nullptr, &rows_by_vector<CHUNKS + 1>...};
}

template <cell_kind KIND, size_t... CHUNKS>
constexpr std::array<row_run *, VECTOR_CHUNKS + 1> cell_runs(std::index_sequence<CHUNKS...>)
{
    return {nullptr, &cell_rows_by_vector<KIND, CHUNKS + 1>...};
}

// RADIX comes first so that a caller can name it and leave CHUNKS to be deduced from the sequence.
template <unsigned RADIX, size_t... CHUNKS>
constexpr std::array<row_run *, VECTOR_CHUNKS + 1> avx2_runs(std::index_sequence<CHUNKS...>)
{
    return {nullptr, &row_pairs_by_vector<CHUNKS + 1, RADIX>...};
}

// A run of rows of digits alone: each chunk of 16 digits gives 8 bytes,
// a digit pair's values joined by one multiply-add.
size_t digit_rows_by_vector(const full_row_template &row, const unsigned char *lines, size_t stride,
                            size_t count, size_t line_end_bytes, unsigned char *bytes)
{
    const size_t digits = row.length;
    const size_t row_bytes = row.row_bytes;
    const size_t row_end = row.length + line_end_bytes;
    const size_t whole_chunks = digits / 16;
    const size_t tail_digits = digits % 16;
    // A row of 30 bytes has 60 digits: 3 whole chunks, then 12 digits whose lanes are 0xFFF and
    // which give 6 bytes. The tail is always even, since a row of digits alone has two for each
    // byte.
    const unsigned tail_lanes = (1u << tail_digits) - 1;
    const bool either_case = row.either_case;
    // In memory each weight is the bytes 0x10, 0x01, so the first digit of a pair counts 16 times
    // and the second once: "4a" gives 4 * 16 + 10 = 74, or 0x4A. The largest sum, 255, still fits
    // a byte, so the pack below never saturates.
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
            // Validity is gathered over the whole chunks and tested once after them. A failing row
            // may thus have written some of its bytes, but it isn't counted.
            all_valid = _mm_and_si128(all_valid, valid);
            const __m128i pairs = _mm_maddubs_epi16(values, weights);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 8 * chunk),
                             _mm_packus_epi16(pairs, pairs));
        }
        if (_mm_movemask_epi8(all_valid) != 0xFFFF)
            break;
        if (tail_digits != 0) {
            __m128i valid;
            // This loads 16 characters though fewer are the row's, reading on into the line end
            // and what follows, hence vector_span's rounding up to whole chunks. tail_lanes then
            // leaves those extra characters out of the verdict.
            const __m128i values = row_digit_values(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 16 * whole_chunks)),
                either_case, &valid);
            if ((static_cast<unsigned>(_mm_movemask_epi8(valid)) & tail_lanes) != tail_lanes)
                break;
            const __m128i pairs = _mm_maddubs_epi16(values, weights);
            alignas(16) unsigned char tail[16];
            _mm_store_si128(reinterpret_cast<__m128i *>(tail), _mm_packus_epi16(pairs, pairs));
            // Copies just the bytes the tail's digits give. The caller's room is 16 bytes from the
            // last row's start, which leaves nothing to spare after a row of 16 bytes or more.
            std::memcpy(out + 8 * whole_chunks, tail, tail_digits / 2);
        }
    }
    return passed;
}

constexpr auto SSSE3_RUNS = ssse3_runs(std::make_index_sequence<VECTOR_CHUNKS>());
constexpr auto AVX2_HEX_RUNS = avx2_runs<16>(std::make_index_sequence<VECTOR_CHUNKS>());
constexpr auto AVX2_OCTAL_RUNS = avx2_runs<8>(std::make_index_sequence<VECTOR_CHUNKS>());
// Indexed by what cell_kind_of returns, so the entries must stand in the order of cell_kind's
// values; a kind out of place would check rows with another kind's code.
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
    cell_runs<CELLS_D8>(std::make_index_sequence<VECTOR_CHUNKS>()),
    cell_runs<CELLS_OCTAL_QUADS>(std::make_index_sequence<VECTOR_CHUNKS>()),
};

} // namespace

size_t full_rows_by_ssse3(const full_row_template &row, unsigned radix, uint64_t due,
                          const char *due_text, const unsigned char *lines, size_t stride,
                          size_t count, size_t line_end_bytes, unsigned char *bytes)
{
    // Must come before the lookup by chunks: a row of digits alone may be of any length, and 60
    // bytes already make 8 chunks, past the end of the run tables. Its width is 0, so it has no
    // offset to check and needs neither radix nor due.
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
    // Tested ahead of cell_digits, which is nonzero for these cells too and would send them to the
    // one-row code in CELL_RUNS.
    if (row.cell_blank_padded)
        return decimal_rows_by_avx2(row, radix, due, due_text, lines, stride, count, line_end_bytes, bytes);
    const auto &runs = row.cell_digits != 0 ? CELL_RUNS[cell_kind_of(row)]
                       : radix == 16        ? AVX2_HEX_RUNS
                       : radix == 8         ? AVX2_OCTAL_RUNS
                                            : SSSE3_RUNS;
    return runs[row.chunks](row, radix, due, due_text, lines, stride, count, line_end_bytes, bytes);
}

#if defined(__clang__)
#pragma clang attribute pop
#endif

#endif
