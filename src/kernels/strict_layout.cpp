// SPDX-License-Identifier: MIT
#include "kernels/strict_layout.h"

#include <array>
#include <cstring>

#include "kernels/decoder.h"
#include "kernels/hex_digits.h"

#if UNHEXDUMP_STRICT_X86
#include <immintrin.h>
#endif

namespace {

enum column_kind : unsigned char { HEX_DIGIT, COLON, BLANK, TEXT, LINE_FEED };

constexpr column_kind kind_of(size_t column)
{
    if (column < OFFSET_DIGITS)
        return HEX_DIGIT;
    if (column == OFFSET_DIGITS)
        return COLON;
    if (column < FIRST_PAIR_COLUMN)
        return BLANK;
    const size_t pairs_end = FIRST_PAIR_COLUMN + BYTES_PER_LINE * PAIR_STRIDE - 1;
    if (column < pairs_end)
        return (column - FIRST_PAIR_COLUMN) % PAIR_STRIDE == 2 ? BLANK : HEX_DIGIT;
    if (column < TEXT_COLUMN)
        return BLANK;
    if (column < TEXT_COLUMN + BYTES_PER_LINE)
        return TEXT;
    return LINE_FEED;
}

constexpr std::array<column_kind, HEXDUMP_LINE_BYTES> make_kinds()
{
    std::array<column_kind, HEXDUMP_LINE_BYTES> kinds{};
    for (size_t column = 0; column < HEXDUMP_LINE_BYTES; column++)
        kinds[column] = kind_of(column);
    return kinds;
}

constexpr std::array<column_kind, HEXDUMP_LINE_BYTES> KINDS = make_kinds();
static_assert(KINDS[TEXT_COLUMN - 1] == BLANK && KINDS[TEXT_COLUMN] == TEXT &&
              KINDS[HEXDUMP_LINE_BYTES - 1] == LINE_FEED && KINDS[52] == HEX_DIGIT &&
              KINDS[53] == BLANK);

bool fits(column_kind kind, unsigned char c)
{
    switch (kind) {
    case HEX_DIGIT:
        return is_hex_digit(c);
    case COLON:
        return c == ':';
    case BLANK:
        return c == ' ';
    case TEXT:
        return c >= 0x20 && c <= 0x7E;
    case LINE_FEED:
        return c == '\n';
    }
    return false;
}

unsigned offset_of(const unsigned char *line)
{
    unsigned offset = 0;
    for (size_t n = 0; n < OFFSET_DIGITS; n++)
        offset = offset * 16 + hex_value(line[n]);
    return offset;
}

#if UNHEXDUMP_STRICT_X86
// The characters that the colon and blank columns must hold, and ones at
// every other column, for the loads that cover columns 0 to 63: the pairs
// are the decoder's to check, and the text and the line feed are checked on
// their own.
struct fixed_columns {
    alignas(32) unsigned char character[64];
    alignas(32) unsigned char other[64];
};

constexpr fixed_columns make_fixed_columns()
{
    fixed_columns fixed{};
    for (size_t column = 0; column < 64; column++) {
        const column_kind kind = KINDS[column];
        const bool is_fixed = kind == COLON || kind == BLANK;
        fixed.character[column] = kind == COLON ? ':' : kind == BLANK ? ' ' : 0;
        fixed.other[column] = is_fixed ? 0 : 0xFF;
    }
    return fixed;
}

constexpr fixed_columns FIXED = make_fixed_columns();

__m128i at(const unsigned char *bytes, size_t offset)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + offset));
}

__m128i fixed_fit(const unsigned char *line, size_t offset)
{
    return _mm_or_si128(_mm_cmpeq_epi8(at(line, offset), at(FIXED.character, offset)),
                        at(FIXED.other, offset));
}

// Ones where the text of a line whose bytes are block prints and agrees with them.
__m128i text_fit(const unsigned char *line, const unsigned char *block)
{
    const __m128i text = at(line, TEXT_COLUMN);
    const __m128i above_blank = _mm_sub_epi8(text, _mm_set1_epi8(0x20));
    const __m128i printable =
        _mm_cmpeq_epi8(_mm_min_epu8(above_blank, _mm_set1_epi8(0x7E - 0x20)), above_blank);
    const __m128i agrees = _mm_or_si128(_mm_cmpeq_epi8(text, at(block, 0)),
                                        _mm_cmpeq_epi8(text, _mm_set1_epi8('.')));
    return _mm_and_si128(printable, agrees);
}

// Whether a line whose pairs are all two digits has its colon, its blanks
// and its line feed, and a text that prints and agrees with block.
bool columns_fit_sse2(const unsigned char *line, const unsigned char *block)
{
    const __m128i fit = _mm_and_si128(
        _mm_and_si128(_mm_and_si128(fixed_fit(line, 0), fixed_fit(line, 16)),
                      _mm_and_si128(fixed_fit(line, 32), fixed_fit(line, 48))),
        text_fit(line, block));
    return _mm_movemask_epi8(fit) == 0xFFFF && line[HEXDUMP_LINE_BYTES - 1] == '\n';
}

__attribute__((target("avx2"), always_inline)) inline __m256i fixed_fit_avx2(const unsigned char *line,
                                                                             size_t offset)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(line + offset));
    const __m256i wanted =
        _mm256_load_si256(reinterpret_cast<const __m256i *>(FIXED.character + offset));
    const __m256i other = _mm256_load_si256(reinterpret_cast<const __m256i *>(FIXED.other + offset));
    return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, wanted), other);
}

__attribute__((target("avx2"), always_inline)) inline bool
columns_fit_avx2(const unsigned char *line, const unsigned char *block)
{
    const __m256i fixed = _mm256_and_si256(fixed_fit_avx2(line, 0), fixed_fit_avx2(line, 32));
    const __m128i fit = _mm_and_si128(_mm_and_si128(_mm256_castsi256_si128(fixed),
                                                    _mm256_extracti128_si256(fixed, 1)),
                                      text_fit(line, block));
    return _mm_movemask_epi8(fit) == 0xFFFF && line[HEXDUMP_LINE_BYTES - 1] == '\n';
}

// Whether the line's offset is the one due, in either case. Every byte of
// a digit or a letter is at least 0x30, which keeps a control character
// from passing for a digit once 0x20 is added to each byte.
bool offset_is(const unsigned char *line, unsigned due)
{
    uint32_t shown;
    std::memcpy(&shown, line, sizeof shown);
    const uint32_t wanted =
        HEX_PAIRS.of[due >> 8] | static_cast<uint32_t>(HEX_PAIRS.of[due & 0xFF]) << 16;
    const bool at_least_0x30 = ((shown + 0x50505050u) & 0x80808080u) == 0x80808080u &&
                               (shown & 0x80808080u) == 0;
    return (shown | 0x20202020u) == wanted && at_least_0x30;
}

// The first line that passes the layout sets the reference: the plain path
// judges the line of a run that comes before any reference.
// Returns whether it passed, and the reference is known from then on.
bool judge_first_line(offset_reference *reference, const unsigned char *line,
                      int64_t line_number)
{
    offset_reference next = *reference;
    if (judge_strict_line(&next, line, line_number).kind != strict_fault::NONE)
        return false;
    *reference = next;
    return true;
}

// The loop of each fast path, around its own columns_fit: inlined into each,
// so that the AVX2 one is compiled for AVX2 throughout.
#define JUDGE_DECODED_LINES(columns_fit)                                                          \
    size_t passed = 0;                                                                            \
    if (!reference->known) {                                                                      \
        if (count == 0 || !judge_first_line(reference, lines, first_line_number))                 \
            return 0;                                                                             \
        passed = 1;                                                                               \
    }                                                                                             \
    const size_t judged_from = passed;                                                            \
    unsigned due = offset_due(*reference, first_line_number + static_cast<int64_t>(passed));     \
    for (; passed < count; passed++) {                                                            \
        const unsigned char *line = lines + passed * HEXDUMP_LINE_BYTES;                          \
        if (!offset_is(line, due) || !columns_fit(line, blocks + passed * BYTES_PER_LINE))        \
            break;                                                                                \
        due = (due + static_cast<unsigned>(BYTES_PER_LINE)) & 0xFFFF;                             \
    }                                                                                             \
    /* The last line that passed is the reference; set once, not per line. */                    \
    if (passed > judged_from)                                                                     \
        *reference = {true, first_line_number + static_cast<int64_t>(passed) - 1,                 \
                      (due - static_cast<unsigned>(BYTES_PER_LINE)) & 0xFFFF};                    \
    return passed

#endif

} // namespace

strict_fault judge_strict_line(offset_reference *reference, const unsigned char *line,
                               int64_t line_number)
{
    for (size_t column = 0; column < HEXDUMP_LINE_BYTES; column++)
        if (!fits(KINDS[column], line[column]))
            return {strict_fault::LAYOUT, static_cast<int>(column) + 1, 0};
    const unsigned offset = offset_of(line);
    const bool offset_right = !reference->known || offset == offset_due(*reference, line_number);
    const unsigned due = reference->known ? offset_due(*reference, line_number) : offset;
    *reference = {true, line_number, offset};
    if (!offset_right)
        return {strict_fault::OFFSET, 0, due};
    for (size_t k = 0; k < BYTES_PER_LINE; k++) {
        const unsigned char *pair = line + FIRST_PAIR_COLUMN + k * PAIR_STRIDE;
        const unsigned char shown = line[TEXT_COLUMN + k];
        if (shown != '.' && shown != hex_value(pair[0]) * 16 + hex_value(pair[1]))
            return {strict_fault::TEXT, static_cast<int>(TEXT_COLUMN + k) + 1, 0};
    }
    return {strict_fault::NONE, 0, 0};
}

size_t strict_lines_passing_plain(offset_reference *reference, const unsigned char *lines,
                                  size_t count, int64_t first_line_number)
{
    for (size_t n = 0; n < count; n++) {
        offset_reference next = *reference;
        if (judge_strict_line(&next, lines + n * HEXDUMP_LINE_BYTES,
                              first_line_number + static_cast<int64_t>(n))
                .kind != strict_fault::NONE)
            return n;
        *reference = next;
    }
    return count;
}

size_t strict_decoded_lines_passing_plain(offset_reference *reference, const unsigned char *lines,
                                          const unsigned char *, size_t count,
                                          int64_t first_line_number)
{
    return strict_lines_passing_plain(reference, lines, count, first_line_number);
}

#if UNHEXDUMP_STRICT_X86
size_t strict_decoded_lines_passing_sse2(offset_reference *reference, const unsigned char *lines,
                                         const unsigned char *blocks, size_t count,
                                         int64_t first_line_number)
{
    JUDGE_DECODED_LINES(columns_fit_sse2);
}

__attribute__((target("avx2"))) size_t
strict_decoded_lines_passing_avx2(offset_reference *reference, const unsigned char *lines,
                                  const unsigned char *blocks, size_t count,
                                  int64_t first_line_number)
{
    JUDGE_DECODED_LINES(columns_fit_avx2);
}
#endif

size_t strict_lines_passing(offset_reference *reference, const unsigned char *lines, size_t count,
                            int64_t first_line_number)
{
    // Lines decoded at a time, into a block buffer on the stack.
    constexpr size_t LINES_AT_ONCE = 64;
    unsigned char blocks[LINES_AT_ONCE * BYTES_PER_LINE];
    size_t passed = 0;
    while (passed < count) {
        const size_t batch = count - passed < LINES_AT_ONCE ? count - passed : LINES_AT_ONCE;
        const unsigned char *first = lines + passed * HEXDUMP_LINE_BYTES;
        // A line with some other pair than two digits breaks the layout.
        const size_t decoded = decode_digit_lines(first, batch, blocks);
        const size_t good = strict_decoded_lines_passing(
            reference, first, blocks, decoded, first_line_number + static_cast<int64_t>(passed));
        passed += good;
        if (good < batch)
            break;
    }
    return passed;
}
