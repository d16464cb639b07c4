// SPDX-License-Identifier: MIT
#include "strict_layout.h"

#include <array>

#include "decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Judges 72-byte hexdump lines by three rules: each column holds its kind of character, the offset
// is the one due after the reference, and the text agrees with the pairs. One table of column
// kinds, built at compile time, drives both the byte-by-byte judge and the SSE2 masks. The judge
// names a line's first fault. The batch functions only count the leading lines that pass and leave
// the reference at the last of them, so the judge can then be run on the line that stopped them.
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
    // The pairs start at column 6 with a stride of 3, so pairs_end is 53: column 8 leaves
    // remainder 2, a blank, and column 52 leaves 1, the last pair's second digit.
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
// Stops the build if a changed constant moves the end of the last pair, the start of the text or
// the line feed.
static_assert(KINDS[TEXT_COLUMN - 1] == BLANK && KINDS[TEXT_COLUMN] == TEXT &&
              KINDS[HEXDUMP_LINE_BYTES - 1] == LINE_FEED && KINDS[52] == HEX_DIGIT &&
              KINDS[53] == BLANK);

bool is_hex_digit(unsigned char c)
{
    // Setting bit 0x20 folds 'A' to 'a'. The decimal digits are tested on c itself, since the
    // control byte 0x10 would otherwise turn into '0'.
    const unsigned char lower = c | 0x20;
    return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f');
}

// Doesn't check c, so callers must know it for a digit: 'B' becomes 0x62, less 0x61, plus 10,
// which is 11.
unsigned hex_value(unsigned char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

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

// The columns must have passed the layout test first. "01f0" goes through 0, 1 and 31 to 496.
unsigned offset_of(const unsigned char *line)
{
    unsigned offset = 0;
    for (size_t n = 0; n < OFFSET_DIGITS; n++)
        offset = offset * 16 + hex_value(line[n]);
    return offset;
}

#if defined(__SSE2__)
// Masks of the columns of each kind, and the characters that the colon,
// blank and line-feed columns must hold, for the five loads that cover a
// line: at 0, 16, 32, 48 and, overlapping, 56.
struct column_masks {
    alignas(16) unsigned char hex[HEXDUMP_LINE_BYTES];
    alignas(16) unsigned char text[HEXDUMP_LINE_BYTES];
    alignas(16) unsigned char fixed[HEXDUMP_LINE_BYTES];
    alignas(16) unsigned char fixed_character[HEXDUMP_LINE_BYTES];
};

// Made from KINDS, so that the vector test and the judge can't differ about a column.
constexpr column_masks make_masks()
{
    column_masks masks{};
    for (size_t column = 0; column < HEXDUMP_LINE_BYTES; column++) {
        const column_kind kind = KINDS[column];
        masks.hex[column] = kind == HEX_DIGIT ? 0xFF : 0;
        masks.text[column] = kind == TEXT ? 0xFF : 0;
        masks.fixed[column] = kind == COLON || kind == BLANK || kind == LINE_FEED ? 0xFF : 0;
        masks.fixed_character[column] = kind == COLON ? ':' : kind == BLANK ? ' ' : kind == LINE_FEED ? '\n' : 0;
    }
    return masks;
}

constexpr column_masks MASKS = make_masks();

__m128i at(const unsigned char *bytes, size_t offset)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + offset));
}

// Bytes that are at most limit, as unsigned numbers.
__m128i at_most(__m128i bytes, unsigned char limit)
{
    // SSE2 compares bytes only as signed numbers; the unsigned minimum with limit equals the byte
    // just when the byte is no greater.
    return _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(static_cast<char>(limit))), bytes);
}

bool columns_fit(const unsigned char *line, size_t offset)
{
    const __m128i bytes = at(line, offset);
    // The subtraction wraps, so one comparison checks both ends of the range: '/' becomes 255 and
    // ':' becomes 10, both above 9.
    const __m128i digit = at_most(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), 9);
    const __m128i letter =
        at_most(_mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a')), 5);
    const __m128i printable = at_most(_mm_sub_epi8(bytes, _mm_set1_epi8(0x20)), 0x7E - 0x20);
    // At digit and text columns the expected character is 0, which a zero byte would match; the
    // fixed mask below keeps that match from counting.
    const __m128i fixed = _mm_cmpeq_epi8(bytes, at(MASKS.fixed_character, offset));
    const __m128i fit =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_or_si128(digit, letter), at(MASKS.hex, offset)),
                                  _mm_and_si128(printable, at(MASKS.text, offset))),
                     _mm_and_si128(fixed, at(MASKS.fixed, offset)));
    return _mm_movemask_epi8(fit) == 0xFFFF;
}

bool layout_fits(const unsigned char *line)
{
    // The last load starts at 56, not 64, so that it ends with the line feed at column 71; from 64
    // it would read 8 bytes past the line and past the masks.
    return columns_fit(line, 0) && columns_fit(line, 16) && columns_fit(line, 32) &&
           columns_fit(line, 48) && columns_fit(line, HEXDUMP_LINE_BYTES - 16);
}

bool text_agrees(const unsigned char *line, const unsigned char *block)
{
    const __m128i text = at(line, TEXT_COLUMN);
    // A '.' passes for any byte, even a printable one, as in judge_strict_line.
    const __m128i agree = _mm_or_si128(_mm_cmpeq_epi8(text, at(block, 0)),
                                       _mm_cmpeq_epi8(text, _mm_set1_epi8('.')));
    return _mm_movemask_epi8(agree) == 0xFFFF;
}

// Lines decoded at a time, into a block buffer on the stack.
constexpr size_t LINES_AT_ONCE = 64;

size_t strict_lines_passing_sse2(offset_reference *reference, const unsigned char *lines,
                                 size_t count, int64_t first_line_number)
{
    unsigned char blocks[LINES_AT_ONCE * BYTES_PER_LINE];
    size_t passed = 0;
    while (passed < count) {
        const size_t batch = count - passed < LINES_AT_ONCE ? count - passed : LINES_AT_ONCE;
        const unsigned char *first = lines + passed * HEXDUMP_LINE_BYTES;
        // A line with some other pair than two digits breaks the layout.
        const size_t decoded = decode_digit_lines(first, batch, blocks);
        for (size_t n = 0; n < decoded; n++) {
            // Counted from the batch's start by n, while passed, which grows with each good line,
            // gives the line number.
            const unsigned char *line = first + n * HEXDUMP_LINE_BYTES;
            const int64_t line_number = first_line_number + static_cast<int64_t>(passed);
            if (!layout_fits(line) || !text_agrees(line, blocks + n * BYTES_PER_LINE))
                return passed;
            // Read only after the layout has passed, since offset_of takes its characters for
            // digits.
            const unsigned offset = offset_of(line);
            if (reference->known && offset != offset_due(*reference, line_number))
                return passed;
            *reference = {true, line_number, offset};
            passed++;
        }
        // The lines before the undecoded one have been judged and counted; that one ends the run.
        if (decoded < batch)
            break;
    }
    return passed;
}
#endif

} // namespace

strict_fault judge_strict_line(offset_reference *reference, const unsigned char *line,
                               int64_t line_number)
{
    // Goes from the left, so the fault names the first wrong column, counted from 1.
    for (size_t column = 0; column < HEXDUMP_LINE_BYTES; column++)
        if (!fits(KINDS[column], line[column]))
            return {strict_fault::LAYOUT, static_cast<int>(column) + 1, 0};
    const unsigned offset = offset_of(line);
    const bool offset_right = !reference->known || offset == offset_due(*reference, line_number);
    // Worked out before the reference moves to this line, or the message would show the wrong
    // offset.
    const unsigned due = reference->known ? offset_due(*reference, line_number) : offset;
    *reference = {true, line_number, offset};
    // The reference has already taken this line's offset, so the lines after a jump are measured
    // from it and don't repeat the fault.
    if (!offset_right)
        return {strict_fault::OFFSET, 0, due};
    for (size_t k = 0; k < BYTES_PER_LINE; k++) {
        const unsigned char *pair = line + FIRST_PAIR_COLUMN + k * PAIR_STRIDE;
        const unsigned char shown = line[TEXT_COLUMN + k];
        // For the pair "41" the text may show 'A' or '.'; a wrong character for the first pair is
        // reported at column 56.
        if (shown != '.' && shown != hex_value(pair[0]) * 16 + hex_value(pair[1]))
            return {strict_fault::TEXT, static_cast<int>(TEXT_COLUMN + k) + 1, 0};
    }
    return {strict_fault::NONE, 0, 0};
}

size_t strict_lines_passing_plain(offset_reference *reference, const unsigned char *lines,
                                  size_t count, int64_t first_line_number)
{
    for (size_t n = 0; n < count; n++) {
        // The judge moves its reference even for a line with a wrong offset or text, so it works
        // on a copy, kept only when the line passes.
        offset_reference next = *reference;
        if (judge_strict_line(&next, lines + n * HEXDUMP_LINE_BYTES,
                              first_line_number + static_cast<int64_t>(n))
                .kind != strict_fault::NONE)
            return n;
        *reference = next;
    }
    return count;
}

size_t strict_lines_passing(offset_reference *reference, const unsigned char *lines, size_t count,
                            int64_t first_line_number)
{
#if defined(__SSE2__)
    return strict_lines_passing_sse2(reference, lines, count, first_line_number);
#else
    return strict_lines_passing_plain(reference, lines, count, first_line_number);
#endif
}
