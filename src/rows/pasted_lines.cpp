// SPDX-License-Identifier: MIT
#include "rows/pasted_lines.h"

#include "kernels/hex_digits.h"

namespace {

// Judges from a line's characters alone whether it looks like dump data, a quoted, damaged or
// masked piece of a dump, or other text. Nothing is kept between calls, so they may come in any
// order. Most tests measure runs with hex_digits_at, and this check tells whether a run stands
// apart or inside a longer word. holds_dump_data does the main search, and the reads_as_no_part
// functions turn its answer round.
bool is_letter_or_digit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_decimal_digit(c);
}

} // namespace

bool holds_dump_data(const char *text, size_t length, size_t unit)
{
    const size_t width = 2 * (unit == 0 ? 1 : unit);
    // Two-letter words such as "be" are hex too, so pairs need three in a row: with unit 1, "be
    // ad" alone isn't data, but "48 65 6c" is.
    const size_t least_run = unit <= 1 ? 3 : 2;
    for (size_t at = 0; at < length; at++) {
        // A start inside a word is passed over, so the "ad" of "road" doesn't count as a pair.
        if (at > 0 && is_letter_or_digit(text[at - 1]))
            continue;
        const size_t digits = hex_digits_at(text, length, at);
        if (digits == 0)
            continue;
        // An offset and a group after it.
        if (digits >= 4 && at + digits + 1 < length && text[at + digits] == ':' &&
            text[at + digits + 1] == ' ') {
            size_t next = at + digits + 1;
            while (next < length && text[next] == ' ')
                next++;
            const size_t group = hex_digits_at(text, length, next);
            if (group >= 2 && group % 2 == 0 &&
                (next + group == length || !is_letter_or_digit(text[next + group])))
                return true;
        }
        // Values written with "0x", as gdb's and C's: two or more, apart.
        if (digits == 1 && text[at] == '0' && at + 2 < length && text[at + 1] == 'x') {
            size_t values = 0;
            size_t n = at;
            while (n + 2 < length && text[n] == '0' && text[n + 1] == 'x') {
                const size_t value = hex_digits_at(text, length, n + 2);
                if (value == 0 || (n + 2 + value < length && is_letter_or_digit(text[n + 2 + value])))
                    break;
                if (++values >= 2)
                    return true;
                // In "0x48, 0x65" the first value ends at index 4, the separators are skipped to
                // 6, and the second value makes two.
                n += 2 + value;
                while (n < length && (text[n] == ' ' || text[n] == '\t' || text[n] == ','))
                    n++;
            }
        }
        // A run of groups.
        size_t run = 0;
        size_t n = at;
        while (hex_digits_at(text, length, n) == width &&
               (n + width == length || text[n + width] == ' ' ||
                !is_letter_or_digit(text[n + width]))) {
            run++;
            if (run >= least_run)
                return true;
            // Exactly one blank joins groups: after two, the next step lands on a blank, finds no
            // digits and ends the run.
            if (n + width + 1 >= length || text[n + width] != ' ')
                break;
            n += width + 1;
        }
    }
    return false;
}

// A '+' counts only as the first character; '>', blanks and tabs may then mix freely, so "+> > 00"
// gives 5.
size_t quote_length_of(const char *text, size_t length)
{
    size_t n = 0;
    if (length > 0 && text[0] == '+')
        n = 1;
    while (n < length && (text[n] == '>' || text[n] == ' ' || text[n] == '\t'))
        n++;
    return n;
}

// fault_character counts from 1, with 0 taken as the first character. The first cause that fits is
// returned, or null where none does.
const char *paste_damage_of(const char *text, size_t length, bool first_row, bool prints_text,
                            bool prints_double_blank, size_t fault_character)
{
    // Quoted-printable text explains the fault only where it stands: an
    // escape ("=20", "=3D": '=' and two upper-case hex digits) at the wrong
    // character, or a soft line break ('=' last) where the line ends too
    // soon. An escape elsewhere may be a dump's own text.
    const auto is_escape = [&](size_t at) {
        return at + 2 < length && text[at] == '=' &&
               is_hex_digit(static_cast<unsigned char>(text[at + 1])) &&
               is_hex_digit(static_cast<unsigned char>(text[at + 2])) &&
               !(text[at + 1] >= 'a' && text[at + 1] <= 'f') &&
               !(text[at + 2] >= 'a' && text[at + 2] <= 'f');
    };
    const size_t fault = fault_character == 0 ? 0 : fault_character - 1;
    bool quoted_printable = length > 0 && text[length - 1] == '=' && fault + 1 >= length;
    // The fault may fall on any of an escape's three characters: with "=3D" at index 8 and the
    // fault at index 10, back = 2 finds it. Holding back to at most fault keeps the subtraction
    // from wrapping.
    for (size_t back = 0; back < 3 && back <= fault && !quoted_printable; back++)
        quoted_printable = is_escape(fault - back);
    if (quoted_printable)
        return "the text is quoted-printable (a mail's encoding): decode it first";
    // A line cut short breaks at its end; one whose blanks were collapsed
    // breaks where the second blank was due.
    if (prints_double_blank && fault_character <= length) {
        bool double_blank = false;
        for (size_t at = 0; at + 1 < length && !double_blank; at++)
            double_blank = text[at] == ' ' && text[at + 1] == ' ';
        if (!double_blank)
            return "runs of blanks were collapsed to one: copy the dump as it was printed";
    }
    size_t bare = length;
    while (bare > 0 && text[bare - 1] == ' ')
        bare--;
    // For "00000000: 4865 6c6c", bare is 19, so a fault at character 20 stands just past the last
    // digit, where the text was due.
    if (first_row && prints_text && fault_character > bare && fault_character <= length + 1 &&
        bare > 0 && is_hex_digit(static_cast<unsigned char>(text[bare - 1])))
        return "the text column is missing, and this layout always prints one";
    return nullptr;
}

// The leading run must be exactly one group: with unit 1, "48 65" passes and "4865" doesn't.
bool continues_a_row(const char *text, size_t length, size_t unit)
{
    const size_t width = 2 * (unit == 0 ? 1 : unit);
    return hex_digits_at(text, length, 0) == width && (width == length || text[width] == ' ');
}

// Leans towards false: four leading hex digits are enough for it, so prose opening with "faced"
// gives false, as does an empty line.
bool reads_as_no_part_of_dump(const char *text, size_t length, size_t unit)
{
    // An offset whose first character was damaged still reads as one, and
    // so does one written with "0x" (tcpdump's).
    const size_t after_first = hex_digits_at(text, length, 1);
    const bool damaged_offset =
        after_first >= 4 && 1 + after_first < length && text[1 + after_first] == ':';
    const size_t after_0x = length > 2 && text[0] == '0' && text[1] == 'x' ? hex_digits_at(text, length, 2) : 0;
    // (gdb's with a label after it: "0x555555558010 <buf+16>:".)
    const bool offset_0x = after_0x >= 2 && 2 + after_0x < length &&
                           (text[2 + after_0x] == ':' ||
                            (text[2 + after_0x] == ' ' && 3 + after_0x < length &&
                             text[3 + after_0x] == '<'));
    return length > 0 && text[0] != '*' && hex_digits_at(text, length, 0) < 4 &&
           !damaged_offset && !offset_0x && !holds_dump_data(text, length, unit);
}

// Every group size must agree, since "48 65 6c" is a run of groups for unit 1 alone.
bool reads_as_no_part_of_any_dump(const char *text, size_t length)
{
    for (const size_t unit : {1, 2, 4, 8})
        if (!reads_as_no_part_of_dump(text, length, unit))
            return false;
    return true;
}

// Finds an offset and at least three words of equal width, not all hex. In "00000010: 4865 XXXX
// 6c6f" the first 'X' is at index 15, so *column is 16, counted from 1; it is set only on true.
bool is_redacted_row(const char *text, size_t length, size_t *column)
{
    const size_t digits = hex_digits_at(text, length, 0);
    if (digits < 8 || digits + 2 >= length || text[digits] != ':' || text[digits + 1] != ' ')
        return false;
    size_t at = digits + 2;
    size_t width = 0;
    size_t words = 0;
    bool all_hex = true;
    size_t first_other = 0;
    while (at < length && text[at] != ' ') {
        size_t end = at;
        while (end < length && text[end] != ' ')
            end++;
        // Tested before the word's characters are looked at, so a text column of another width
        // can't clear all_hex.
        if (words > 0 && end - at != width)
            break;
        width = end - at;
        for (size_t k = at; k < end && all_hex; k++)
            if (!is_hex_digit(static_cast<unsigned char>(text[k]))) {
                all_hex = false;
                first_other = k;
            }
        words++;
        if (end + 1 >= length || text[end] != ' ')
            break;
        at = end + 1;
    }
    if (words < 3 || all_hex)
        return false;
    *column = first_other + 1;
    return true;
}

// Words can be hex by chance, so a run alone isn't enough: "add the" has one but no decimal digit,
// and its 't' isn't hex. "de ad be ef" passes as nothing but hex.
bool holds_plain_hex(const char *text, size_t length)
{
    bool digit = false;
    bool only_hex = true;
    bool run = false;
    for (size_t at = 0; at < length; at++) {
        const char c = text[at];
        digit = digit || is_decimal_digit(c);
        only_hex = only_hex && (is_hex_digit(static_cast<unsigned char>(c)) || c == ' ' ||
                                c == ':' || c == '-' || c == ',');
        // A long run, even where a damaged character stands next to it;
        // a pair or more standing apart.
        const size_t digits = hex_digits_at(text, length, at);
        const bool apart = (at == 0 || !is_letter_or_digit(text[at - 1])) &&
                           (at + digits == length || !is_letter_or_digit(text[at + digits]));
        run = run || digits >= 8 || (digits >= 2 && apart);
    }
    return run && (digit || only_hex);
}
