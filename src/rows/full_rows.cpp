// SPDX-License-Identifier: MIT
#include "rows/full_rows.h"

#include <array>
#include <cstring>
#include <utility>

#include "kernels/decoder.h"
#include "kernels/hex_digits.h"
#include "rows/row_columns.h"
#include "kernels/strict_layout.h"

// Rows of up to 16 bytes are checked by vector where the decoder takes a
// vector path; the decoder's forced portable path keeps them plain too.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ROWS_BY_VECTOR_BUILT 1
#else
#define ROWS_BY_VECTOR_BUILT 0
#endif

namespace {

char template_line[LONGEST_ROW_LINE + 64];

// A full row of one form and offset width, laid out once: where each
// byte's digits stand, where its text does, and every other character.
struct full_row_template {
    bool ready;
    row_form form;
    size_t width;
    size_t length;
    size_t text_start; // length when there is none
    size_t fixed_count;
    uint16_t digit_column[MAX_ROW_BYTES];
    uint16_t fixed_column[LONGEST_ROW_LINE];
    char fixed_character[LONGEST_ROW_LINE];
    // A row of at most 16 bytes on a line of at most VECTOR_CHUNKS chunks
    // of 16 characters is also laid out for the vector check: in each
    // chunk, which characters are fixed and what they are, and which lanes
    // gather each byte's high and low digit.
    bool by_vector;
    size_t chunks;
    size_t vector_span; // the characters its loads read from the line's start
    alignas(16) unsigned char fixed_mask[7][16];
    alignas(16) unsigned char fixed_expected[7][16];
    alignas(16) unsigned char high_lanes[7][16];
    alignas(16) unsigned char low_lanes[7][16];
};
constexpr size_t VECTOR_CHUNKS = 7;
full_row_template full_row;

void lay_out_for_vector(full_row_template &row)
{
    row.by_vector = ROWS_BY_VECTOR_BUILT && row.form.row_bytes <= 16 &&
                    row.length <= 16 * VECTOR_CHUNKS;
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
    for (size_t k = 0; k < row.form.row_bytes; k++) {
        const size_t high = row.digit_column[k];
        const size_t low = high + 1;
        row.high_lanes[high / 16][k] = static_cast<unsigned char>(high % 16);
        row.low_lanes[low / 16][k] = static_cast<unsigned char>(low % 16);
    }
}

bool same_form(const row_form &a, const row_form &b)
{
    return a.grammar == b.grammar && a.row_bytes == b.row_bytes &&
           a.group_bytes == b.group_bytes && a.has_text == b.has_text && a.order == b.order &&
           a.text_gap == b.text_gap && a.no_offsets == b.no_offsets &&
           a.short_unpadded == b.short_unpadded && a.offset_digits == b.offset_digits;
}

void lay_out_full_row(const row_form &form, size_t width)
{
    full_row_template &row = full_row;
    static unsigned char zeros[MAX_ROW_BYTES];
    static char offset[24];
    std::memset(offset, '0', width);
    row.length = expected_row(form, offset, width, zeros, form.row_bytes, template_line,
                              &row.text_start);
    const bool has_text = form.has_text;
    const size_t text_end = has_text ? row.text_start + form.row_bytes : row.text_start;
    row.fixed_count = 0;
    for (size_t at = width; at < row.length; at++) {
        if (template_line[at] == DIGIT_PLACE || (at >= row.text_start && at < text_end))
            continue;
        row.fixed_column[row.fixed_count] = static_cast<uint16_t>(at);
        row.fixed_character[row.fixed_count++] = template_line[at];
    }
    for (size_t k = 0; k < form.row_bytes; k++)
        row.digit_column[k] = static_cast<uint16_t>(byte_column(form, width, k));
    if (!has_text)
        row.text_start = row.length;
    row.form = form;
    row.width = width;
    row.ready = true;
    lay_out_for_vector(row);
}

// The template of a full row of the form after an offset of width.
const full_row_template &full_row_of(const row_form &form, size_t width)
{
    if (!full_row.ready || full_row.width != width || !same_form(full_row.form, form))
        lay_out_full_row(form, width);
    return full_row;
}

// Whether the line, as long as the template's, has its every character
// where the template lays it out, the offset's aside: its bytes go in bytes.
bool fits_full_row(const full_row_template &row, const char *line, unsigned char *bytes)
{
    const row_form &form = row.form;
    const unsigned char *text = reinterpret_cast<const unsigned char *>(line);
    const auto &digits = form.grammar == ROWS_XXD ? DIGIT_VALUE : LOWER_DIGIT_VALUE;
    unsigned not_digits = 0;
    for (size_t k = 0; k < form.row_bytes; k++) {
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
    if (row.text_start < row.length)
        for (size_t k = 0; k < form.row_bytes; k++)
            differ |= static_cast<unsigned char>(line[row.text_start + k] ^ TEXT_OF[bytes[k]]);
    return differ == 0;
}

// Moves an offset's width digits in radix on by amount, in place.
void advance_offset_text(char *offset, size_t width, unsigned radix, uint64_t amount)
{
    uint64_t carry = amount;
    for (size_t n = width; n-- > 0 && carry != 0;) {
        // Hex digits by shifts: nearly every dump's.
        const uint64_t part = radix == 16 ? carry & 15 : carry % radix;
        carry = radix == 16 ? carry >> 4 : carry / radix;
        unsigned digit = hex_value(static_cast<unsigned char>(offset[n])) +
                         static_cast<unsigned>(part);
        if (digit >= radix) {
            digit -= radix;
            carry++;
        }
        offset[n] = "0123456789abcdef"[digit];
    }
}

#if ROWS_BY_VECTOR_BUILT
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

// A run of count full rows, stride apart, of a template laid out for the
// vector check in CHUNKS chunks, with offsets in base from due: how many
// pass in a row from the first, each as fits_full_row and its offset would.
// Every line's vector_span must be readable. The tables stay in registers
// for the whole run. A hex offset is made from its value; any other is
// moved on digit by digit.
template <size_t CHUNKS>
__attribute__((target("ssse3"))) size_t rows_by_vector(const full_row_template &row, int base,
                                                       uint64_t due, const unsigned char *lines,
                                                       size_t stride, size_t count,
                                                       size_t line_end_bytes,
                                                       unsigned char *bytes)
{
    const auto table = [](const unsigned char(&lanes)[7][16], size_t chunk) {
        return _mm_load_si128(reinterpret_cast<const __m128i *>(lanes[chunk]));
    };
    __m128i high_lanes[CHUNKS], low_lanes[CHUNKS], fixed_mask[CHUNKS], fixed_expected[CHUNKS];
    for (size_t chunk = 0; chunk < CHUNKS; chunk++) {
        high_lanes[chunk] = table(row.high_lanes, chunk);
        low_lanes[chunk] = table(row.low_lanes, chunk);
        fixed_mask[chunk] = table(row.fixed_mask, chunk);
        fixed_expected[chunk] = table(row.fixed_expected, chunk);
    }
    // The offset's digits: the last width of the 16, moved to its lanes.
    alignas(16) unsigned char align[16];
    for (size_t lane = 0; lane < 16; lane++)
        align[lane] = lane < row.width ? static_cast<unsigned char>(16 - row.width + lane) : 0x80;
    const __m128i offset_lanes = _mm_load_si128(reinterpret_cast<const __m128i *>(align));
    const __m128i offset_mask = _mm_cmpgt_epi8(offset_lanes, _mm_set1_epi8(-1));
    fixed_mask[0] = _mm_or_si128(fixed_mask[0], offset_mask);
    alignas(16) char offset[24] = {};
    if (base != BASE_HEX)
        format_offset(row.form.grammar, base, due, offset);
    const bool either_case = row.form.grammar == ROWS_XXD;
    const bool has_text = row.text_start < row.length;
    const size_t row_bytes = row.form.row_bytes;
    const size_t row_end = row.length + line_end_bytes; // of a line's row, from its start
    const unsigned byte_lanes = (1u << row_bytes) - 1;
    size_t passed = 0;
    for (; passed < count; passed++, due += row_bytes) {
        const char *line = reinterpret_cast<const char *>(lines) + passed * stride;
        if (line[row_end - 1] != '\n' || (line_end_bytes == 2 && line[row_end - 2] != '\r'))
            break;
        const __m128i due_digits =
            base == BASE_HEX
                ? _mm_shuffle_epi8(hex_digits_of(due), offset_lanes)
                : _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i *>(offset)),
                                offset_mask);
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
        if (has_text) {
            const __m128i above_blank = _mm_sub_epi8(value, _mm_set1_epi8(0x20));
            const __m128i printable =
                _mm_cmpeq_epi8(_mm_min_epu8(above_blank, _mm_set1_epi8(0x5E)), above_blank);
            const __m128i shown = _mm_or_si128(_mm_and_si128(printable, value),
                                               _mm_andnot_si128(printable, _mm_set1_epi8('.')));
            good = _mm_and_si128(
                good, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                         line + row.text_start)),
                                     shown));
        }
        if (_mm_movemask_epi8(fixed_equal) != 0xFFFF ||
            (static_cast<unsigned>(_mm_movemask_epi8(good)) & byte_lanes) != byte_lanes)
            break;
        if (base != BASE_HEX)
            advance_offset_text(offset, row.width, RADIX[base], row_bytes);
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
__attribute__((target("avx2"))) size_t row_pairs_by_vector(const full_row_template &row, int base,
                                                           uint64_t due,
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
    alignas(16) unsigned char align[16];
    for (size_t lane = 0; lane < 16; lane++)
        align[lane] = lane < row.width ? static_cast<unsigned char>(16 - row.width + lane) : 0x80;
    const __m128i offset_lanes = _mm_load_si128(reinterpret_cast<const __m128i *>(align));
    fixed_mask[0] = _mm256_or_si256(
        fixed_mask[0],
        _mm256_broadcastsi128_si256(_mm_cmpgt_epi8(offset_lanes, _mm_set1_epi8(-1))));
    const bool either_case = row.form.grammar == ROWS_XXD;
    const bool has_text = row.text_start < row.length;
    const size_t row_bytes = row.form.row_bytes;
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
            const __m256i above_blank = _mm256_sub_epi8(value, _mm256_set1_epi8(0x20));
            const __m256i printable = _mm256_cmpeq_epi8(
                _mm256_min_epu8(above_blank, _mm256_set1_epi8(0x5E)), above_blank);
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
    return passed + rows_by_vector<CHUNKS>(row, base, due, lines + passed * stride, stride,
                                           count - passed, line_end_bytes,
                                           bytes + passed * row_bytes);
}

// Each run check by its template's number of chunks, 1 to VECTOR_CHUNKS.
using row_run = size_t(const full_row_template &row, int base, uint64_t due,
                       const unsigned char *lines, size_t stride, size_t count,
                       size_t line_end_bytes, unsigned char *bytes);

template <size_t... CHUNKS>
constexpr std::array<row_run *, VECTOR_CHUNKS + 1> ssse3_runs(std::index_sequence<CHUNKS...>)
{
    return {nullptr, &rows_by_vector<CHUNKS + 1>...};
}

template <size_t... CHUNKS>
constexpr std::array<row_run *, VECTOR_CHUNKS + 1> avx2_runs(std::index_sequence<CHUNKS...>)
{
    return {nullptr, &row_pairs_by_vector<CHUNKS + 1>...};
}

constexpr auto SSSE3_RUNS = ssse3_runs(std::make_index_sequence<VECTOR_CHUNKS>());
constexpr auto AVX2_RUNS = avx2_runs(std::make_index_sequence<VECTOR_CHUNKS>());
#endif

bool has_full_rows(const row_form &form)
{
    // Rows without offsets, or with words in an order not yet known, are
    // the plain reading's.
    return form.grammar != ROWS_FIXED && form.row_bytes > 0 && form.row_bytes <= MAX_ROW_BYTES &&
           !form.no_offsets && (form.order != ORDER_UNKNOWN || form.group_bytes == 1);
}

} // namespace

bool read_full_row(const row_form &form, const char *line, size_t length, parsed_line *parsed)
{
    if (!has_full_rows(form))
        return false;
    const size_t width =
        read_offset(form.grammar, form.bases, line, length, parsed, form.offset_digits);
    if (width < least_width_of(form.grammar, form.bases))
        return false;
    const full_row_template &row = full_row_of(form, width);
    if (length != row.length || !fits_full_row(row, line, parsed->bytes))
        return false;
    parsed->kind = parsed_line::ROW;
    parsed->count = form.row_bytes;
    return true;
}


namespace {

full_row_path chosen_full_row_path()
{
    // The decoder's choice, made once at start-up, is this one's too.
    const char *decoder = decoder_path_name();
    if (std::strcmp(decoder, "avx2") == 0)
        return FULL_ROWS_BY_AVX2;
    if (std::strcmp(decoder, "ssse3") == 0)
        return FULL_ROWS_BY_SSSE3;
    return FULL_ROWS_BY_TABLE;
}

} // namespace

bool full_row_path_supported(full_row_path path)
{
#if ROWS_BY_VECTOR_BUILT
    __builtin_cpu_init();
    if (path == FULL_ROWS_BY_AVX2)
        return __builtin_cpu_supports("avx2");
    if (path == FULL_ROWS_BY_SSSE3)
        return __builtin_cpu_supports("ssse3");
#endif
    return path == FULL_ROWS_BY_TABLE;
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
    offset_reference reference = {true, 0, static_cast<unsigned>((due - BYTES_PER_LINE) & 0xFFFF)};
    return strict_decoded_lines_passing(&reference, lines, bytes, decoded, 1);
}

} // namespace

size_t full_rows_passing(const row_form &form, int base, uint64_t due, const unsigned char *lines,
                         size_t available, size_t line_end_bytes, size_t max_rows,
                         unsigned char *bytes, size_t *line_stride, size_t lead)
{
    if (form.grammar == ROWS_FIXED) {
        *line_stride = 0;
        return line_end_bytes == 1 && lead == 0
                   ? fixed_rows_passing(due, lines, available, max_rows, bytes, line_stride)
                   : 0;
    }
    return full_rows_passing_on(chosen_full_row_path(), form, base, due, lines, available,
                                line_end_bytes, max_rows, bytes, line_stride, lead);
}

size_t full_rows_passing_on(full_row_path path, const row_form &form, int base, uint64_t due,
                            const unsigned char *lines, size_t available, size_t line_end_bytes,
                            size_t max_rows, unsigned char *bytes, size_t *line_stride,
                            size_t lead)
{
    *line_stride = 0;
    if (!has_full_rows(form))
        return 0;
    const size_t width = form.offset_digits != 0
                             ? form.offset_digits
                             : static_cast<size_t>(offset_width_for(form.grammar, base, due));
    const full_row_template &row = full_row_of(form, width);
    // Each line is its lead, its row and its line end; the checks read
    // from the row.
    const size_t stride = lead + row.length + line_end_bytes;
    const size_t row_end = row.length + line_end_bytes;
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
    if (width < 20) {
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
    size_t passed = 0;
#if ROWS_BY_VECTOR_BUILT
    // Every line but the last few of the buffer, whose loads would reach
    // past it; AVX2 takes hex offsets, which it makes from their values.
    if (path != FULL_ROWS_BY_TABLE && row.by_vector && width <= 16 &&
        available >= row.vector_span) {
        const size_t readable = (available - row.vector_span) / stride + 1;
        const size_t count = readable < limit ? readable : limit;
        const auto &runs = path == FULL_ROWS_BY_AVX2 && base == BASE_HEX ? AVX2_RUNS : SSSE3_RUNS;
        passed = runs[row.chunks](row, base, due, lines, stride, count, line_end_bytes, bytes);
        if (passed < count)
            return passed;
        due += passed * form.row_bytes;
    }
#else
    (void)path; // only the table's, here
#endif
    // The offset due, as its digits stand, moved on a row at a time.
    char offset[24] = {};
    format_offset(form.grammar, base, due, offset);
    offset[width] = '\0';
    const unsigned radix = RADIX[base];
    for (; passed < limit; passed++) {
        const char *line = reinterpret_cast<const char *>(lines) + passed * stride;
        if (line[row_end - 1] != '\n' || (line_end_bytes == 2 && line[row_end - 2] != '\r'))
            break;
        unsigned char *row_bytes = bytes + passed * form.row_bytes;
        if (std::memcmp(line, offset, width) != 0 || !fits_full_row(row, line, row_bytes))
            break;
        advance_offset_text(offset, width, radix, form.row_bytes);
    }
    return passed;
}

